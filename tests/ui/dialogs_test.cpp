// The message box and the wait dialog over the main window: answers, button places, and a wait
// that ends however the job ends.
#include "pelta/core/control_font.h"
#include "tests/ui/window_fixture.h"

namespace vantrel::ui::testing {
namespace {

class DialogsTest : public WindowTest {
protected:
    // Runs `f` with the open message box once the box's modal loop handles messages.
    void WhenBoxOpen(std::function<void(CUIMessageBox&)> f) {
        ui->Post([this, f] {
            CUIMessageBox* box = window->OpenMessageBox();
            ASSERT_NE(box, nullptr);
            f(*box);
        });
    }
    static Pelta::CRect RectOf(CUIMessageBox& box, unsigned id) {
        Pelta::MControl* c = box.GetControl(id);
        return c ? c->GetRect() : Pelta::CRect{};
    }
};

TEST_F(DialogsTest, TwoButtonBoxAnswersByItsButtons) {
    struct Case {
        int x;
        int answer;
    };
    // Button 33 spans 70 to 170, button 34 210 to 310 (the box is 380 wide).
    for (const Case& c : {Case{120, kAnswerYes}, Case{260, kAnswerNo}}) {
        WhenBoxOpen([this, c](CUIMessageBox& box) {
            EXPECT_EQ(RectOf(box, 33), (Pelta::CRect{70, 160, 170, 190}));
            EXPECT_EQ(RectOf(box, 34), (Pelta::CRect{210, 160, 310, 190}));
            EXPECT_EQ(box.GetWindowRect().Width(), 380);
            EXPECT_EQ(box.GetWindowTextW(), u"MessageBox");
            headless->Click(box.GetSafeHwnd(), c.x, 175);
        });
        EXPECT_EQ(window->ShowMessageText(u"Delete it?", u"Delete", kTwoButtons), c.answer) << "click at " << c.x;
        EXPECT_EQ(window->OpenMessageBox(), nullptr);
    }
}

TEST_F(DialogsTest, OneButtonBoxHasOneWideButtonAndAnErrorNamesFileAndCause) {
    WhenBoxOpen([this](CUIMessageBox& box) {
        // A failure gets the larger box: the kind's line of the language file, then file and cause.
        EXPECT_EQ(RectOf(box, 33), (Pelta::CRect{60, 260, 500, 290}));
        EXPECT_EQ(box.GetControl(34), nullptr);
        auto* text = dynamic_cast<Pelta::MControlFont*>(box.GetControl(32));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetTitle(), texts->GetLanguageText(803) + u"\n\ncannot write /home/u/p.xml: disk full");
        headless->Click(box.GetSafeHwnd(), 280, 275);
    });
    window->ShowError(Status(StatusCode::kFull, "cannot write /home/u/p.xml: disk full"));
    EXPECT_EQ(window->OpenMessageBox(), nullptr);
}

TEST_F(DialogsTest, BoxWithoutButtonsEndsOnlyFromOutsideAsNo) {
    WhenBoxOpen([this](CUIMessageBox& box) {
        EXPECT_EQ(box.GetControl(33), nullptr);
        headless->Click(box.GetSafeHwnd(), 190, 175); // nothing there to take it
        // The connection's sweep of the secondary windows.
        ui->Post([this] { window->CloseSecondaryWindows(); });
    });
    EXPECT_EQ(window->ShowMessageText(u"Working", u"", 7), kAnswerNo);
}

TEST_F(DialogsTest, WaitDialogIsCentredOnTheWindowAndEndsWhenItsJobIs) {
    bool done = false;
    WaitDlg wait([&] { return done; });
    ui->Post([&] {
        const Pelta::CRect r = wait.GetWindowRect(), main = window->GetWindowRect();
        EXPECT_EQ(r.Width(), WaitDlg::kSize);
        EXPECT_EQ(r.Height(), WaitDlg::kSize);
        EXPECT_EQ(r.left, main.left + (main.Width() - WaitDlg::kSize) / 2);
        EXPECT_EQ(r.top, main.top + (main.Height() - WaitDlg::kSize) / 2);
        EXPECT_FALSE(window->IsWindowEnabled()); // modal over the main window
        done = true;
        wait.CheckDone();
    });
    EXPECT_EQ(wait.ShowWait(hwnd), 1);
    EXPECT_TRUE(window->IsWindowEnabled());
}

TEST_F(DialogsTest, WaitEndedBeforeItsWindowExistsStillEnds) {
    // The job was over before the dialog was made: it must not wait for an end that has come.
    WaitDlg wait([] { return true; });
    EXPECT_EQ(wait.ShowWait(hwnd), 1);
    EXPECT_EQ(wait.GetSafeHwnd(), 0u);
}

TEST_F(DialogsTest, QueueAndWaitReturnsOnlyAfterTheWorkerWrote) {
    // The T201 (simulator keyboard 1) is the loaded model.
    auto reports = [this] {
        return session->Simulator()->With(1, [](SimKeyboard& k) { return k.Reports().size(); });
    };
    session->Simulator()->With(1, [](SimKeyboard& k) {
        k.ClearReports();
        return 0;
    });
    window->QueueAndWait(kWriteKeys);
    EXPECT_EQ(window->WaitsShown(), 1);
    EXPECT_GT(reports(), 0u) << "the wait ended before the keys reached the keyboard";
    EXPECT_TRUE(window->IsWindowEnabled());
}

class DialogsWithoutKeyboardTest : public DialogsTest {
protected:
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{999, 0}}; }
};

TEST_F(DialogsWithoutKeyboardTest, AJobDroppedForLackOfAKeyboardStillEndsTheWait) {
    // The worker drops a write without a keyboard and reports no end; the wait must not hang.
    window->QueueAndWait(kWriteKeys);
    EXPECT_TRUE(session->TaskQueue().Empty());
    EXPECT_TRUE(window->IsWindowEnabled());
}

} // namespace
} // namespace vantrel::ui::testing
