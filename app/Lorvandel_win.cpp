// The program's main routine.
#include "app/Main.h"

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->Icon.LoadFromResourceName(Instance, L"MAINICON");
    Application->ShowMainForm = false;
    // No task-bar button while no window is visible.
    ShowWindow(Application->Handle(), SW_HIDE);
    Application->CreateForm(LVMAIN);
    Application->Run();
    Application->DestroyComponents();
    return 0;
}
