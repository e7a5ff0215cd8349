// The program's main routine.
#include <optional>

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

// A start as the system carries it out.
class TSystemStart : public lv::TStartSteps {
public:
    explicit TSystemStart(HINSTANCE Instance) : FInstance(Instance) {}

    void ShowUsage() override {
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
    }
    bool First() override {
        // Taken only now: a start that only shows the usage holds no lock.
        FLock.emplace();
        return FLock->First();
    }
    bool HandOver(lv::TCommand Command) override {
        // No window of ours: the running instance does not need to know who sent it.
        return lv::SendToRunningInstance(Command, nullptr, 10000);
    }
    void MakeWindow() override { Application->Initialize(); }
    void Run(lv::TCommand Command) override {
        Application->Icon.LoadFromResourceName(FInstance, L"MAINICON");
        Application->ShowMainForm = false;
        // No task-bar button while no window is visible.
        ShowWindow(Application->Handle(), SW_HIDE);
        Application->CreateForm(LVMAIN);
        // Started with a command: carry it out once running as designed.
        if (Command != lv::TCommand::Default) lv::QueueCommand(*LVMAIN, Command);
        Application->Run();
        Application->DestroyComponents();
    }

private:
    HINSTANCE FInstance;
    std::optional<lv::TInstanceLock> FLock;
};

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int) {
    TSystemStart start(Instance);
    return static_cast<int>(lv::Start(lv::ParseCommandLine(Arguments()), start));
}
