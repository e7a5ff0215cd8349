// The program's main routine.
#include "app/Instance.h"
#include "app/Main.h"
#include "toolkit/Text.h"

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR CmdLine, int) {
    const lv::TCommandLine command = lv::ParseCommandLine(CmdLine ? CmdLine : "");
    if (command.Unknown) {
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
