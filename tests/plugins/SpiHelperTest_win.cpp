// The 64-bit host's 32-bit plug-ins, served by the 32-bit helper of the win32 build: they load
// as records of their own, decode pixel for pixel, and a crash, a hang or a lie costs only the
// picture it happened on.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "TestFolder.h"
#include "plugins/SusiePlugIn.h"
#include "sys/Text.h"
#include "toolkit/Handles_win.h"
#include "toolkit/SysUtils.h"

using testfolder::TTempDir;
using Bytes = std::vector<unsigned char>;

namespace {

const std::string Win32Build = LV_WIN32_BUILD;
const std::string Helper = Win32Build + "\\plugins\\LorvandelSpi32.exe";
const std::string PlugIns32 = Win32Build + "\\tests\\plugins\\";

Bytes ReadFile(const std::string& Path) {
    return testfolder::ReadBytes(Path);
}

// A 3 x 2 picture of the test plug-ins: red, green, blue over white, black, #123456.
Bytes Lvpx(const char* Magic = "LVPX") {
    Bytes b = {0, 0, 0, 0,   3,   0,   2,   0, 255, 0, 0,    0,    255,
               0, 0, 0, 255, 255, 255, 255, 0, 0,   0, 0x12, 0x34, 0x56};
    std::memcpy(b.data(), Magic, 4);
    return b;
}

struct TCapture : TPictureTarget {
    int Width = 0, Height = 0;
    Bytes Bits;
    void Assign(const TDecodedPicture& P) override {
        Width = P.Width;
        Height = P.Height;
        const auto* b = static_cast<const unsigned char*>(P.Bits);
        Bits.assign(b, b + P.BitsSize);
    }
    std::uint32_t Pixel(int X, int Y) const {
        const int stride = (Width * 3 + 3) / 4 * 4;
        const unsigned char* p = &Bits[static_cast<size_t>((Height - 1 - Y) * stride + X * 3)];
        return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    }
};

// Helpers of ours that are running now.
int RunningHelpers() {
    const tk::THandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL ok = Process32FirstW(snap.Get(), &e); ok; ok = Process32NextW(snap.Get(), &e))
        if (e.th32ParentProcessID == GetCurrentProcessId() &&
            _wcsicmp(e.szExeFile, L"LorvandelSpi32.exe") == 0)
            ++n;
    return n;
}

// Waits (without a time limit that could fail the test) until no helper of ours runs.
bool HelpersGone() {
    for (int i = 0; i < 200; ++i) {
        if (RunningHelpers() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class SpiHelper : public testing::Test {
protected:
    void SetUp() override {
        // The win32 build is made before these tests run; without it they fail.
        ASSERT_FALSE(ReadFile(Helper).empty()) << "no helper: build the win32 preset first";
        ASSERT_FALSE(ReadFile(PlugIns32 + "lvdecode.spi").empty());
        // A machine that runs no 32-bit code at all cannot serve 32-bit plug-ins.
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring line = L"\"" + sys::FileNameToWide(Helper) + L"\"";
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                            nullptr, nullptr, &si, &pi))
            GTEST_SKIP() << "This machine runs no 32-bit programs: 32-bit plug-ins not tested.";
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // The 32-bit variants, in this order, from one folder.
    int Load(std::initializer_list<const char*> Variants, unsigned TimeoutMs = 10000,
             std::string HelperPath = Helper) {
        Host = std::make_unique<TSusiePlugIn>(nullptr, TPlugInHostSettings{HelperPath, TimeoutMs});
        int n = 0;
        for (const char* v : Variants) {
            auto& dir = Dirs.emplace_back(std::make_unique<TTempDir>());
            dir->Write(std::string("lv") + v + ".spi", ReadFile(PlugIns32 + "lv" + v + ".spi"));
            n += Host->LoadPlugIns(dir->Mask());
        }
        return n;
    }
    std::int32_t Decode(const Bytes& B, TPictureTarget* T) {
        return Host->LoadFromMemory(B.data(), static_cast<int>(B.size()), T);
    }

    std::vector<std::unique_ptr<TTempDir>> Dirs;
    std::unique_ptr<TSusiePlugIn> Host;
};

TEST_F(SpiHelper, ServesA32BitPlugInAsOneMoreRecord) {
    ASSERT_EQ(Load({"three", "decode"}), 2);
    const TPlug* p = Host->GetPlugIn(1);
    EXPECT_EQ(p->Bits, 32);
    EXPECT_EQ(p->PlugInName, "Lorvandel test plug-in");
    EXPECT_EQ(p->Extension, "*.LVP");
    EXPECT_EQ(Host->GetPlugIn(0)->Extensions.Count(), 3);
    EXPECT_EQ(Host->Filter(), "AllType   [*.*]|*.*|Type C   [*.CCC]|*.CCC|"
                              "Lorvandel test picture   [*.LVP]|*.LVP|");
    ASSERT_EQ(Host->Found().size(), 2u);
    EXPECT_EQ(Host->Found()[1].Bits, 32);
    EXPECT_TRUE(Host->Found()[1].Loaded());

    TCapture c;
    ASSERT_EQ(Decode(Lvpx(), &c), SpiTrue);
    ASSERT_EQ(c.Width, 3);
    ASSERT_EQ(c.Height, 2);
    const std::uint32_t want[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.Pixel(i % 3, i / 3), want[i]) << i;
    // A picture none of them claims.
    EXPECT_EQ(Decode(Lvpx("LVZZ"), &c), SpiFalse);
    EXPECT_EQ(RunningHelpers(), 1);
    Host.reset();
    EXPECT_TRUE(HelpersGone());
}

TEST_F(SpiHelper, ACrashOrAHangCostsOnlyThatPicture) {
    struct {
        const char* variant;
        const char* magic;
        const char* says;
    } cases[] = {{"crash", "LVCR", "stopped working"}, {"hang", "LVHG", "did not answer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        ASSERT_EQ(Load({c.variant, "decode"}, 300), 2);
        TCapture got;
        try {
            Decode(Lvpx(c.magic), &got);
            ADD_FAILURE() << "no error";
        } catch (const EPlugInFailed& e) {
            EXPECT_NE(e.Message().find(std::string("lv") + c.variant + ".spi"), std::string::npos);
            EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
        }
        EXPECT_TRUE(HelpersGone());
        EXPECT_EQ(got.Width, 0);
        // The next picture starts a fresh helper and is decoded.
        ASSERT_EQ(Decode(Lvpx(), &got), SpiTrue);
        EXPECT_EQ(got.Pixel(2, 1), 0x123456u);
    }
}

TEST_F(SpiHelper, TheFailureTextIsTheWindowsOwn) {
    ASSERT_EQ(Load({"crash"}), 1);
    Host->OnFailureText = [](const std::string& Name, TPlugInFailure Why) {
        return Name + (Why == TPlugInFailure::Crashed ? " crashed" : " hung");
    };
    TCapture got;
    EXPECT_THROW(
        {
            try {
                Decode(Lvpx("LVCR"), &got);
            } catch (const EPlugInFailed& e) {
                EXPECT_EQ(e.Message(), "lvcrash.spi crashed");
                throw;
            }
        },
        EPlugInFailed);
}

TEST_F(SpiHelper, AHeaderThatLiesIsThatPlugInsFailure) {
    // 60000 x 60000 over 4 KB of rows: refused before anything is made, and the next asked.
    ASSERT_EQ(Load({"lie", "decode"}), 2);
    TCapture got;
    ASSERT_EQ(Decode(Lvpx(), &got), SpiTrue);
    EXPECT_EQ(got.Width, 3);
    ASSERT_EQ(Load({"lie"}), 1);
    EXPECT_EQ(Decode(Lvpx(), &got), SpiFalse);
}

TEST_F(SpiHelper, WithoutAWorkingHelperThe32BitPlugInsAreListedWithTheReason) {
    const std::string notThere = Win32Build + "\\nowhere\\LorvandelSpi32.exe";
    // The 64-bit test program itself: a helper of the wrong kind.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    struct {
        std::string helper;
        TPlugInReason reason;
    } cases[] = {{notThere, TPlugInReason::NoHelper},
                 {sys::WideToUtf8(self), TPlugInReason::HelperFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper);
        EXPECT_EQ(Load({"decode"}, 10000, c.helper), 0);
        ASSERT_EQ(Host->Found().size(), 1u);
        EXPECT_EQ(Host->Found()[0].Reason, c.reason);
        EXPECT_EQ(Host->Found()[0].Bits, 32);
    }
}

} // namespace
