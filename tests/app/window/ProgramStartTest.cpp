// The program itself started with a command line: an unknown argument against a running window,
// and a command given to the first start.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <windows.h>

#include "WindowTestSupport.h"
#include "app/Countdown.h"
#include "app/Instance.h"
#include "app/Main.h"
#include "app/SystemServices.h"
#include "toolkit/Text.h"

#ifdef LORVANDEL_EXE
namespace {

// The program started with Args; closed down by the test when it is not done in time.
class TProgram {
public:
    explicit TProgram(const std::string& Args) {
        Started = wt::StartProgram(LORVANDEL_EXE, Args, Info);
    }
    ~TProgram() {
        if (!Started) return;
        if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(Info.hProcess, 998);
        CloseHandle(Info.hThread);
        CloseHandle(Info.hProcess);
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // A top-level window of the program with this class, shown or not, looked for while our
    // own windows keep answering; null when none comes within Ms.
    HWND WaitForWindow(const wchar_t* Class, DWORD Ms) {
        struct TFind {
            DWORD Pid;
            const wchar_t* Class;
            HWND Found;
        } find{Info.dwProcessId, Class, nullptr};
        const DWORD end = GetTickCount() + Ms;
        while (!find.Found && GetTickCount() < end) {
            wt::Pump(50);
            wt::ForEachTopWindow([&](HWND W) {
                DWORD pid = 0;
                GetWindowThreadProcessId(W, &pid);
                wchar_t name[64] = {};
                GetClassNameW(W, name, 64);
                if (pid != find.Pid || std::wstring(name) != find.Class) return true;
                find.Found = W;
                return false;
            });
        }
        return find.Found;
    }
    // The exit code, or 999 when the program still runs after Ms.
    DWORD Wait(DWORD Ms) {
        const DWORD end = GetTickCount() + Ms;
        while (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT && GetTickCount() < end)
            wt::Pump(20);
        DWORD code = 999;
        if (WaitForSingleObject(Info.hProcess, 0) != WAIT_TIMEOUT)
            GetExitCodeProcess(Info.hProcess, &code);
        return code;
    }

    bool Started = false;
    PROCESS_INFORMATION Info{};
};

// The system's own services, but for the wallpaper call, which is counted.
struct TCountingSystem : lv::TSystemServices {
    int Walls = 0;
    std::string WindowsDirectory() override { return lv::SystemServices().WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string&) override { return ++Walls > 0; }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override {
        return lv::SystemServices().CurrentUserKey();
    }
};

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override { wt::StartClean(); }
    void TearDown() override { wt::DeleteKey(wt::StoreKey); }
};

// An unknown argument shows what the program understands and hands nothing to the running one.
TEST_F(ProgramStart, AnUnknownArgumentListsTheCommandsAndChangesNothing) {
    lv::TInstanceLock lock;
    ASSERT_TRUE(lock.First());
    TCountingSystem system;
    auto* form = new TLVMAIN(Application, system);
    form->ListBox->Items().Add(wt::MakeFile("start.bmp", wt::TinyBitmap()));
    form->Hide();

    TProgram program("/nxet"); // "/next" mistyped
    ASSERT_TRUE(program.Started);
    HWND box = program.WaitForWindow(L"#32770", 20000);
    ASSERT_NE(box, nullptr) << "no message box";
    // The box exists before its text does: wait until the text is there.
    std::wstring text = wt::ChildTexts(box);
    for (const DWORD end = GetTickCount() + 10000;
         text.find(L"/resume") == std::wstring::npos && GetTickCount() < end;
         text = wt::ChildTexts(box))
        wt::Pump(50);
    for (const char* command : {"/show", "/next", "/pause", "/resume"})
        EXPECT_NE(text.find(Utf8ToWide(command)), std::wstring::npos) << command;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.Wait(20000), 2u);

    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(form->ActionF->GetChecked());
    EXPECT_TRUE(form->Timer->GetEnabled());
    EXPECT_EQ(system.Walls, 0);
    EXPECT_TRUE(wt::Errors().empty());
    delete form;
}

// With none running, the program starts as designed (hidden, as IconBoot asks) and then carries
// out its command: closed, it saves the paused state.
TEST_F(ProgramStart, TheFirstStartCarriesOutItsCommandOnceRunning) {
    wt::SetValue("Grobal", "IconBoot", "1");
    wt::SetValue("Grobal", "Action", "0");
    TProgram program("/pause");
    ASSERT_TRUE(program.Started);
    const HWND window = program.WaitForWindow(L"TLVMAIN", 20000);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    // Carried out once the loop runs, however long the start takes: the pause button then
    // offers to resume.
    const std::wstring resume = Utf8ToWide(lv::ResumeCaption);
    bool paused = false;
    for (const DWORD end = GetTickCount() + 20000; !paused && GetTickCount() < end;) {
        wt::Pump(50);
        wt::ForEachChild(window, [&](HWND W) {
            wchar_t text[64] = {};
            GetWindowTextW(W, text, 64);
            paused = paused || resume == text;
            return !paused;
        });
    }
    EXPECT_TRUE(paused);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(20000), 0u);
    EXPECT_EQ(wt::GetValue("Grobal", "Action"), "1");
    EXPECT_EQ(wt::GetValue("Grobal", "IconBoot"), "1");
}

// A quit posted by another program ends the program as a close does: its settings are saved.
TEST_F(ProgramStart, AQuitFromOutsideStillSavesTheSettings) {
    wt::SetValue("Grobal", "IconBoot", "1");
    TProgram program("");
    ASSERT_TRUE(program.Started);
    const HWND window = program.WaitForWindow(L"TLVMAIN", 20000);
    ASSERT_NE(window, nullptr);
    wt::Pump(500);
    ASSERT_EQ(wt::GetValue("Grobal", "Action"), "(missing)");
    PostThreadMessageW(GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
    EXPECT_EQ(program.Wait(20000), 0u);
    EXPECT_EQ(wt::GetValue("Grobal", "Action"), "0");
    EXPECT_EQ(wt::GetValue("Grobal", "IconBoot"), "1");
}

} // namespace
#endif
