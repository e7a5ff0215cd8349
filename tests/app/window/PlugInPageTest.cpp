// The page "プラグイン" and the 64-bit program's 32-bit plug-ins as the window meets them: the
// plug-ins found and why one is not loaded; a 32-bit plug-in's picture, and one that crashes
// named in the user's words while the program runs on.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/Change.h"
#include "app/LoadPicture.h"
#include "app/Main.h"
#include "sys/Text.h"
#include "toolkit/Bitmap.h"

namespace {

std::string Folder(const std::string& Name) {
    std::string f = wt::ProgramFolder() + Name;
    CreateDirectoryA(f.c_str(), nullptr);
    return f + "\\";
}

void Copy(const std::string& From, const std::string& To) {
    ASSERT_TRUE(
        CopyFileW(sys::FileNameToWide(From).c_str(), sys::FileNameToWide(To).c_str(), FALSE))
        << From;
}

bool HasLine(const TListBox* Box, const std::string& Line) {
    for (int i = 0; i < Box->Items().Count(); ++i)
        if (Box->Items()[i] == Line) return true;
    return false;
}

#ifdef _WIN64
const std::string Win32Build = LV_WIN32_BUILD;
#endif

class PlugInPage : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        GetCurrentDirectoryA(MAX_PATH, SavedDir);
        SetCurrentDirectoryA(Folder("no-plug-ins").c_str());
        Viewer = Folder("spi-page");
        for (const char* f : {"lvbadver.spi", "lv32.spi", "lvcrash.spi", "lvhang.spi"})
            DeleteFileA((Viewer + f).c_str());
#ifdef _WIN64
        // The helper beside the program, as the win64 zip has it.
        Copy(Win32Build + "\\plugins\\LorvandelSpi32.exe",
             wt::ProgramFolder() + "LorvandelSpi32.exe");
        Copy(Win32Build + "\\tests\\plugins\\lvdecode.spi", Viewer + "lv32.spi");
        Copy(Win32Build + "\\tests\\plugins\\lvcrash.spi", Viewer + "lvcrash.spi");
        Copy(Win32Build + "\\tests\\plugins\\lvhang.spi", Viewer + "lvhang.spi");
#endif
        wt::SetString(wt::ViewerKey, "Path", Viewer);
    }
    void TearDown() override {
        delete Form;
        SetCurrentDirectoryA(SavedDir);
        wt::DeleteKey(wt::StoreKey);
        wt::DeleteKey(wt::ViewerKey);
    }
    void Start() {
        delete Form;
        Form = new TLVMAIN(Application);
    }
    char SavedDir[MAX_PATH] = {};
    std::string Viewer;
    TLVMAIN* Form = nullptr;
};

TEST_F(PlugInPage, ListsThePlugInsFoundAndWhyOneIsNotLoaded) {
    Copy(wt::ProgramFolder() + "..\\..\\plugins\\lvbadver.spi", Viewer + "lvbadver.spi");
    SetCurrentDirectoryA((wt::ProgramFolder() + "spi-here").c_str());
    Start();
    // A page of its own after the fourth, found by its object.
    EXPECT_GT(Form->TabSheetPlugIns->PageIndex(), Form->TabSheet4->PageIndex());
    const std::string bits = std::to_string(sizeof(void*) * 8);
    EXPECT_TRUE(
        HasLine(Form->PlugInList,
                "lvdecode.spi  " + bits + "ビット  Lorvandel test plug-in  *.LVP  — 読み込み済み"));
    EXPECT_TRUE(HasLine(
        Form->PlugInList,
        "lvbadver.spi  " + bits +
            "ビット  Lorvandel test plug-in  *.LVP  — API バージョンが 00IN ではありません"));
#ifdef _WIN64
    EXPECT_TRUE(HasLine(Form->PlugInList,
                        "lv32.spi  32ビット  Lorvandel test plug-in  *.LVP  — 読み込み済み"));
#endif
    // In English, the same list in English.
    Form->LanguageChoice->SetItemIndex(2);
    Form->LanguageChoiceChange(nullptr);
    EXPECT_TRUE(HasLine(Form->PlugInList,
                        "lvbadver.spi  " + bits +
                            " bit  Lorvandel test plug-in  *.LVP  — its API version is not 00IN"));
}

TEST_F(PlugInPage, ClosedOnThePageTheDesignPageShownLastIsStored) {
    Start();
    // A user's clicks on the tabs: the about page, then this one.
    for (const TTabSheet* page : {Form->TabSheet3, Form->TabSheetPlugIns}) {
        const HWND tabs = Form->PageControl->Handle();
        RECT r{};
        ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(page->PageIndex()),
                                 reinterpret_cast<LPARAM>(&r)));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(tabs, WM_LBUTTONUP, 0, at);
        ASSERT_EQ(Form->PageControl->GetActivePage(), page);
    }
    Form->Close();
    EXPECT_EQ(wt::GetValue("Grobal", "ActivePage"), "3");
    EXPECT_EQ(wt::GetValue("Extended", "Page4"), "0");
}

#ifdef _WIN64
TEST_F(PlugInPage, A32BitPlugInDecodesAndOneThatCrashesCostsOnlyItsPicture) {
    Start();
    ASSERT_EQ(Form->SusiePlugIn->PlugInCount(), 3);
    const char crash[] = {'L', 'V', 'C', 'R', 1, 0, 1, 0, 1, 2, 3};
    const std::string crashing = wt::MakeFile("crash.lvc", std::string(crash, sizeof crash));
    lv::TChangeSettings s;
    s.Extended.SkipUnreadable = true;
    s.WindowsDirectory = wt::ProgramFolder();
    std::string wallpaper, failure;
    EXPECT_FALSE(lv::MakeWallpaper(crashing, s, Form->SusiePlugIn, wallpaper, failure));
    EXPECT_EQ(failure, "画像を読めません: プラグイン lvcrash.spi が異常終了しました");
    // One that never answers is given up after 10 seconds, the window's whole wait.
    const char hang[] = {'L', 'V', 'H', 'G', 1, 0, 1, 0, 1, 2, 3};
    const std::string hanging = wt::MakeFile("hang.lvh", std::string(hang, sizeof hang));
    EXPECT_FALSE(lv::MakeWallpaper(hanging, s, Form->SusiePlugIn, wallpaper, failure));
    EXPECT_EQ(failure, "画像を読めません: プラグイン lvhang.spi が10秒以内に応答しませんでした");
    // Without skipping, the error itself, for the error box.
    TBitmap none;
    try {
        LoadPicture(crashing, &none, Form->SusiePlugIn);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "プラグイン lvcrash.spi が異常終了しました");
    }
    // The next picture: a fresh helper decodes it pixel for pixel.
    const char px[] = {'L', 'V', 'P', 'X', 2, 0, 1, 0, 10, 20, 30, 40, 50, 60};
    const std::string picture = wt::MakeFile("pic.lvp", std::string(px, sizeof px));
    TBitmap decoded;
    ASSERT_TRUE(LoadPicture(picture, &decoded, Form->SusiePlugIn));
    ASSERT_EQ(decoded.GetWidth(), 2);
    ASSERT_EQ(decoded.GetHeight(), 1);
    EXPECT_EQ(GetPixel(decoded.Canvas()->GetHandle(), 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(decoded.Canvas()->GetHandle(), 1, 0), RGB(40, 50, 60));
}
#endif

} // namespace
