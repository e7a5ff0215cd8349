// The window's layout at other DPIs than 96: scaled from the layout table, on the real windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

#include "WindowTestSupport.h"
#include "app/Countdown.h"
#include "app/Dpi.h"
#include "app/Main.h"
#include "app/MainLayout.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Text.h"

namespace {

using lv::ScaleToDpi;

bool IsPage(const TLayoutRow& Row) {
    return Row.Page && std::string(Row.Page) == "PageControl";
}

class DpiLayout : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        Form = new TLVMAIN(Application);
        Form->HandleNeeded();
    }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
        EXPECT_TRUE(wt::Errors().empty());
    }

    HWND H(const char* Name) {
        auto* c = dynamic_cast<TWinControl*>(Form->FindComponent(Name));
        return c ? c->Handle() : nullptr;
    }
    static int FontHeight(HWND W) {
        LOGFONTW lf{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(W, WM_GETFONT, 0, 0)), sizeof lf, &lf);
        return lf.lfHeight;
    }
    static SIZE ClientSize(HWND W) {
        RECT r;
        GetClientRect(W, &r);
        return {r.right, r.bottom};
    }
    void DpiChanged(int Dpi, int Left, int Top) {
        RECT w;
        GetWindowRect(Form->Handle(), &w);
        // As the system suggests: the window's size scaled to the new DPI, at the new place.
        RECT suggested{Left, Top, Left + MulDiv(w.right - w.left, Dpi, Form->GetDpi()),
                       Top + MulDiv(w.bottom - w.top, Dpi, Form->GetDpi())};
        SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi),
                     reinterpret_cast<LPARAM>(&suggested));
    }

    // Every row where the layout table puts it at Dpi; labels take their text's size, so only
    // their place is the table's.
    void ExpectLayoutAt(int Dpi) {
        const SIZE client = ClientSize(Form->Handle());
        EXPECT_EQ(client.cx, ScaleToDpi(569, Dpi));
        EXPECT_EQ(client.cy, ScaleToDpi(344, Dpi));
        EXPECT_EQ(Form->GetFont().Height, ScaleToDpi(-12, Dpi));
        for (const TLayoutRow& row : MainLayout()) {
            SCOPED_TRACE(std::string(row.Name) + " at " + std::to_string(Dpi));
            if (IsPage(row)) continue;
            HWND w = H(row.Name);
            ASSERT_NE(w, nullptr);
            RECT r;
            GetWindowRect(w, &r);
            MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_EQ(r.left, ScaleToDpi(row.Bounds.Left, Dpi));
            EXPECT_EQ(r.top, ScaleToDpi(row.Bounds.Top, Dpi));
            if (!dynamic_cast<TLabel*>(Form->FindComponent(row.Name))) {
                EXPECT_EQ(r.right - r.left, ScaleToDpi(row.Bounds.Width, Dpi));
                // A drop-down list takes the height its font gives it.
                if (!dynamic_cast<TComboBox*>(Form->FindComponent(row.Name))) {
                    EXPECT_EQ(r.bottom - r.top, ScaleToDpi(row.Bounds.Height, Dpi));
                }
            }
            // The control's font, and the real window's where the window keeps one.
            const int font =
                ScaleToDpi(row.Settings.FontHeight ? row.Settings.FontHeight : -12, Dpi);
            EXPECT_EQ(dynamic_cast<TControl*>(Form->FindComponent(row.Name))->GetFont().Height,
                      font);
            if (SendMessageW(w, WM_GETFONT, 0, 0)) {
                EXPECT_EQ(FontHeight(w), font);
            }
            if (row.Settings.ItemHeight) {
                EXPECT_EQ(SendMessageW(w, LB_GETITEMHEIGHT, 0, 0),
                          ScaleToDpi(row.Settings.ItemHeight, Dpi));
            }
        }
    }

    // Every control inside its parent, and every caption inside its control, at the window's
    // DPI in its font.
    void ExpectCaptionsFit() {
        const int dpi = Form->GetDpi();
        for (const TLayoutRow& row : MainLayout()) {
            SCOPED_TRACE(row.Name);
            if (IsPage(row) || row.Settings.Hidden) continue;
            HWND w = H(row.Name);
            RECT r, parent;
            GetWindowRect(w, &r);
            MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
            GetClientRect(GetParent(w), &parent);
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, parent.right);
            EXPECT_LE(r.bottom, parent.bottom);
            if (!*row.Caption) continue;

            const SIZE text = wt::TextExtent(w);
            const SIZE room = ClientSize(w);
            TComponent* c = Form->FindComponent(row.Name);
            // Check boxes and radio buttons give the box and a gap before the text.
            int box = 0;
            if (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c))
                box = GetSystemMetrics(SM_CXMENUCHECK) + ScaleToDpi(4, dpi);
            // A framed caption is drawn inside the frame's sides.
            if (dynamic_cast<TGroupBox*>(c) || dynamic_cast<TRadioGroup*>(c))
                box = ScaleToDpi(8, dpi) * 2;
            // A button's text goes inside its raised edge.
            if (dynamic_cast<TButton*>(c)) box = GetSystemMetrics(SM_CXEDGE) * 2;
            EXPECT_GT(text.cx, 0);
            EXPECT_LE(text.cx + box, room.cx) << "text " << text.cx << " + " << box;
            EXPECT_LE(text.cy, room.cy);
        }
    }

    TLVMAIN* Form = nullptr;
};

// Moving to monitors of other DPIs: every place, size, font and item height follows, the window
// takes the system's suggested place, and back at 96 the layout is exactly the design's again.
TEST_F(DpiLayout, AMonitorChangeScalesEveryRowFromTheTable) {
    EXPECT_EQ(Form->GetDpi(), lv::WindowDpi(Form->Handle()));
    for (int dpi : {144, 120, 192, 96}) {
        DpiChanged(dpi, 40, 30);
        EXPECT_EQ(Form->GetDpi(), dpi);
        RECT w;
        GetWindowRect(Form->Handle(), &w);
        EXPECT_EQ(w.left, 40);
        EXPECT_EQ(w.top, 30);
        EXPECT_EQ(Form->GetLeft(), 40);
        ExpectLayoutAt(dpi);
    }
    // The about page's title fonts keep their weight and colour.
    EXPECT_TRUE(Form->Label7->GetFont().Bold);
    EXPECT_EQ(Form->Label7->GetFont().Color, clBlack);
    // Labels sized to their text grow and shrink with the font.
    DpiChanged(192, 0, 0);
    const int wide = Form->Label3->GetWidth();
    DpiChanged(96, 0, 0);
    EXPECT_LT(Form->Label3->GetWidth() * 3, wide * 2);
}

// The forced-size fields show their whole number, however it came there (the up-down's
// arrows and buttons, or typing): the text fits the field's formatting rectangle, at the
// system's DPI (144 in "window_dpi144") and at each DPI the window is walked through, with
// every control where the layout puts it.
TEST_F(DpiLayout, TheSizeFieldsShowTheirWholeNumber) {
    // Monitors' sizes, then the up-down's largest positions: their five digits alone are wider
    // than the field at 96 DPI in this font, and fit it at the larger DPIs once the thousands
    // separator goes.
    const std::vector<int> monitors = {1280, 1024, 1920, 1080, 2560, 1440, 3840, 2160, 7680, 4320};
    std::vector<int> all = monitors;
    all.insert(all.end(), {10240, 32767});
    const auto expectWhole = [&](int Dpi) {
        const std::vector<int>& sizes = Dpi > 96 ? all : monitors;
        for (TNumEdit* field : {Form->FWidth, Form->FHeight}) {
            TUpDown* upDown = field == Form->FWidth ? Form->UpDown2 : Form->UpDown3;
            upDown->SetMax(32767);
            const HWND w = field->Handle();
            for (int v : sizes) {
                for (bool typed : {false, true}) {
                    SCOPED_TRACE(field->Name + " " + std::to_string(v) + (typed ? " typed" : "") +
                                 " at " + std::to_string(Dpi));
                    if (typed)
                        field->SetValue(v);
                    else
                        upDown->SetPosition(v);
                    RECT format{};
                    SendMessageW(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
                    const SIZE text = wt::TextExtent(w);
                    EXPECT_GT(text.cx, 0);
                    EXPECT_LE(text.cx, format.right - format.left)
                        << "\"" << field->GetText() << "\" is " << text.cx;
                    EXPECT_LE(text.cy, format.bottom - format.top);
                    // The text shown is the number, all its digits.
                    std::string digits;
                    for (char c : field->GetText())
                        if (c >= '0' && c <= '9') digits += c;
                    EXPECT_EQ(digits, std::to_string(v));
                    EXPECT_EQ(upDown->GetPosition(), v);
                }
            }
        }
    };
    expectWhole(Form->GetDpi());
    if (Form->GetDpi() != 96) return;
    for (int dpi : {144, 120, 192, 96}) {
        DpiChanged(dpi, 0, 0);
        ExpectLayoutAt(dpi);
        expectWhole(dpi);
    }
}

// The window made at the system's DPI of 144 (the test "window_dpi144" runs this in a wine
// prefix of its own whose LogPixels is 144): the layout at 1.5 times the table, every control
// within its parent and every caption within its control.
TEST_F(DpiLayout, MadeAtASystemDpiOf144NothingIsClipped) {
    const char* expect = std::getenv("LORVANDEL_EXPECT_DPI");
    if (lv::SystemDpi() != 144) {
        ASSERT_EQ(expect, nullptr) << "the system's DPI is " << lv::SystemDpi();
        GTEST_SKIP() << "the system's DPI is not 144";
    }
    EXPECT_EQ(Form->GetDpi(), 144);
    ExpectLayoutAt(144);

    ExpectCaptionsFit();

    // With LORVANDEL_SCREENSHOT_DIR set (a Windows path), each page as rendered, for the
    // documentation.
    const char* dir = std::getenv("LORVANDEL_SCREENSHOT_DIR");
    if (!dir) return;
    Form->Label4->SetCaption("9分59秒");
    for (int page = 0; page < Form->PageControl->PageCount(); ++page) {
        Form->PageControl->SetActivePage(Form->PageControl->Pages(page));
        Form->Show();
        wt::Pump(1500);
        wt::SaveWindowShot(Form->Handle(),
                           std::string(dir) + "\\dpi144-page" + std::to_string(page + 1) + ".bmp");
    }
}

// Every caption fits its control in both languages, each in its own font, at the system's DPI
// (96 here, 144 in the prefix of window_dpi144).
TEST_F(DpiLayout, EveryCaptionFitsInEitherLanguage) {
    for (lv::TLanguage language : {lv::TLanguage::English, lv::TLanguage::Japanese}) {
        SCOPED_TRACE(language == lv::TLanguage::English ? "English" : "Japanese");
        Form->ApplyLanguage(language);
        EXPECT_EQ(Form->GetFont().Name, Form->LanguageFont().Name);
        ExpectCaptionsFit();
    }
    // With LORVANDEL_SCREENSHOT_DIR set (a Windows path), the English pages as rendered.
    const char* dir = std::getenv("LORVANDEL_SCREENSHOT_DIR");
    if (!dir) return;
    Form->ApplyLanguage(lv::TLanguage::English);
    Form->Label4->SetCaption(lv::CountdownText(599));
    const std::string prefix = Form->GetDpi() == 96 ? "\\en-page" : "\\dpi144-en-page";
    for (int page = 0; page < Form->PageControl->PageCount(); ++page) {
        Form->PageControl->SetActivePage(Form->PageControl->Pages(page));
        Form->Show();
        wt::Pump(1500);
        wt::SaveWindowShot(Form->Handle(),
                           std::string(dir) + prefix + std::to_string(page + 1) + ".bmp");
    }
    Form->ApplyLanguage(lv::TLanguage::Japanese);
}

} // namespace
