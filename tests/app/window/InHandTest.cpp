// The picture in hand: the tray menu's items after "今すぐ張り替え" and the same commands from a
// second start, on the real window; the shell's calls through the window's services.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

#include "WindowTestSupport.h"
#include "app/Instance.h"
#include "app/Main.h"
#include "toolkit/Text.h"

namespace {

class InHand : public ::testing::Test {
protected:
    void SetUp() override {
        wt::StartClean();
        for (const char* n : {"hand-a.bmp", "hand-b.bmp", "hand-c.bmp"})
            Pictures.push_back(wt::MakeFile(n, wt::TinyBitmap()));
        Form = new TLVMAIN(Application, System);
        for (const std::string& p : Pictures) Form->ListBox->Items().Add(p);
        Form->RDOWN->SetChecked(true); // a, b, c in turn
        wt::Pump(50);
    }
    void TearDown() override {
        delete Form;
        wt::DeleteKey(wt::StoreKey);
    }
    // A choice in the tray's menu, as the menu hands it to its item.
    void Choose(TMenuItem* Item) {
        // The ASSERT leaves only this helper, so a test goes on after a command the menu didn't
        // take.
        ASSERT_TRUE(Form->PopupMenu->DispatchCommand(Item->Command())) << Item->Name;
        wt::Pump(50);
    }
    bool Grey(TMenuItem* Item) {
        // Asks the real menu by command id, so it tests what the user would see and not a flag
        // kept by the item.
        return GetMenuState(Form->PopupMenu->Handle(), Item->Command(), MF_BYCOMMAND) & MF_GRAYED;
    }
    std::string Tip() { return Form->TaskTray->GetIconData().szTip; }

    wt::TShellRecorder System;
    TLVMAIN* Form = nullptr;
    std::vector<std::string> Pictures;
};

TEST_F(InHand, TheMenuHasTheItemsAfterTheChangeAndGreysThemWithoutAPicture) {
    HMENU m = Form->PopupMenu->Handle();
    const char* captions[] = {"今すぐ張り替え", "前の壁紙に戻す",         "この画像を開く",
                              "フォルダを開く", "この画像を今後使わない", "設定メニュー",
                              "動作一時停止"};
    // Then a separator and "終了".
    ASSERT_EQ(GetMenuItemCount(m), 9);
    for (int i = 0; i < 7; ++i) {
        wchar_t buf[64] = {};
        GetMenuStringW(m, i, buf, 64, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(buf), Utf8ToWide(captions[i])) << i;
    }
    for (TMenuItem* item :
         {Form->PreviousWall, Form->OpenPicture, Form->OpenFolder, Form->ExcludePicture})
        EXPECT_TRUE(Grey(item)) << item->Name;
    EXPECT_FALSE(Grey(Form->NextWall));
    EXPECT_EQ(Tip(), "Lorvandel");
    Choose(Form->NextWall);
    EXPECT_EQ(Tip(), "Lorvandel\nhand-a.bmp");
    EXPECT_EQ(Form->TaskTray->GetWideTip(), "Lorvandel\nhand-a.bmp");
    EXPECT_TRUE(Grey(Form->PreviousWall)); // nothing before the first
    for (TMenuItem* item : {Form->OpenPicture, Form->OpenFolder, Form->ExcludePicture})
        EXPECT_FALSE(Grey(item)) << item->Name;
}

TEST_F(InHand, PreviousTwiceThenNextPicksAnew) {
    for (int i = 0; i < 3; ++i) Choose(Form->NextWall);
    // The whole log is compared, so a change too many or a picture out of turn stops the test
    // here, before the steps back build on it.
    ASSERT_EQ(System.Walls, Pictures);
    Choose(Form->PreviousWall);
    Choose(Form->PreviousWall);
    EXPECT_EQ(System.Walls, (std::vector<std::string>{Pictures[0], Pictures[1], Pictures[2],
                                                      Pictures[1], Pictures[0]}));
    EXPECT_TRUE(Grey(Form->PreviousWall));
    EXPECT_EQ(Tip(), "Lorvandel\nhand-a.bmp");
    Choose(Form->NextWall); // the descending mode goes on from the picture in hand
    // Going back drops the later pictures: a, b, c becomes a after two steps. The next change
    // therefore makes a, b, and the step after it leaves a alone, which is what the restart below
    // finds.
    EXPECT_EQ(System.Walls.back(), Pictures[1]);
    Choose(Form->PreviousWall);
    EXPECT_EQ(System.Walls.back(), Pictures[0]);

    // The list outlives the run.
    Form->Close();
    delete Form;
    Form = new TLVMAIN(Application, System);
    // No change has been made in this window yet, so the picture in hand can only come from the
    // stored list.
    EXPECT_FALSE(Grey(Form->OpenPicture));
    EXPECT_TRUE(Grey(Form->PreviousWall)); // a is the oldest left
    EXPECT_EQ(Form->Recent().Items(), std::vector<std::string>{Pictures[0]});
    EXPECT_TRUE(wt::Errors().empty());
}

TEST_F(InHand, OpenAndFolderGoToTheShell) {
    Choose(Form->NextWall);
    Choose(Form->OpenPicture);
    Choose(Form->OpenFolder);
    EXPECT_EQ(System.Opened, std::vector<std::string>{Pictures[0]});
    EXPECT_EQ(System.Shown, std::vector<std::string>{Pictures[0]});
}

TEST_F(InHand, AnExcludedPictureIsNeverChosenAgainUntilTakenOffTheList) {
    Choose(Form->NextWall);
    Choose(Form->NextWall);
    Choose(Form->ExcludePicture); // b, and the next change at once
    EXPECT_EQ(Form->Excluded(), std::vector<std::string>{Pictures[1]});
    ASSERT_EQ(Form->ExcludedList->Items().Count(), 1);
    EXPECT_EQ(Form->ExcludedList->Items()[0], Pictures[1]);
    // With b in hand and excluded, the descending mode goes on to c.
    EXPECT_EQ(System.Walls.back(), Pictures[2]);
    // Stored at once, not only at close.
    EXPECT_EQ(wt::GetValue("Extended", "ExcludedCount"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "Excluded0"), Pictures[1]);
    for (int i = 0; i < 4; ++i) Choose(Form->NextWall);
    // The single b is the change made before it was excluded; the four changes since passed over
    // it.
    EXPECT_EQ(std::count(System.Walls.begin(), System.Walls.end(), Pictures[1]), 1);
    // Kept through a restart; an entry whose file is gone does no harm.
    Form->Close();
    delete Form;
    // Written while no window exists, since the list is read when the window is made. The close
    // left one entry, Excluded0; this adds a second by hand.
    wt::SetValue("Extended", "ExcludedCount", "2");
    wt::SetValue("Extended", "Excluded1", "C:\\no\\such\\picture.bmp");
    Form = new TLVMAIN(Application, System);
    // Excluding leaves the picture in the main list: all three are still there, and b is only
    // passed over.
    EXPECT_EQ(Form->ListBox->Items().Count(), 3);
    EXPECT_EQ(Form->ExcludedList->Items().Count(), 2);
    Choose(Form->NextWall);
    EXPECT_TRUE(wt::Errors().empty());
    // Taken off the list, it comes back.
    Form->ExcludedList->SetItemIndex(0);
    // The button takes off the selected row, here b. The entry left moves up from Excluded1 to
    // Excluded0, and the count is stored again at once.
    SendMessageW(Form->RemoveExcluded->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Form->Excluded(), std::vector<std::string>{"C:\\no\\such\\picture.bmp"});
    EXPECT_EQ(wt::GetValue("Extended", "ExcludedCount"), "1");
    EXPECT_EQ(wt::GetValue("Extended", "Excluded0"), "C:\\no\\such\\picture.bmp");
    Choose(Form->NextWall);
    Choose(Form->NextWall);
    Choose(Form->NextWall);
    // Three changes go once round the three pictures wherever the turn stands, so b comes up
    // again: once from before the exclusion and at least once now.
    EXPECT_GE(std::count(System.Walls.begin(), System.Walls.end(), Pictures[1]), 2);
}

#ifdef LORVANDEL_EXE
// The same through the program started a second time.
TEST_F(InHand, ASecondStartHandsOverThePictureCommands) {
    // This process holds the lock as the first instance, so each program started below finds
    // itself second and passes its command to this window. The calls showing up in System prove
    // that they arrived here.
    lv::TInstanceLock lock;
    ASSERT_TRUE(lock.First());
    auto run = [](const std::string& Args) { return wt::RunProgram(LORVANDEL_EXE, Args); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run("/next"), 0u);
    EXPECT_EQ(run("/previous"), 0u);
    EXPECT_EQ(run("/previous"), 0u);
    EXPECT_EQ(run("/next"), 0u);
    // The last /next picks b after the two steps back to a, so b is the picture in hand for /open,
    // /folder and /exclude.
    EXPECT_EQ(System.Walls, (std::vector<std::string>{Pictures[0], Pictures[1], Pictures[2],
                                                      Pictures[1], Pictures[0], Pictures[1]}));
    EXPECT_EQ(run("/open"), 0u);
    EXPECT_EQ(run("/folder"), 0u);
    EXPECT_EQ(System.Opened, std::vector<std::string>{Pictures[1]});
    EXPECT_EQ(System.Shown, std::vector<std::string>{Pictures[1]});
    EXPECT_EQ(run("/exclude"), 0u);
    EXPECT_EQ(Form->Excluded(), std::vector<std::string>{Pictures[1]});
    EXPECT_EQ(System.Walls.back(), Pictures[2]);
    EXPECT_TRUE(wt::Errors().empty());
}
#endif

} // namespace
