// The whole wallpaper change on the real window, GDI and the system's wallpaper setting: every
// kind of picture, with and without a forced size and the 256-colour reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "BmpFixture.h"
#include "ComposeFixture.h"
#include "JpegFixture.h"
#include "PictureBytes.h"
#include "TestFolder.h"
#include "WicFixture.h"
#include "app/Change.h"
#include "app/Language.h"
#include "app/LoadPicture.h"
#include "app/Main.h"
#include "app/Settings.h"
#include "app/Wallpaper.h"
#include "dib/LmDIB.h"
#include "dib/LmDIBResample.h"
#include "sys/RegistryMemory.h"
#include "sys/Wallpaper.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Jpeg.h"
#include "toolkit/Text.h"

namespace {

// The system as the window sees it: the real desktop unless a test stands in for a part, and a
// registry in memory, so that the window's saved "LastWall" shows what it holds.
struct TTestSystem : lv::TSystemServices {
    std::function<std::string()> Dir;
    std::function<bool(const std::string&)> Set;
    std::unique_ptr<sys::TMemoryRegistry> Registry = std::make_unique<sys::TMemoryRegistry>();

    std::string WindowsDirectory() override { return Dir ? Dir() : sys::WindowsDirectory(); }
    bool SetDeskWallpaper(const std::string& File) override {
        return Set ? Set(File) : sys::SetDeskWallpaper(File);
    }
    std::unique_ptr<sys::TRegKey> CurrentUserKey() override { return Registry->Root(); }

    // The system's shell, but the balloons' texts are noted instead of shown.
    struct TBalloons : shell::TShellNotify {
        std::vector<std::string> Texts;
        bool NotifyIcon(DWORD Message, NOTIFYICONDATAA& Data) override {
            return shell::SystemShellNotify().NotifyIcon(Message, Data);
        }
        bool NotifyWide(DWORD, NOTIFYICONDATAW& Data) override {
            if (Data.uFlags & NIF_INFO) Texts.push_back(WideToUtf8(Data.szInfo));
            return true;
        }
    } Shell;
    shell::TShellNotify& ShellNotify() override { return Shell; }
    // The monitors and the span: the system's unless a test stands in for them.
    std::vector<lv::TMonitor> MonitorList;
    std::optional<bool> Spans;
    std::vector<lv::TMonitor> Monitors() override {
        return MonitorList.empty() ? TSystemServices::Monitors() : MonitorList;
    }
    bool SpansWallpaper() override { return Spans ? *Spans : TSystemServices::SpansWallpaper(); }
};

TTestSystem System;

using fixture::Bytes;

std::vector<std::string> Errors;

// 0xRRGGBB of the four colours the test pictures are made of.
constexpr std::uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;

// Quarters: red top left, blue top right, green bottom left, white bottom right.
std::uint32_t Quarters(int x, int y, int w, int h) {
    const bool right = x >= w / 2, bottom = y >= h / 2;
    return bottom ? (right ? White : Green) : (right ? Blue : Red);
}

// Small and asymmetric: runs of four pixels in the four colours, shifted every two rows (runs
// let the run-length encoder compress).
std::uint32_t Stripes(int x, int y, int, int) {
    const std::uint32_t c[] = {Red, Green, Blue, White};
    return c[(x / 4 + y / 2) % 4];
}

Bytes MakeBmp24(int W, int H, std::uint32_t (*Colour)(int, int, int, int), int TableEntries = 0) {
    fixture::Info i;
    i.width = W;
    i.height = H;
    i.bitCount = 24;
    if (TableEntries) {
        i.clrUsed = static_cast<std::uint32_t>(TableEntries);
        i.table = fixture::Table(TableEntries);
    }
    const int stride = (W * 3 + 3) / 4 * 4;
    i.pixels.assign(static_cast<size_t>(stride * H), 0);
    for (int y = 0; y < H; ++y) // bottom-up rows
        for (int x = 0; x < W; ++x) {
            const std::uint32_t c = Colour(x, H - 1 - y, W, H);
            auto* p = &i.pixels[static_cast<size_t>(y * stride + x * 3)];
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    return i.File();
}

// The colour of pixel (X, Y), top row 0, of an uncompressed DIB.
std::uint32_t ColourAt(TLmDIB& D, int X, int Y) {
    const TDIBInfos& in = D.InternalDIB->Infos;
    const int bits = in.Header.biBitCount;
    const std::uint8_t* row = in.Bits + static_cast<std::ptrdiff_t>(in.Header.biHeight - 1 - Y) *
                                            ((in.Header.biWidth * bits + 31) / 32 * 4);
    if (bits == 24) return std::uint32_t{row[X * 3 + 2]} << 16 | row[X * 3 + 1] << 8 | row[X * 3];
    int index = 0;
    if (bits == 8) index = row[X];
    if (bits == 4) index = X % 2 ? row[X / 2] & 15 : row[X / 2] >> 4;
    if (bits == 1) index = row[X / 8] >> (7 - X % 8) & 1;
    const TRGBQuad& q = in.ColorTable[index];
    return std::uint32_t{q.rgbRed} << 16 | q.rgbGreen << 8 | q.rgbBlue;
}

std::vector<std::uint32_t> Colours(TLmDIB& D) {
    std::vector<std::uint32_t> c;
    for (int y = 0; y < D.GetHeight(); ++y)
        for (int x = 0; x < D.GetWidth(); ++x) c.push_back(ColourAt(D, x, y));
    return c;
}

// The generated picture folder, shared by all tests.
struct TPictures {
    testfolder::TTempDir Dir;
    std::string Bmp1, Bmp4, Bmp8, Rle8, Bmp24, Bmp24Table, Big, Jpeg, Plug, Junk;

    TPictures() {
        const Bytes stripes = MakeBmp24(13, 7, Stripes);
        Bmp24 = Put("b24.bmp", stripes);
        Bmp24Table = Put("t24.bmp", MakeBmp24(13, 7, Stripes, 16));
        Bmp1 = Convert("b1.bmp", stripes, lmpf1Bit, 1);
        Bmp4 = Convert("b4.bmp", stripes, lmpf4Bit, 4);
        Bmp8 = Convert("b8.bmp", stripes, lmpf8Bit, 8);
        Rle8 = Convert("r8.bmp", stripes, lmpf8BitRLE, 8);
        Big = Put("big.bmp", MakeBmp24(1024, 768, Quarters));
        const Bytes jpeg = jpegfixture::Make(48, 24, jpegfixture::Blocks);
        Jpeg = Put("photo.Jpeg", jpeg);
        // The test plug-in's format: magic, width and height, red-green-blue rows from the top.
        Bytes lvpx = {'L', 'V', 'P', 'X', 3, 0, 2, 0};
        for (std::uint32_t c : {Red, Green, Blue, White, Red, Green})
            lvpx.insert(lvpx.end(),
                        {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c)});
        Plug = Put("pic.lvx", lvpx);
        Junk = Put("junk.dat", Bytes(100, 0x5A));
    }

    std::string Put(const std::string& Name, const Bytes& Data) {
        Dir.Write(Name, Data);
        return Dir.Path() + Name;
    }
    std::string Convert(const std::string& Name, const Bytes& From, TLmPixelFormat Format,
                        int Bits) {
        TLmDIB d;
        TMemoryStream s(From);
        d.LoadFromStream(s);
        d.SetPixelFormat(Format);
        if (d.GetBitCount() != Bits || d.GetPixelFormat() != Format)
            throw std::runtime_error("fixture " + Name + " has the wrong format");
        d.SaveToFile(Dir.Path() + Name);
        return Dir.Path() + Name;
    }
};

TPictures* Pictures = nullptr;

std::string TempPath() {
    return TempWallpaperPath(sys::WindowsDirectory());
}

class WallpaperChange : public ::testing::Test {
protected:
    // One window for all the tests (a window takes seconds to come and go under wine); each
    // test starts from the same state.
    static void SetUpTestSuite() {
        Application->Initialize();
        Application->ErrorBoxHook = [](const std::string& m) { Errors.push_back(m); };
        if (!Pictures) Pictures = new TPictures;
        Form = new TLVMAIN(Application, System);
        Form->HandleNeeded();
        // The decoding plug-in beside this program, whether or not the window loaded it.
        if (!Form->SusiePlugIn) Form->SusiePlugIn = new TSusiePlugIn(Form);
        Form->SusiePlugIn->LoadPlugIns(testfolder::ProgramDir() + "lvdecode.spi");
    }
    static void TearDownTestSuite() {
        delete Form;
        Form = nullptr;
        delete Pictures;
        Pictures = nullptr;
    }
    void SetUp() override {
        Errors.clear();
        System.Dir = nullptr;
        System.Set = nullptr;
        System.MonitorList.clear();
        System.Spans.reset();
        Form->PerMonitor->SetChecked(false);
        Form->Timer->SetEnabled(false);
        // Whatever the saved settings said: the list mode, descending, an empty list.
        Form->IsDir->SetChecked(false);
        Form->ListBox->Items().Clear();
        Form->RDOWN->SetChecked(true);
        Form->ForceSize->SetChecked(false);
        Form->more256->SetChecked(false);
        Form->SkipUnreadable->SetChecked(false);
        Form->ClearSkippedClick(nullptr);
        SetLastWall("*unknown*");
        std::remove(TempPath().c_str());
    }

    // One change with the list holding just File; the wallpaper the system then reports.
    std::string Change(const std::string& File, bool Force, bool More256, int W = 1, int H = 0) {
        Form->ListBox->Items().Clear();
        Form->ListBox->Items().Add(File);
        Form->ForceSize->SetChecked(Force);
        Form->more256->SetChecked(More256);
        Form->UpDown2->SetPosition(W);
        Form->UpDown3->SetPosition(H);
        Form->SetWall(nullptr);
        EXPECT_EQ(LastWall(), File);
        return sys::GetDeskWallpaper();
    }

    // The last wallpaper as the window saves it.
    static std::string LastWall() {
        Form->SaveSettings();
        sys::TRegData d;
        if (!System.Registry->GetValue(std::string(lv::StoreKey) + "\\Grobal", "LastWall", d))
            return "(missing)";
        return d.Bytes.substr(0, d.Bytes.find('\0'));
    }
    // A last wallpaper as a start with it saved gives it; nothing else of the window changes,
    // since the store holds nothing else.
    static void SetLastWall(const std::string& File) {
        System.Registry = std::make_unique<sys::TMemoryRegistry>();
        System.Registry->SetValue(std::string(lv::StoreKey) + "\\Grobal", "LastWall", sys::regSz,
                                  File + '\0');
        Form->LoadSettings();
    }

    static TLVMAIN* Form;
};

TLVMAIN* WallpaperChange::Form = nullptr;

TEST_F(WallpaperChange, BitmapFilesAreSetFromTheirOwnPathUnlessATableIsReduced) {
    const struct {
        const std::string* File;
        bool More256;
        bool Written;
    } rows[] = {
        {&Pictures->Bmp24, false, false},    {&Pictures->Bmp8, false, false},
        {&Pictures->Bmp1, false, false},     {&Pictures->Bmp24, true, false},
        {&Pictures->Bmp1, true, false},      {&Pictures->Bmp8, true, true},
        {&Pictures->Bmp4, true, true},       {&Pictures->Rle8, true, true},
        {&Pictures->Bmp24Table, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(*r.File + (r.More256 ? " more256" : ""));
        std::remove(TempPath().c_str());
        const std::string wall = Change(*r.File, false, r.More256);
        if (!r.Written) {
            EXPECT_EQ(wall, *r.File);
            EXPECT_FALSE(testfolder::ReadBytes(TempPath()).size());
            continue;
        }
        EXPECT_EQ(wall, TempPath());
        TLmDIB source, written;
        source.LoadFromFile(*r.File);
        written.LoadFromFile(TempPath());
        EXPECT_EQ(written.GetPixelFormat(), lmpf8Bit);
        EXPECT_EQ(written.GetWidth(), 13);
        EXPECT_EQ(written.GetHeight(), 7);
        EXPECT_LE(written.GetPaletteSize(), 256);
        // Four colours fit any table: the reduction keeps every pixel.
        if (source.GetPixelFormat() == lmpf8BitRLE) source.SetPixelFormat(lmpf8Bit);
        EXPECT_EQ(Colours(written), Colours(source));
    }
    // An 8-bit file is written as it is.
    TLmDIB source, written;
    source.LoadFromFile(Pictures->Bmp8);
    written.LoadFromFile(TempPath());
    EXPECT_EQ(written.GetPaletteSize(), source.GetPaletteSize());
}

TEST_F(WallpaperChange, DecodedPicturesAreAlwaysWrittenAndReducedOnRequest) {
    const struct {
        const std::string* File;
        int Width, Height;
    } files[] = {{&Pictures->Jpeg, 48, 24}, {&Pictures->Plug, 3, 2}};
    for (const auto& f : files) {
        for (bool more256 : {false, true}) {
            SCOPED_TRACE(*f.File + (more256 ? " more256" : ""));
            std::remove(TempPath().c_str());
            EXPECT_EQ(Change(*f.File, false, more256), TempPath());
            TLmDIB written;
            written.LoadFromFile(TempPath());
            EXPECT_EQ(written.GetWidth(), f.Width);
            EXPECT_EQ(written.GetHeight(), f.Height);
            // The screen of these tests is deeper than 8 bits: the bitmap gives 24 bits.
            EXPECT_EQ(written.GetBitCount(), more256 ? 8 : 24);
            if (more256) {
                EXPECT_LE(written.GetPaletteSize(), 256);
            }
            if (f.File == &Pictures->Plug) {
                EXPECT_EQ(ColourAt(written, 0, 0), Red);
                EXPECT_EQ(ColourAt(written, 2, 0), Blue);
                EXPECT_EQ(ColourAt(written, 0, 1), White);
            }
        }
    }
}

TEST_F(WallpaperChange, ForcedSizeSqueezesThePictureInBothDirections) {
    for (bool more256 : {false, true}) {
        SCOPED_TRACE(more256);
        EXPECT_EQ(Change(Pictures->Big, true, more256, 400, 300), TempPath());
        TLmDIB written;
        written.LoadFromFile(TempPath());
        EXPECT_EQ(written.GetWidth(), 400);
        EXPECT_EQ(written.GetHeight(), 300);
        EXPECT_EQ(written.GetBitCount(), more256 ? 8 : 24);
        // Each quarter of the picture lands in the same quarter of the wallpaper.
        EXPECT_EQ(ColourAt(written, 10, 10), Red);
        EXPECT_EQ(ColourAt(written, 390, 10), Blue);
        EXPECT_EQ(ColourAt(written, 10, 290), Green);
        EXPECT_EQ(ColourAt(written, 390, 290), White);
        EXPECT_EQ(ColourAt(written, 195, 145), Red);
        EXPECT_EQ(ColourAt(written, 205, 155), White);
    }
}

TEST_F(WallpaperChange, UndecodableFileGivesABlankForcedPictureOrAnError) {
    EXPECT_EQ(Change(Pictures->Junk, true, false, 40, 30), TempPath());
    TLmDIB written;
    written.LoadFromFile(TempPath());
    EXPECT_EQ(written.GetWidth(), 40);
    EXPECT_EQ(written.GetHeight(), 30);
    for (std::uint32_t c : Colours(written)) ASSERT_EQ(c, White);

    // Without a forced size the empty picture is refused, and the wallpaper stays.
    const std::string before = sys::GetDeskWallpaper();
    EXPECT_THROW(Change(Pictures->Junk, false, false), Exception);
    EXPECT_EQ(sys::GetDeskWallpaper(), before);
    // A forced height of 0 is refused as well.
    EXPECT_THROW(Change(Pictures->Bmp24, true, false, 40, 0), Exception);
}

TEST_F(WallpaperChange, OnePictureIsAskedForTenTimesAndSetAgain) {
    System.Set = [&](const std::string&) { return true; };
    Form->ListBox->Items().Add(Pictures->Bmp24);
    SetLastWall(Pictures->Bmp24);
    Form->SetWall(nullptr);
    EXPECT_EQ(LastWall(), Pictures->Bmp24);
    // The candidates are kept in memory, not in the hidden list.
    EXPECT_EQ(Form->Lst->Items().Count(), 0);
}

TEST_F(WallpaperChange, FailedWriteKeepsTheOldWallpaperFile) {
    testfolder::TTempDir windows;
    System.Dir = [&] { return windows.Path(); };
    std::vector<std::string> set;
    System.Set = [&](const std::string& f) {
        set.push_back(f);
        return true;
    };

    // No TEMP folder: the file cannot be created, and the folder is not made behind the user.
    try {
        Change(Pictures->Jpeg, false, false);
        ADD_FAILURE() << "nothing raised";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find("TEMP\\Lorvande.bmp"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(GetFileAttributesA((windows.Path() + "TEMP").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(set.empty());

    // A good wallpaper file, then a write that fails: the old file stays whole.
    ASSERT_TRUE(testfolder::MakeDir(windows.Path() + "TEMP"));
    const std::string file = windows.Path() + "TEMP\\Lorvande.bmp";
    EXPECT_EQ(Change(Pictures->Jpeg, false, false), sys::GetDeskWallpaper());
    ASSERT_EQ(set, std::vector<std::string>{file});
    const auto old = testfolder::ReadBytes(file);
    ASSERT_FALSE(old.empty());

    // The next picture takes the old file's place instead of being written into it: a second
    // name for the old file still reads the old picture.
    const std::string link = windows.Path() + "old.bmp";
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), file.c_str(), nullptr));
    Change(Pictures->Plug, false, false);
    EXPECT_EQ(testfolder::ReadBytes(link), old);
    EXPECT_NE(testfolder::ReadBytes(file), old);
    std::remove(link.c_str());
    // Back to the JPEG's picture for the failing write.
    Change(Pictures->Jpeg, false, false);
    ASSERT_EQ(testfolder::ReadBytes(file), old);
    set.resize(1);
    {
        // Held open without sharing: nothing may take its place.
        HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_THROW(Change(Pictures->Plug, false, false), EFCreateError);
        CloseHandle(h);
    }
    EXPECT_EQ(testfolder::ReadBytes(file), old);
    EXPECT_EQ(set.size(), 1u);
    // Nothing is left behind beside it.
    WIN32_FIND_DATAA found;
    int files = 0;
    HANDLE f = FindFirstFileA((windows.Path() + "TEMP\\*").c_str(), &found);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileA(f, &found));
    FindClose(f);
    EXPECT_EQ(files, 1);
    std::remove(file.c_str());
    RemoveDirectoryA((windows.Path() + "TEMP").c_str());
}

TEST_F(WallpaperChange, RefusedWallpaperStopsTheCountdownWithAnErrorBox) {
    std::string refused;
    System.Set = [&](const std::string& f) {
        refused = f;
        return false;
    };
    Form->ListBox->Items().Add(Pictures->Bmp24);
    // One second left of a one-minute interval.
    Form->UpDown->SetPosition(1);
    Form->CBTNClick(nullptr);
    for (int i = 0; i < 60; ++i) Form->TimerTimer(nullptr);
    ASSERT_EQ(Form->Label4->GetCaption(), "0分1秒");
    Form->Timer->SetEnabled(true);
    // The next tick of the real timer runs the change; its error goes to the error box.
    for (DWORD end = GetTickCount() + 3000; Errors.empty() && GetTickCount() < end;) {
        Application->ProcessMessages();
        Sleep(5);
    }
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "デスクトップの壁紙を \"" + Pictures->Bmp24 + "\" に設定できません。");
    EXPECT_EQ(refused, Pictures->Bmp24);
    EXPECT_FALSE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Label4->GetCaption(), "0分1秒");
    EXPECT_EQ(Form->Stopping->GetCaption(), "一時停止");

    // Pause and resume run the countdown again; the counter stood at 0, so the next tick
    // starts over from the interval instead of running on below zero.
    Form->StoppingClick(nullptr);
    Form->StoppingClick(nullptr);
    EXPECT_TRUE(Form->Timer->GetEnabled());
    Form->TimerTimer(nullptr);
    EXPECT_EQ(Form->Label4->GetCaption(), "1分0秒");
    Form->UpDown->SetPosition(10);

    // The button reports it the same way, and leaves the timer alone.
    EXPECT_THROW(Form->SetWall(nullptr), Exception);
    EXPECT_TRUE(Form->Timer->GetEnabled());
}

TEST_F(WallpaperChange, EmptyFolderNameOffersNoPicture) {
    // A picture in the root of the current drive, which a search of "\*.*" would find.
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    const std::string probe = "C:\\lv-root-probe.bmp";
    testfolder::WriteBytes(probe, MakeBmp24(3, 3, Stripes));

    System.Set = [](const std::string&) { return true; };
    Form->IsDir->SetChecked(true);
    Form->DirName->SetText("");
    for (TRadioButton* mode : {Form->RRandom, Form->RDOWN, Form->RUP, Form->RRandom2}) {
        SCOPED_TRACE(mode->Name);
        mode->SetChecked(true);
        SetLastWall("*unknown*");
        // The empty name reaches the plug-in host, which cannot open it.
        EXPECT_THROW(Form->SetWall(nullptr), EFOpenError);
        EXPECT_EQ(LastWall(), "");
    }
    std::remove(probe.c_str());
    SetCurrentDirectoryA(cwd);
}

TEST_F(WallpaperChange, DoubleClickAppliesTheEntryAtOnce) {
    TStrings& items = Form->ListBox->Items();
    for (const std::string* f : {&Pictures->Bmp24, &Pictures->Bmp1, &Pictures->Bmp8}) items.Add(*f);
    Form->more256->SetChecked(false);
    Form->ForceSize->SetChecked(false);

    // The picture chosen wins over the mode.
    Form->ListBox->SetItemIndex(2);
    Form->ListBoxDblClick(nullptr);
    EXPECT_EQ(sys::GetDeskWallpaper(), Pictures->Bmp8);

    // The current wallpaper double-clicked: the change goes on to the entry after it.
    Form->ListBox->SetItemIndex(1);
    SetLastWall(Pictures->Bmp1);
    Form->ListBoxDblClick(nullptr);
    EXPECT_EQ(LastWall(), Pictures->Bmp8);
    EXPECT_EQ(sys::GetDeskWallpaper(), Pictures->Bmp8);

    // In the no-repeat mode the forced pick is taken and the mode is back afterwards.
    Form->RRandom2->SetChecked(true);
    Form->ListBox->SetItemIndex(0);
    Form->ListBoxDblClick(nullptr);
    EXPECT_EQ(sys::GetDeskWallpaper(), Pictures->Bmp24);
    EXPECT_TRUE(Form->RRandom2->GetChecked());
    EXPECT_FALSE(Form->RRandom->GetChecked());
}

TEST_F(WallpaperChange, PreviewShowsTheClickedEntry) {
    TStrings& items = Form->ListBox->Items();
    for (const std::string* f : {&Pictures->Jpeg, &Pictures->Junk}) items.Add(*f);
    items.Add(Pictures->Dir.Path() + "missing.bmp");
    Form->LMImage->SetVisible(false);

    Form->ListBox->SetSelected(0, true);
    Form->ListBox->SetItemIndex(0);
    Form->ListBoxClick(nullptr);
    EXPECT_TRUE(Form->LMImage->GetVisible());
    EXPECT_EQ(Form->LMImage->Bitmap()->GetWidth(), 48);

    // Nothing decodes it: no error, the previous picture stays, shown.
    Form->LMImage->SetVisible(false);
    Form->ListBox->SetSelected(1, true);
    Form->ListBox->SetItemIndex(1);
    Form->ListBoxClick(nullptr);
    EXPECT_TRUE(Form->LMImage->GetVisible());
    EXPECT_EQ(Form->LMImage->Bitmap()->GetWidth(), 48);

    // A file that is gone: the error is raised, the preview unchanged.
    Form->LMImage->SetVisible(false);
    Form->ListBox->SetSelected(2, true);
    Form->ListBox->SetItemIndex(2);
    EXPECT_THROW(Form->ListBoxClick(nullptr), EFOpenError);
    EXPECT_FALSE(Form->LMImage->GetVisible());
    EXPECT_EQ(Form->LMImage->Bitmap()->GetWidth(), 48);

    // A click that took the entry out of the selection hides the preview.
    Form->LMImage->SetVisible(true);
    Form->ListBox->SetSelected(0, false);
    Form->ListBox->SetItemIndex(0);
    Form->ListBoxClick(nullptr);
    EXPECT_FALSE(Form->LMImage->GetVisible());
}

TEST_F(WallpaperChange, PictureBombsForTheSystemsDecodersAreRefusedAndKeepTheWallpaperFile) {
    // 1.2 MB declaring 20000 x 20000, and a pixel placed far out on a screen of 60000 x 11000:
    // refused with their size before any decoder opens them, with or without a forced size; the
    // preview raises the same.
    const std::string bombs[] = {
        Pictures->Put("bomb.png", picturebytes::PngWithData(20000, 20000, Bytes(1200000, 0))),
        Pictures->Put("bomb.gif", picturebytes::Gif(60000, 11000, {{59999, 10999, 1, 1, {}}}))};
    const char* const messages[] = {
        "Picture too large: 20000 x 20000 pixels (PNG); at most 268,435,456 pixels are read",
        "Picture too large: 60000 x 11000 pixels (GIF); at most 268,435,456 pixels are read"};
    EXPECT_EQ(Change(Pictures->Jpeg, false, false), TempPath());
    const auto before = testfolder::ReadBytes(TempPath());
    ASSERT_FALSE(before.empty());
    for (int k = 0; k < 2; ++k) {
        for (bool force : {false, true}) {
            std::string message;
            try {
                Change(bombs[k], force, false, 40, 30);
            } catch (const EInvalidGraphic& e) {
                message = e.Message();
            }
            EXPECT_EQ(message, messages[k]) << bombs[k] << force;
            EXPECT_EQ(testfolder::ReadBytes(TempPath()), before) << bombs[k] << force;
        }
        TStrings& items = Form->ListBox->Items();
        items.Clear();
        items.Add(bombs[k]);
        Form->ListBox->SetSelected(0, true);
        Form->ListBox->SetItemIndex(0);
        EXPECT_THROW(Form->ListBoxClick(nullptr), EInvalidGraphic);
    }

    // A few dozen bytes claiming a screen of 60000 x 11000 around one pixel at its corner: the
    // wallpaper is that pixel, not a file of 2 GB.
    const std::string pixel =
        Pictures->Put("pixel.gif", picturebytes::Gif(60000, 11000, {{0, 0, 1, 1, {2}}}));
    EXPECT_EQ(Change(pixel, false, false), TempPath());
    TLmDIB written;
    written.LoadFromFile(TempPath());
    EXPECT_EQ(written.GetWidth(), 1);
    EXPECT_EQ(written.GetHeight(), 1);
    EXPECT_EQ(ColourAt(written, 0, 0), Green);
}

TEST_F(WallpaperChange, LoadPictureChoosesTheDecoderByExtension) {
    testfolder::TTempDir dir;
    const Bytes bmp = MakeBmp24(5, 3, Stripes);
    const Bytes jpeg = jpegfixture::Make(16, 8, jpegfixture::Blocks);
    // ヂ (0x83 0x61 in Shift-JIS) in a folder named 表 (0x95 0x5C), and names the code page
    // cannot hold: none may change on the way.
    ASSERT_TRUE(testfolder::MakeDir(dir.Path() + "表"));
    const struct {
        std::string Name;
        const Bytes* Data;
        int Width; // 0: the bitmap stays empty
    } cases[] = {
        {"photo.Jpeg", &jpeg, 16},  {"photo.jpg", &jpeg, 16},      {"LOGO.SYS", &bmp, 5},
        {"pic.bmp", &bmp, 5},       {"pic.bmp.png", &bmp, 0},      {"表\\ヂ.bmp", &bmp, 5},
        {"表\\ヂ.jpeg", &jpeg, 16}, {"한국어_ünï_😀.bmp", &bmp, 5}, {"привет_写真.jpg", &jpeg, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        dir.Write(c.Name, *c.Data);
        TBitmap b;
        // By extension alone, without the system decoders.
        LoadPicture(dir.Path() + c.Name, &b, Form->SusiePlugIn, {.SystemDecoders = false});
        EXPECT_EQ(b.GetWidth(), c.Width);
    }

    // The plug-ins: a picture they decode, one they do not (the bitmap keeps its picture).
    TBitmap b;
    LoadPicture(Pictures->Plug, &b, Form->SusiePlugIn);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    LoadPicture(Pictures->Junk, &b, Form->SusiePlugIn);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_THROW(LoadPicture("", &b, Form->SusiePlugIn), EFOpenError);

    // Without a plug-in host (freed at shutdown): no plug-ins, no error.
    TBitmap none;
    LoadPicture(Pictures->Plug, &none, nullptr);
    EXPECT_TRUE(none.GetEmpty());

    // Rejected files raise the reader's error.
    EXPECT_THROW(LoadPicture(dir.Path() + "missing.JPG", &b, Form->SusiePlugIn), EFOpenError);
    dir.Write("bad.bmp", Bytes(30, 1));
    EXPECT_THROW(LoadPicture(dir.Path() + "bad.bmp", &b, Form->SusiePlugIn), EInvalidGraphic);
    EXPECT_EQ(b.GetWidth(), 3);
}

TEST_F(WallpaperChange, APhotoIsSetUprightAndABadJpegKeepsTheWallpaperFile) {
    // Stored sideways, two blocks across and three down; the camera says: turn a quarter
    // clockwise.
    jpegfixture::Options o;
    o.app1 = {jpegfixture::Exif(6)};
    const std::uint32_t stored[3][2] = {{Red, Green}, {Blue, White}, {0, 0xFFFF00}};
    const std::string phone = Pictures->Put(
        "phone.jpg", jpegfixture::Make(
                         16, 24,
                         [&](int x, int y, int c) {
                             return static_cast<std::uint8_t>(stored[y / 8][x / 8] >> (16 - 8 * c));
                         },
                         o));
    EXPECT_EQ(Change(phone, false, false), TempPath());
    TLmDIB written;
    written.LoadFromFile(TempPath());
    ASSERT_EQ(written.GetWidth(), 24);
    ASSERT_EQ(written.GetHeight(), 16);
    const std::uint32_t upright[2][3] = {{0, Blue, Red}, {0xFFFF00, White, Green}};
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx) {
            const std::uint32_t got = ColourAt(written, bx * 8 + 3, by * 8 + 4);
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(got >> shift & 0xFF, upright[by][bx] >> shift & 0xFF, 6)
                    << bx << "," << by;
        }

    // A file cut short, and one that claims far more picture than it holds: refused before the
    // wallpaper file is touched, with or without a forced size.
    Bytes cut = jpegfixture::Make(64, 48, [](int x, int y, int c) {
        return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53) ^ (x * y));
    });
    cut.resize(cut.size() / 2);
    Bytes huge = jpegfixture::Make(16, 16, jpegfixture::Blocks);
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 15000 >> 8, huge[i + 6] = 15000 & 0xFF; // height
            huge[i + 7] = 20000 >> 8, huge[i + 8] = 20000 & 0xFF; // width
            break;
        }
    const std::string bad[] = {Pictures->Put("cut.jpg", cut), Pictures->Put("huge.jpg", huge)};
    const auto before = testfolder::ReadBytes(TempPath());
    ASSERT_FALSE(before.empty());
    for (const std::string& file : bad)
        for (bool force : {false, true}) {
            EXPECT_THROW(Change(file, force, false, 40, 30), EInvalidGraphic) << file << force;
            EXPECT_EQ(testfolder::ReadBytes(TempPath()), before) << file << force;
        }
}

// On a true-colour display a JPEG, and a picture of the system's decoders, skip the device
// bitmap; the file must be the one the device bitmap gives: same header, same pixels, upright or
// turned, half-transparent parts over the desktop's colour, reduced or not.
TEST_F(WallpaperChange, APictureDecodedStraightIntoTheDibGivesTheFileOfTheDeviceBitmap) {
    ASSERT_TRUE(lv::DisplayKeepsTrueColor()) << "the tests' display should be true colour";
    const auto photo = [](int x, int y, int c) {
        return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53) ^ (x * y >> 2));
    };
    jpegfixture::Options turned;
    turned.app1 = {jpegfixture::Exif(6)};
    turned.quality = 85;
    // An odd width, so that rows carry padding.
    wicfixture::TFrame glass{37, 21, {}};
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x)
            glass.Pixels.push_back(std::uint32_t(x * 7 % 256) << 24 | photo(x, y, 0) << 16 |
                                   photo(x, y, 1) << 8 | photo(x, y, 2));
    wicfixture::TFrame flat = glass;
    for (std::uint32_t& p : flat.Pixels) p = 0xFF000000 | (p & 0xC0C0C0);
    const std::string files[] = {
        Pictures->Put("straight.jpg", jpegfixture::Make(37, 21, photo)),
        Pictures->Put("turned.jpg", jpegfixture::Make(37, 21, photo, turned)),
        Pictures->Put("glass.png", wicfixture::Encode(GUID_ContainerFormatPng, {glass})),
        Pictures->Put("flat.gif", wicfixture::Encode(GUID_ContainerFormatGif, {flat}))};
    testfolder::TTempDir windows;
    ASSERT_TRUE(testfolder::MakeDir(windows.Path() + "TEMP"));
    for (const std::string& file : files)
        for (bool reduce : {false, true})
            for (bool orient : {false, true}) {
                lv::TChangeSettings s;
                s.More256 = reduce;
                s.Extended.ExifOrientation = orient;
                s.WindowsDirectory = windows.Path();
                s.Background = GetSysColor(COLOR_BACKGROUND);
                std::string wallpaper, failure;
                ASSERT_TRUE(lv::MakeWallpaper(file, s, nullptr, wallpaper, failure));
                ASSERT_EQ(wallpaper, TempWallpaperPath(windows.Path()));

                TBitmap device;
                ASSERT_TRUE(LoadPicture(file, &device, nullptr, {.AutoOrient = orient}));
                TLmDIB viaDevice;
                viaDevice.Assign(&device);
                if (reduce) viaDevice.ConvertTo8Bit();
                TMemoryStream expected;
                viaDevice.SaveToStream(expected);
                EXPECT_EQ(testfolder::ReadBytes(wallpaper), expected.Bytes())
                    << file << " reduce " << reduce << " orient " << orient;
            }
}

} // namespace

namespace {

// A picture as the program should show it: cells of Cell x Cell pixels, colours 0xRRGGBB, rows
// from the top; 0 marks a transparent cell, which shows the desktop's background colour.
struct TExpected {
    std::string File;
    int Width, Height, Cell;
    std::vector<std::uint32_t> Cells;
    std::uint32_t At(int X, int Y) const {
        return Cells[static_cast<size_t>(Y / Cell * (Width / Cell) + X / Cell)];
    }
};

std::uint32_t Background() {
    const COLORREF c = GetSysColor(COLOR_BACKGROUND);
    return std::uint32_t{GetRValue(c)} << 16 | GetGValue(c) << 8 | GetBValue(c);
}

// Today's picture folder: what the system decodes, a sideways phone photo, and the files that
// nothing decodes.
struct TTodaysFolder {
    testfolder::TTempDir Dir;
    std::vector<TExpected> Good;
    std::vector<std::string> Bad;

    TTodaysFolder() {
        using wicfixture::TFrame;
        constexpr std::uint32_t A = 0xFF000000, Yellow = 0xFFFF00, Clear = 0;
        // 4 x 2 with a clear pixel, 4 x 2, and a portrait 2 x 4: no symmetry in any.
        const TFrame png{
            4, 2, {A | Red, Clear, A | Blue, A | Green, A | White, A | Blue, A | Red, A | Yellow}};
        const TFrame gif{
            4,
            2,
            {A | Green, A | Red, A | Red, A | White, A | Blue, A | Yellow, A | Green, A | Green}};
        const TFrame tif{
            2,
            4,
            {A | Blue, A | Red, A | White, A | Green, A | Yellow, A | Yellow, A | Red, A | Blue}};
        Add("a.png", wicfixture::Encode(GUID_ContainerFormatPng, {png}), png);
        Add("b.gif", wicfixture::Encode(GUID_ContainerFormatGif, {gif}), gif);
        Add("c.tif", wicfixture::Encode(GUID_ContainerFormatTiff, {tif}), tif);
        // Stored 2 x 3 blocks, sideways; upright it is 3 x 2 blocks.
        jpegfixture::Options o;
        o.app1 = {jpegfixture::Exif(6)};
        const std::uint32_t stored[3][2] = {{Red, Green}, {Blue, White}, {Yellow, 0xFF00FF}};
        const Bytes phone = jpegfixture::Make(
            16, 24,
            [&](int x, int y, int c) {
                return static_cast<std::uint8_t>(stored[y / 8][x / 8] >> (16 - 8 * c));
            },
            o);
        Dir.Write("d-phone.jpg", phone);
        Good.push_back(
            {Dir.Path() + "d-phone.jpg", 24, 16, 8, {Yellow, Blue, Red, 0xFF00FF, White, Green}});

        Bytes cut = jpegfixture::Make(32, 32, jpegfixture::Blocks);
        cut.resize(cut.size() / 2);
        const std::string ini = "[.ShellClassInfo]\r\nIconResource=x.dll,3\r\n";
        const struct {
            const char* Name;
            Bytes Data;
        } bad[] = {{"Thumbs.db", Bytes(600, 0xD0)},
                   {"desktop.ini", Bytes(ini.begin(), ini.end())},
                   {"e-cut.jpg", cut}};
        for (const auto& b : bad) {
            Dir.Write(b.Name, b.Data);
            Bad.push_back(Dir.Path() + b.Name);
        }
    }
    void Add(const std::string& Name, const Bytes& Data, const wicfixture::TFrame& F) {
        if (Data.empty()) throw std::runtime_error("the system did not encode " + Name);
        Dir.Write(Name, Data);
        TExpected e{Dir.Path() + Name, F.Width, F.Height, 1, {}};
        for (std::uint32_t p : F.Pixels) e.Cells.push_back(p >> 24 ? p & 0xFFFFFF : 0);
        Good.push_back(e);
    }
};

// Every pixel of the written wallpaper against the picture placed by the fit (the scales are
// whole numbers, so each wallpaper pixel comes from one picture pixel). The photo's pixels next
// to a block edge are left out: JPEG blurs them.
void ExpectFitted(TLmDIB& Written, const TExpected& E, lv::TFitMode Mode) {
    ASSERT_EQ(Written.GetBitCount(), 24);
    const int w = Written.GetWidth(), h = Written.GetHeight();
    const lv::TFitPlacement p = lv::FitPicture(E.Width, E.Height, w, h, Mode);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const lv::TFitRect& d = p.Dest;
            std::uint32_t want = Background();
            bool blurred = false;
            if (x >= d.Left && x < d.Left + d.Width && y >= d.Top && y < d.Top + d.Height) {
                const int sx = p.Source.Left + (x - d.Left) * p.Source.Width / d.Width;
                const int sy = p.Source.Top + (y - d.Top) * p.Source.Height / d.Height;
                const std::uint32_t c = E.At(sx, sy);
                if (c) want = c;
                blurred = E.Cell > 1 && (sx % E.Cell < 2 || sx % E.Cell >= E.Cell - 2 ||
                                         sy % E.Cell < 2 || sy % E.Cell >= E.Cell - 2);
            }
            if (blurred) continue;
            const std::uint32_t got = ColourAt(Written, x, y);
            const int tolerance = E.Cell > 1 ? 12 : 0;
            for (int s : {0, 8, 16})
                if (std::abs(int(got >> s & 0xFF) - int(want >> s & 0xFF)) > tolerance) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << std::hex << "at " << std::dec << x << "," << y << " got "
                                      << std::hex << got << " want " << want;
                    break;
                }
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(WallpaperChange, TodaysPicturesInEachFitAreWrittenAsExpected) {
    TTodaysFolder folder;
    const struct {
        TRadioButton* Button;
        lv::TFitMode Mode;
    } fits[] = {{Form->FitStretch, lv::TFitMode::Stretch},
                {Form->FitContain, lv::TFitMode::Contain},
                {Form->FitCover, lv::TFitMode::Cover}};
    for (const auto& fit : fits) {
        fit.Button->SetChecked(true);
        for (const TExpected& e : folder.Good) {
            SCOPED_TRACE(e.File + " " + fit.Button->Name);
            // Square: every picture meets it with a shape of its own.
            ASSERT_EQ(Change(e.File, true, false, 48, 48), TempPath());
            TLmDIB written;
            written.LoadFromFile(TempPath());
            ASSERT_EQ(written.GetWidth(), 48);
            ASSERT_EQ(written.GetHeight(), 48);
            ExpectFitted(written, e, fit.Mode);
        }
    }
    // Without a forced size each picture is written at its own size, upright.
    for (const TExpected& e : folder.Good) {
        SCOPED_TRACE(e.File);
        ASSERT_EQ(Change(e.File, false, false), TempPath());
        TLmDIB written;
        written.LoadFromFile(TempPath());
        ASSERT_EQ(written.GetWidth(), e.Width);
        ASSERT_EQ(written.GetHeight(), e.Height);
        ExpectFitted(written, e, lv::TFitMode::Stretch);
    }
    // The design's behaviour with the new settings off: no system decoders, and the photo as
    // it is stored.
    Form->SystemDecoders->SetChecked(false);
    Form->ExifOrientation->SetChecked(false);
    EXPECT_THROW(Change(folder.Good[0].File, false, false), Exception);
    Change(folder.Good[3].File, false, false);
    TLmDIB stored;
    stored.LoadFromFile(TempPath());
    EXPECT_EQ(stored.GetWidth(), 16);
    EXPECT_EQ(stored.GetHeight(), 24);
}

TEST_F(WallpaperChange, SkippingRunsTwentyTimedChangesWithoutABox) {
    TTodaysFolder folder;
    std::vector<std::string>& balloons = System.Shell.Texts;
    balloons.clear();
    std::vector<std::string> set;
    System.Set = [&](const std::string& f) {
        set.push_back(f);
        return true;
    };
    Form->IsDir->SetChecked(true);
    Form->DirName->SetText(folder.Dir.Path());
    Form->SkipUnreadable->SetChecked(true);
    Form->ForceSize->SetChecked(true);
    Form->FitContain->SetChecked(true);
    Form->UpDown2->SetPosition(48);
    Form->UpDown3->SetPosition(48);

    // Twenty changes of a one-minute countdown, tick by tick, in the descending mode: each
    // picture in turn, the three that nothing reads skipped.
    Form->UpDown->SetPosition(1);
    Form->CBTNClick(nullptr);
    Form->Timer->SetEnabled(true);
    for (int change = 0; change < 20; ++change)
        for (int tick = 0; tick < 61; ++tick) Form->TimerTimer(nullptr);
    Form->Timer->SetEnabled(false);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_TRUE(balloons.empty());
    EXPECT_EQ(set.size(), 20u);
    // Each change reset the countdown: the label reads the full interval and a second.
    EXPECT_EQ(Form->Label4->GetCaption(), "1分1秒");
    std::vector<std::string> skipped;
    for (const auto& [file, reason] : Form->SkipLog().Entries()) {
        skipped.push_back(file);
        // First why, in the user's words, then the reader's own message where there is one.
        bool known = false;
        for (const char* why : {"Skip.NoDecoder", "Skip.CannotOpen", "Skip.Unreadable"})
            known = known || reason.rfind(lv::Text(why), 0) == 0;
        EXPECT_TRUE(known) << file << ": " << reason;
    }
    std::sort(skipped.begin(), skipped.end());
    std::vector<std::string> bad = folder.Bad;
    std::sort(bad.begin(), bad.end());
    EXPECT_EQ(skipped, bad);
    // The page lists them with their reasons; the button clears the list.
    ASSERT_EQ(Form->SkippedList->Items().Count(), 3);
    for (int i = 0; i < 3; ++i) // newest first
        EXPECT_EQ(Form->SkippedList->Items()[i].find(Form->SkipLog().Entries()[2 - i].first), 0u);
    SendMessageW(Form->ClearSkipped->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Form->SkippedList->Items().Count(), 0);
    EXPECT_TRUE(Form->SkipLog().Entries().empty());

    // Only bad files: a timed change ends quietly, once with a balloon; the wallpaper file is
    // untouched and the countdown runs on.
    for (const TExpected& e : folder.Good) std::remove(e.File.c_str());
    const auto before = testfolder::ReadBytes(TempPath());
    set.clear();
    Form->Timer->SetEnabled(true);
    for (int tick = 0; tick < 61; ++tick) Form->TimerTimer(nullptr);
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(Form->Timer->GetEnabled());
    EXPECT_EQ(Form->Label4->GetCaption(), "1分1秒");
    EXPECT_EQ(testfolder::ReadBytes(TempPath()), before);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_NE(balloons[0].find("壁紙を張り替えられませんでした"), std::string::npos) << balloons[0];
    EXPECT_EQ(Form->SkipLog().Entries().size(), 3u);
    Form->Timer->SetEnabled(false);
}

// With skipping on, only the picture's own failures are skipped: a forced height of 0 is the
// DIB's error, raised as designed and listed nowhere, whichever decoder read the picture; a
// file that nothing reads, or that is gone, is still the picture's failure.
TEST_F(WallpaperChange, SkippingRaisesEveryErrorThatIsNotThePictures) {
    Form->SkipUnreadable->SetChecked(true);
    lv::TChangeSettings s;
    s.ForceSize = true;
    s.Width = 40;
    s.Height = 0;
    s.Extended.SkipUnreadable = true;
    s.WindowsDirectory = sys::WindowsDirectory();
    std::string wallpaper, failure;
    for (const std::string* file : {&Pictures->Bmp24, &Pictures->Jpeg, &Pictures->Plug}) {
        SCOPED_TRACE(*file);
        try {
            lv::MakeWallpaper(*file, s, Form->SusiePlugIn, wallpaper, failure);
            ADD_FAILURE() << "nothing raised; skipped as " << failure;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("Invalid"), std::string::npos) << e.Message();
        }
    }
    const std::string gone = Pictures->Dir.Path() + "gone.bmp";
    for (const std::string& file : {Pictures->Junk, gone}) {
        SCOPED_TRACE(file);
        failure.clear();
        EXPECT_FALSE(lv::MakeWallpaper(file, s, Form->SusiePlugIn, wallpaper, failure));
        EXPECT_FALSE(failure.empty());
    }
    // The window's change: the error box's error, no balloon, nothing listed.
    EXPECT_THROW(Change(Pictures->Bmp24, true, false, 40, 0), Exception);
    EXPECT_TRUE(Form->SkipLog().Entries().empty());
    EXPECT_EQ(Form->SkippedList->Items().Count(), 0);
}

// The skipped list shows the entry added last, however many came before it.
TEST_F(WallpaperChange, TheSkippedListShowsItsNewestEntry) {
    std::vector<std::string> set;
    System.Set = [&](const std::string& f) {
        set.push_back(f);
        return true;
    };
    Form->SkipUnreadable->SetChecked(true);
    // Descending: nine unreadable files before each of two good ones, each change skipping nine.
    TStrings& list = Form->ListBox->Items();
    for (int i = 0; i < 18; ++i) {
        if (i == 9) list.Add(Pictures->Bmp24);
        list.Add(Pictures->Put("unread" + std::to_string(i) + ".dat", Bytes(100, 0x5A)));
    }
    list.Add(Pictures->Bmp8);
    const HWND box = Form->SkippedList->Handle();
    for (std::size_t change = 1; change <= 2; ++change) {
        SCOPED_TRACE(change);
        Form->SetWall(nullptr);
        ASSERT_EQ(set.size(), change);
        const auto& entries = Form->SkipLog().Entries();
        ASSERT_EQ(entries.size(), 9 * change);
        const std::string newest =
            Pictures->Dir.Path() + "unread" + std::to_string(9 * change - 1) + ".dat";
        ASSERT_EQ(entries.back().first, newest);
        int at = -1;
        for (int i = 0; i < Form->SkippedList->Items().Count(); ++i)
            if (Form->SkippedList->Items()[i].starts_with(newest + "  ")) at = i;
        ASSERT_NE(at, -1);
        RECT item{}, client{};
        ASSERT_NE(SendMessageW(box, LB_GETITEMRECT, static_cast<WPARAM>(at),
                               reinterpret_cast<LPARAM>(&item)),
                  LB_ERR);
        GetClientRect(box, &client);
        EXPECT_GE(item.top, client.top) << "entry " << at;
        EXPECT_LE(item.bottom, client.bottom) << "entry " << at;
    }
    // More entries than the list has room for: the test shows what it claims.
    EXPECT_GT(18 * SendMessageW(box, LB_GETITEMHEIGHT, 0, 0), 133);
    Form->ClearSkippedClick(nullptr);
}

// A checkerboard of single black and white pixels.
std::uint32_t Checker(int x, int y, int, int) {
    return (x + y) % 2 ? White : 0;
}

// Shrinking to a forced size averages: a fine checkerboard shrunk 2:1 becomes its mean grey in
// every fit (dropping pixels would give black or white), from a bitmap file exactly and from a
// JPEG through the decoder's own scaling; the desktop's colour stays outside the picture.
TEST_F(WallpaperChange, ForcedSizeShrinksByAveragingInEachFit) {
    const std::string bmp = Pictures->Put("checker.bmp", MakeBmp24(48, 32, Checker));
    const std::string jpg =
        Pictures->Put("checker.jpg", jpegfixture::Make(48, 32, [](int x, int y, int) {
                          return static_cast<std::uint8_t>(Checker(x, y, 0, 0) & 0xFF);
                      }));
    // Each target takes the picture at exactly half its size.
    const struct {
        TRadioButton* Button;
        lv::TFitMode Mode;
        int W, H;
    } fits[] = {{Form->FitStretch, lv::TFitMode::Stretch, 24, 16},
                {Form->FitContain, lv::TFitMode::Contain, 24, 24},
                {Form->FitCover, lv::TFitMode::Cover, 16, 16}};
    for (const auto& fit : fits)
        for (const std::string& file : {bmp, jpg}) {
            SCOPED_TRACE(file + " " + fit.Button->Name);
            fit.Button->SetChecked(true);
            ASSERT_EQ(Change(file, true, false, fit.W, fit.H), TempPath());
            TLmDIB written;
            written.LoadFromFile(TempPath());
            ASSERT_EQ(written.GetWidth(), fit.W);
            ASSERT_EQ(written.GetHeight(), fit.H);
            ASSERT_EQ(written.GetBitCount(), 24);
            const lv::TFitRect d = lv::FitPicture(48, 32, fit.W, fit.H, fit.Mode).Dest;
            const int tolerance = file == bmp ? 0 : 10;
            int wrong = 0;
            for (int y = 0; y < fit.H; ++y)
                for (int x = 0; x < fit.W; ++x) {
                    const bool inside =
                        x >= d.Left && x < d.Left + d.Width && y >= d.Top && y < d.Top + d.Height;
                    const std::uint32_t want = inside ? 0x808080 : Background();
                    const std::uint32_t got = ColourAt(written, x, y);
                    for (int shift : {0, 8, 16})
                        if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) >
                            (inside ? tolerance : 0)) {
                            if (++wrong <= 3)
                                ADD_FAILURE() << "at " << x << "," << y << std::hex << " got "
                                              << got << " want " << want;
                            break;
                        }
                }
            EXPECT_EQ(wrong, 0);
        }
    Form->FitStretch->SetChecked(true);
}

// A phone photo shrunk by the decoder comes out upright, and the shrunk file has the header the
// device bitmap's file has.
TEST_F(WallpaperChange, AShrunkPhotoIsUprightWithTheDeviceBitmapsHeader) {
    // Stored sideways in blocks of 16 pixels, two across and three down; turned a quarter
    // clockwise it is three across and two down.
    jpegfixture::Options o;
    o.app1 = {jpegfixture::Exif(6)};
    const std::uint32_t Yellow = 0xFFFF00, Magenta = 0xFF00FF;
    const std::uint32_t stored[3][2] = {{Red, Green}, {Blue, White}, {Yellow, Magenta}};
    const std::string phone =
        Pictures->Put("phone-big.jpg", jpegfixture::Make(
                                           32, 48,
                                           [&](int x, int y, int c) {
                                               return static_cast<std::uint8_t>(
                                                   stored[y / 16][x / 16] >> (16 - 8 * c));
                                           },
                                           o));
    Form->FitStretch->SetChecked(true);
    ASSERT_EQ(Change(phone, true, false, 24, 16), TempPath());
    const auto bytes = testfolder::ReadBytes(TempPath());
    TLmDIB written;
    written.LoadFromFile(TempPath());
    ASSERT_EQ(written.GetWidth(), 24);
    ASSERT_EQ(written.GetHeight(), 16);
    const std::uint32_t upright[2][3] = {{Yellow, Blue, Red}, {Magenta, White, Green}};
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx) {
            const std::uint32_t got = ColourAt(written, bx * 8 + 4, by * 8 + 4);
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(got >> shift & 0xFF, upright[by][bx] >> shift & 0xFF, 10)
                    << bx << "," << by;
        }

    // The same shrink by the device, as the change made it before it averaged.
    TBitmap picture, target;
    ASSERT_TRUE(LoadPicture(phone, &picture, nullptr));
    target.SetWidth(24);
    target.SetHeight(16);
    target.Canvas()->StretchDraw({0, 0, 24, 16}, &picture);
    TLmDIB device;
    device.Assign(&target);
    TMemoryStream old;
    device.SaveToStream(old);
    ASSERT_EQ(bytes.size(), old.Bytes().size());
    constexpr size_t Headers = 14 + 40; // file header and info header
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + Headers),
              std::vector<std::uint8_t>(old.Bytes().begin(), old.Bytes().begin() + Headers));
}

// A picture for every monitor: the written file against the expected composition, every pixel.
void ExpectComposition(const std::string& File, int W, int H,
                       const std::vector<std::pair<lv::TFitRect, std::string>>& Shown,
                       lv::TFitMode Mode = lv::TFitMode::Stretch) {
    TLmDIB written;
    written.LoadFromFile(File);
    ASSERT_EQ(written.GetBitCount(), 24);
    EXPECT_EQ(composefixture::Differences(File, composefixture::Composition(W, H, Shown, Mode)), 0);
}

class MonitorWallpaper : public WallpaperChange {
protected:
    void SetUp() override {
        WallpaperChange::SetUp();
        System.Set = [this](const std::string& f) {
            Set.push_back(f);
            return true;
        };
        Form->PerMonitor->SetChecked(true);
        Form->FitStretch->SetChecked(true);
        // Windows 8 and later (this wine says Windows 7): the picture spans the monitors.
        System.Spans = true;
    }
    void List(const std::vector<std::string>& Files) {
        Form->ListBox->Items().Clear();
        for (const std::string& f : Files) Form->ListBox->Items().Add(f);
    }
    // A last wallpaper as a start with it saved gives it; the store holds nothing else, so the
    // fourth page's settings come back as set here.
    static void SetLastWall(const std::string& File, lv::TFitMode Fit = lv::TFitMode::Stretch) {
        WallpaperChange::SetLastWall(File);
        Form->PerMonitor->SetChecked(true);
        (Fit == lv::TFitMode::Contain ? Form->FitContain
         : Fit == lv::TFitMode::Cover ? Form->FitCover
                                      : Form->FitStretch)
            ->SetChecked(true);
    }
    static std::string Desktop(const char* Name) {
        sys::TRegData d;
        if (!System.Registry->GetValue("Control Panel\\Desktop", Name, d)) return "(missing)";
        return d.Bytes.substr(0, d.Bytes.find('\0'));
    }
    std::vector<std::string> Set;
};

// Layouts Xephyr cannot make, through the window's monitor list: each monitor's picture in its
// place, in the monitors' order, the descending mode moving on by one picture per monitor.
TEST_F(MonitorWallpaper, EachMonitorGetsTheNextPictureInItsPlace) {
    const std::string a = Pictures->Bmp24, b = Pictures->Big, c = Pictures->Bmp8;
    List({a, b, c});
    const struct {
        const char* Layout;
        std::vector<lv::TMonitor> Monitors;
        int W, H;
        std::vector<lv::TFitRect> Places; // in the monitors' order
    } layouts[] = {
        {"side by side",
         {{0, 0, 64, 48}, {64, 0, 32, 24}},
         96,
         48,
         {{0, 0, 64, 48}, {64, 0, 32, 24}}},
        {"left of and above the primary",
         {{0, 0, 64, 48}, {-40, -16, 40, 30}},
         104,
         64,
         {{0, 0, 40, 30}, {40, 16, 64, 48}}},
        {"stacked", {{0, 36, 48, 36}, {0, 0, 48, 36}}, 48, 72, {{0, 0, 48, 36}, {0, 36, 48, 36}}},
        {"one upright, a gap",
         {{0, 0, 64, 36}, {70, 0, 36, 64}},
         106,
         64,
         {{0, 0, 64, 36}, {70, 0, 36, 64}}},
    };
    for (lv::TFitMode mode : {lv::TFitMode::Stretch, lv::TFitMode::Contain, lv::TFitMode::Cover}) {
        SetLastWall(c, mode);
        for (const auto& l : layouts) {
            SCOPED_TRACE(std::string(l.Layout) + " fit " + std::to_string(int(mode)));
            System.MonitorList = l.Monitors;
            Set.clear();
            // The last wallpaper decides where the descending mode goes on.
            const std::string last = LastWall();
            const std::vector<std::string> order = {a, b, c};
            const auto at = std::find(order.begin(), order.end(), last) - order.begin();
            const std::string first = order[(at + 1) % 3], second = order[(at + 2) % 3];
            Form->SetWall(nullptr);
            ASSERT_EQ(Set, std::vector<std::string>{TempPath()});
            EXPECT_EQ(Form->MonitorWalls(), (std::vector<std::string>{first, second}));
            EXPECT_EQ(LastWall(), second);
            ExpectComposition(TempPath(), l.W, l.H, {{l.Places[0], first}, {l.Places[1], second}},
                              mode);
            EXPECT_EQ(Desktop("WallpaperStyle"), "22");
            EXPECT_EQ(Desktop("TileWallpaper"), "0");
        }
    }
}

// A JPEG whose decoder scale gives its monitor exactly goes straight into its place; the
// forced size does not apply; the 256 colours reduce the whole composed picture.
TEST_F(MonitorWallpaper, AJpegDecodedIntoItsPlaceAndTheForcedSizeIgnored) {
    const std::string photo = Pictures->Put(
        "mon.jpg", jpegfixture::Make(48, 24, [](int x, int y, int c) {
            return static_cast<std::uint8_t>((x * 37 + y * 91 + c * 53) ^ (x * y >> 2));
        }));
    List({photo, Pictures->Bmp24});
    Form->ForceSize->SetChecked(true);
    Form->UpDown2->SetPosition(40);
    Form->UpDown3->SetPosition(30);
    // Left of the primary, at the photo's own size.
    System.MonitorList = {{0, 0, 26, 14}, {-48, 5, 48, 24}};
    Form->SetWall(nullptr);
    ExpectComposition(TempPath(), 74, 29,
                      {{{0, 5, 48, 24}, photo}, {{48, 0, 26, 14}, Pictures->Bmp24}});

    SetLastWall("*unknown*");
    Form->more256->SetChecked(true);
    Form->SetWall(nullptr);
    TLmDIB reduced;
    reduced.LoadFromFile(TempPath());
    EXPECT_EQ(reduced.GetBitCount(), 8);
    EXPECT_EQ(reduced.GetWidth(), 74);
    Form->more256->SetChecked(false);
}

// One monitor: the design's change with the picture fitted to the monitor; the desktop's
// position is the user's.
TEST_F(MonitorWallpaper, OneMonitorFitsThePictureAndLeavesThePositionAlone) {
    List({Pictures->Big});
    System.MonitorList = {{0, 0, 40, 30}};
    Form->FitContain->SetChecked(true);
    Form->SetWall(nullptr);
    ExpectComposition(TempPath(), 40, 30, {{{0, 0, 40, 30}, Pictures->Big}}, lv::TFitMode::Contain);
    EXPECT_EQ(Desktop("WallpaperStyle"), "(missing)");
    EXPECT_EQ(Form->MonitorWalls(), std::vector<std::string>{Pictures->Big});
}

// Random picks never put one picture on two monitors while others remain; with one picture
// only, both show it.
TEST_F(MonitorWallpaper, RandomPicksDifferWhileCandidatesRemain) {
    Form->RRandom->SetChecked(true);
    System.MonitorList = {{0, 0, 16, 8}, {16, 0, 16, 8}, {32, 0, 16, 8}};
    List({Pictures->Bmp24, Pictures->Bmp8, Pictures->Bmp4});
    for (int i = 0; i < 50; ++i) {
        Form->SetWall(nullptr);
        std::vector<std::string> w = Form->MonitorWalls();
        std::sort(w.begin(), w.end());
        ASSERT_EQ(std::unique(w.begin(), w.end()), w.end()) << i;
    }
    List({Pictures->Bmp24});
    Form->SetWall(nullptr);
    EXPECT_EQ(Form->MonitorWalls(), std::vector<std::string>(3, Pictures->Bmp24));
}

// "画面の向きに合う画像を選ぶ": an upright monitor takes upright pictures and a wide one wide or
// square ones, judged from their headers; with none of its shape to be had, a monitor takes
// what its last try gave, as without the box.
TEST_F(MonitorWallpaper, WithMatchOrientationEachMonitorTakesPicturesOfItsShape) {
    Form->RRandom->SetChecked(true);
    Form->MatchOrientation->SetChecked(true);
    ASSERT_TRUE(Form->BehaviourSettings().MatchOrientation);
    // Left a wide monitor, right an upright one.
    System.MonitorList = {{0, 0, 32, 24}, {32, 0, 24, 32}};
    std::vector<std::string> wide, tall;
    for (int i = 0; i < 3; ++i) {
        wide.push_back(
            Pictures->Put("wide" + std::to_string(i) + ".bmp", MakeBmp24(24, 16, Stripes)));
        tall.push_back(
            Pictures->Put("tall" + std::to_string(i) + ".bmp", MakeBmp24(16, 24, Stripes)));
    }
    const auto in = [](const std::vector<std::string>& L, const std::string& N) {
        return std::find(L.begin(), L.end(), N) != L.end();
    };
    // A square picture suits both.
    const std::string square = Pictures->Put("square.bmp", MakeBmp24(16, 16, Stripes));
    std::vector<std::string> all = wide;
    all.insert(all.end(), tall.begin(), tall.end());
    all.push_back(square);
    wide.push_back(square);
    tall.push_back(square);
    List(all);
    for (int i = 0; i < 30; ++i) {
        Form->SetWall(nullptr);
        const std::vector<std::string> w = Form->MonitorWalls();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_TRUE(in(wide, w[0])) << i << " " << w[0];
        EXPECT_TRUE(in(tall, w[1])) << i << " " << w[1];
    }
    // Wide pictures only: the upright monitor still gets one.
    List(wide);
    Form->SetWall(nullptr);
    ASSERT_EQ(Form->MonitorWalls().size(), 2u);
    EXPECT_TRUE(in(wide, Form->MonitorWalls()[1]));
    EXPECT_TRUE(Errors.empty());
    Form->MatchOrientation->SetChecked(false);
}

// A picture that fails on a monitor is skipped for the next candidate; without skipping the
// change raises and the file stays; a virtual screen too large changes nothing.
TEST_F(MonitorWallpaper, UnreadablePicturesAndTooLargeScreens) {
    System.MonitorList = {{0, 0, 20, 10}, {20, 0, 20, 10}};
    List({Pictures->Bmp24, Pictures->Junk, Pictures->Bmp8});
    Form->SkipUnreadable->SetChecked(true);
    Form->SetWall(nullptr);
    EXPECT_EQ(Form->MonitorWalls(), (std::vector<std::string>{Pictures->Bmp24, Pictures->Bmp8}));
    ASSERT_EQ(Form->SkipLog().Entries().size(), 1u);
    EXPECT_EQ(Form->SkipLog().Entries()[0].first, Pictures->Junk);
    ExpectComposition(TempPath(), 40, 10,
                      {{{0, 0, 20, 10}, Pictures->Bmp24}, {{20, 0, 20, 10}, Pictures->Bmp8}});
    Form->ClearSkippedClick(nullptr);

    Form->SkipUnreadable->SetChecked(false);
    const auto before = testfolder::ReadBytes(TempPath());
    SetLastWall(Pictures->Bmp24);
    Set.clear();
    EXPECT_THROW(Form->SetWall(nullptr), Exception);
    EXPECT_EQ(testfolder::ReadBytes(TempPath()), before);
    EXPECT_TRUE(Set.empty());

    System.MonitorList = {{0, 0, 20000, 10}, {20000, 0, 20000, 10}};
    SetLastWall("*unknown*");
    try {
        Form->SetWall(nullptr);
        ADD_FAILURE() << "composed";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("40000 x 10"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(LastWall(), "*unknown*");
    EXPECT_EQ(testfolder::ReadBytes(TempPath()), before);
    EXPECT_TRUE(Set.empty());
}

// Where the desktop cannot span, it tiles the picture from the primary monitor's corner: the
// file starts there. Turning the setting off gives the user's position back.
TEST_F(MonitorWallpaper, TiledForASystemWithoutSpanAndTheUsersPositionBack) {
    System.Registry->SetValue("Control Panel\\Desktop", "WallpaperStyle", sys::regSz,
                              std::string("10") + '\0');
    System.Registry->SetValue("Control Panel\\Desktop", "TileWallpaper", sys::regSz,
                              std::string("0") + '\0');
    System.Spans = false;
    System.MonitorList = {{0, 0, 20, 10}, {-16, 4, 16, 8}};
    List({Pictures->Bmp24, Pictures->Bmp8});
    Form->SetWall(nullptr);
    EXPECT_EQ(Desktop("WallpaperStyle"), "0");
    EXPECT_EQ(Desktop("TileWallpaper"), "1");
    // Composed: the left monitor at (0, 4), the primary at (16, 0); the tile begins at the
    // primary's corner and goes round.
    const composefixture::TPicture composed = composefixture::Composition(
        36, 12, {{{0, 4, 16, 8}, Pictures->Bmp24}, {{16, 0, 20, 10}, Pictures->Bmp8}},
        lv::TFitMode::Stretch);
    composefixture::TPicture tiled = composed;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 36; ++x)
            for (int c = 0; c < 3; ++c)
                tiled.Bgr[static_cast<size_t>((y * 36 + x) * 3 + c)] =
                    composed.Bgr[static_cast<size_t>((y * 36 + (x + 16) % 36) * 3 + c)];
    EXPECT_EQ(composefixture::Differences(TempPath(), tiled), 0);

    SendMessageW(Form->PerMonitor->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(Form->PerMonitor->GetChecked());
    EXPECT_EQ(Desktop("WallpaperStyle"), "10");
    EXPECT_EQ(Desktop("TileWallpaper"), "0");
    EXPECT_TRUE(Form->MonitorWalls().empty());
    // Off: the design's change, the position untouched.
    Form->SetWall(nullptr);
    EXPECT_EQ(Desktop("WallpaperStyle"), "10");
}

// The screens change: the same pictures composed again for the new layout at the loop's next
// idle turn, a new monitor with a picture of its own.
TEST_F(MonitorWallpaper, DisplayChangeRecomposesTheSamePictures) {
    System.MonitorList = {{0, 0, 20, 10}, {20, 0, 20, 10}};
    List({Pictures->Bmp24, Pictures->Bmp8, Pictures->Bmp4, Pictures->Bmp1});
    Form->SetWall(nullptr);
    ASSERT_EQ(Form->MonitorWalls(), (std::vector<std::string>{Pictures->Bmp24, Pictures->Bmp8}));

    // Turned upright and moved below, and a third one to the right.
    System.MonitorList = {{0, 0, 20, 10}, {0, 10, 10, 20}, {20, 0, 12, 12}};
    Set.clear();
    SendMessageW(Form->Handle(), WM_DISPLAYCHANGE, 24, MAKELPARAM(32, 30));
    EXPECT_TRUE(Set.empty()); // not inside the message's handler
    Application->Idle();
    ASSERT_EQ(Set, std::vector<std::string>{TempPath()});
    EXPECT_EQ(Form->MonitorWalls(),
              (std::vector<std::string>{Pictures->Bmp24, Pictures->Bmp8, Pictures->Bmp4}));
    EXPECT_EQ(LastWall(), Pictures->Bmp4);
    ExpectComposition(TempPath(), 32, 30,
                      {{{0, 0, 20, 10}, Pictures->Bmp24},
                       {{0, 10, 10, 20}, Pictures->Bmp8},
                       {{20, 0, 12, 12}, Pictures->Bmp4}});

    // The same layout again (the colour depth changed, say): nothing to compose.
    Set.clear();
    SendMessageW(Form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(32, 30));
    Application->Idle();
    EXPECT_TRUE(Set.empty());

    // Off, the message changes nothing.
    Form->PerMonitor->SetChecked(false);
    Set.clear();
    SendMessageW(Form->Handle(), WM_DISPLAYCHANGE, 24, MAKELPARAM(32, 30));
    Application->Idle();
    EXPECT_TRUE(Set.empty());
}

// The screens change while a kept picture is gone (skipping off): one error box, from the loop's
// idle work. The changes of the screens that its modal loop dispatches, and every later one for
// the same screens, compose nothing.
TEST_F(MonitorWallpaper, AFailedRecompositionIsReportedOnceAndNeverInsideItsBox) {
    System.MonitorList = {{0, 0, 20, 10}, {20, 0, 20, 10}};
    const auto bytes = testfolder::ReadBytes(Pictures->Bmp24);
    const std::string kept = Pictures->Put("kept.bmp", Bytes(bytes.begin(), bytes.end()));
    List({kept, Pictures->Bmp8});
    Form->SetWall(nullptr);
    ASSERT_EQ(Form->MonitorWalls(), (std::vector<std::string>{kept, Pictures->Bmp8}));
    std::remove(kept.c_str());

    System.MonitorList = {{0, 0, 20, 10}, {0, 10, 20, 10}};
    Set.clear();
    int boxes = 0, open = 0, deepest = 0;
    Application->ErrorBoxHook = [&](const std::string&) {
        ++boxes;
        deepest = std::max(deepest, ++open);
        // What the box's own loop would dispatch while it is open (bounded, should it nest).
        if (open < 3)
            for (int i = 0; i < 5; ++i)
                SendMessageW(Form->Handle(), WM_DISPLAYCHANGE, 24, MAKELPARAM(20, 20));
        --open;
    };
    for (int i = 0; i < 20; ++i) {
        SendMessageW(Form->Handle(), WM_DISPLAYCHANGE, 24, MAKELPARAM(20, 20));
        Application->Idle();
    }
    Application->ErrorBoxHook = [](const std::string& m) { Errors.push_back(m); };
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(Set.empty());
}

} // namespace
