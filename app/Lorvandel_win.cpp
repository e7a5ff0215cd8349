// The program's main routine.
#include "app/Instance.h"
#include "app/Main.h"
#include "sys/Registry.h"
#include "toolkit/Text.h"

namespace {

// The text after the program's name, in UTF-8: the wide command line holds any argument.
std::string Arguments() {
    const wchar_t* p = GetCommandLineW();
    if (!p) return {};
    // The name is quoted or ends at the first blank, as the system's own parsing has it.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return WideToUtf8(p);
}

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int) {
    const lv::TCommandLine command = lv::ParseCommandLine(Arguments());
    if (command.Unknown) {
        // The help in the window's language: the stored choice, else the user's own.
        std::string setting;
        try {
            setting = lv::LoadExtendedSettings(*sys::CurrentUserKey()).Language;
        } catch (const Exception&) {
        }
        lv::SetLanguage(lv::ChooseLanguage(setting, lv::UserLanguageIsJapanese()));
        // Nothing starts and nothing changes: only the list of what the program understands.
        MessageBoxW(nullptr, Utf8ToWide(lv::UsageText()).c_str(), L"Lorvandel",
                    MB_OK | MB_ICONINFORMATION);
        return 2;
    }
    Application->Initialize();
    lv::TInstanceLock lock;
    if (!lock.First())
        return lv::SendToRunningInstance(command.Command, Application->Handle(), 10000) ? 0 : 1;
    Application->Icon.LoadFromResourceName(Instance, L"MAINICON");
    Application->ShowMainForm = false;
    // No task-bar button while no window is visible.
    ShowWindow(Application->Handle(), SW_HIDE);
    Application->CreateForm(LVMAIN);
    // Started with a command: carry it out once running as designed.
    if (command.Command != lv::TCommand::Default) lv::QueueCommand(*LVMAIN, command.Command);
    Application->Run();
    Application->DestroyComponents();
    return 0;
}
