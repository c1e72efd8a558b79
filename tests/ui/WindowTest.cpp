/*
 * Checks the main window Form1, which the fixture opens before each test. The tests cover its
 * caption, fixed client size, control placement, starting texts and fonts, the timer, and the
 * initial board and result state. They also check how InitButtonClick resets a finished match and
 * how ShowResult maps Winner to a caption and copies StatusText to the status bar. Several checks
 * read the Qt widget behind a control, so they test what is shown rather than only the stored
 * property. Closing must run OnCloseQuery before OnClose, set StopRequested and write the command
 * to the settings file ending in CR LF.
 */
#include <string>
#include <vector>

#include <QFont>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>

#include "support/WindowFixture.h"
#include "rules/Board.h"

namespace {

class WindowTest : public WindowFixture {
protected:
    // Each test starts from a freshly opened window.
    void SetUp() override { Open(); }

    // What the status bar really shows, not only what was last stored.
    static std::string ShownStatus()
    {
        // Reads the message the QStatusBar widget currently displays.
        return static_cast<QStatusBar*>(Form1->StatusBar->Widget())->currentMessage().toStdString();
    }
};

TEST_F(WindowTest, HasItsCaptionAndAFixedClientArea)
{
    EXPECT_EQ(Form1->Caption(), "Tavlon");
    EXPECT_EQ(Form1->ClientWidth(), 645);
    EXPECT_EQ(Form1->ClientHeight(), 476);

    // A fixed window keeps its size whatever asks it to change.
    Form1->Widget()->resize(800, 600);
    // Neither a larger nor a smaller resize changes the client area.
    EXPECT_EQ(Form1->ClientWidth(), 645);
    EXPECT_EQ(Form1->ClientHeight(), 476);
    Form1->Widget()->resize(300, 200);
    EXPECT_EQ(Form1->ClientWidth(), 645);
    EXPECT_EQ(Form1->ClientHeight(), 476);
}

// control is a function rather than a pointer, because the static table below is built before any
// window exists; Form1 is only read when a test calls it.
struct Placement {
    const char* name;
    TControl* (*control)();
    int left, top, width, height; // width and height < 0: sized by its caption
};

// A width below zero marks caption-sized labels, whose size is not checked.
const Placement Placements[] = {
    { "MainImage", [] { return static_cast<TControl*>(Form1->MainImage); }, 8, 8, 441, 441 },
    { "Label1", [] { return static_cast<TControl*>(Form1->Label1); }, 464, 16, -1, -1 },
    { "Program1Edit", [] { return static_cast<TControl*>(Form1->Program1Edit); }, 464, 40, 121, 21 },
    { "Label3", [] { return static_cast<TControl*>(Form1->Label3); }, 456, 416, -1, -1 },
    { "WinnerLabel", [] { return static_cast<TControl*>(Form1->WinnerLabel); }, 560, 416, -1, -1 },
    { "StatusBar", [] { return static_cast<TControl*>(Form1->StatusBar); }, 0, 457, 645, 19 },
};

TEST_F(WindowTest, PlacesEveryControl)
{
    for (const Placement& expected : Placements) {
        SCOPED_TRACE(expected.name);
        const TControl* control = expected.control();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Left(), expected.left);
        EXPECT_EQ(control->Top(), expected.top);
        // Only controls with a fixed size get their width and height compared.
        if (expected.width >= 0) {
            EXPECT_EQ(control->Width(), expected.width);
            EXPECT_EQ(control->Height(), expected.height);
        }
        // Every control must sit directly on the window's widget, not inside another container.
        EXPECT_EQ(control->Widget()->parentWidget(), Form1->Widget());
    }
}

TEST_F(WindowTest, ShowsItsStartingTexts)
{
    EXPECT_EQ(Form1->Label1->Caption(), "Program");
    EXPECT_EQ(Form1->Program1Edit->Text(), "1.exe");
    EXPECT_EQ(Form1->Label3->Caption(), "Winner:");
    EXPECT_EQ(Form1->WinnerLabel->Caption(), "none");
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "");
    EXPECT_EQ(ShownStatus(), "");

    const QFont label3 = Form1->Label3->Widget()->font();
    // Both result labels use a 27 pixel font; only the winner's is bold.
    EXPECT_EQ(label3.pixelSize(), 27);
    EXPECT_FALSE(label3.bold());
    const QFont winner = Form1->WinnerLabel->Widget()->font();
    EXPECT_EQ(winner.pixelSize(), 27);
    EXPECT_TRUE(winner.bold());
    // The big font must really be in use: a 27 px caption is taller than the
    // window's 11 px text.
    EXPECT_GT(Form1->WinnerLabel->Height(), Form1->Label1->Height());
}

TEST_F(WindowTest, TimerRunsEverySecond)
{
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 1000);
}

TEST_F(WindowTest, StartsWithTheInitialPositionAndNoResult)
{
    // Indices are zero-based, so 27 and 36 are squares 28 and 37; every other square is expected
    // to hold 0.
    int expected[64] = {};
    expected[27] = expected[36] = Black;
    expected[28] = expected[35] = White;
    for (int square = 0; square < 64; ++square)
        EXPECT_EQ(Form1->Board[square], expected[square]) << "square " << square + 1;
    EXPECT_FALSE(Form1->GameOver);
    // -1 is the no-result value, which ShowResult shows as "none".
    EXPECT_EQ(Form1->Winner, -1);
    EXPECT_FALSE(Form1->Faulted);
    EXPECT_FALSE(Form1->StopRequested);
    EXPECT_EQ(Form1->StatusText, "");
    // Drawn already: the cell size is known and square 28's disc is there.
    EXPECT_EQ(Form1->CellSize, 52);
    // 192 is 3 * 52 + 36, the disc centre of column 3 and row 3, which is square 28.
    EXPECT_EQ(Form1->MainImage->Canvas()->Pixel(192, 192), clBlack);
}

TEST_F(WindowTest, InitButtonClickClearsAFinishedMatch)
{
    // Builds a finished-looking match with an altered board, a winner, a fault and a status
    // message, so the reset has something to clear.
    SetCell(Form1->Board, 1, Black);
    Form1->Board[27] = Empty;
    Form1->GameOver = true;
    Form1->Winner = 2;
    Form1->Faulted = true;
    Form1->StatusText = "engine gave no move";
    Form1->ShowResult();
    // Confirms the caption really changed first, so "none" afterwards proves InitButtonClick reset
    // it.
    ASSERT_EQ(Form1->WinnerLabel->Caption(), "White");

    Form1->InitButtonClick();

    int initial[64];
    // The expected board comes from SetInitialPosition rather than a hand-written list.
    SetInitialPosition(initial);
    for (int square = 0; square < 64; ++square)
        EXPECT_EQ(Form1->Board[square], initial[square]) << "square " << square + 1;
    EXPECT_FALSE(Form1->GameOver);
    EXPECT_EQ(Form1->Winner, -1);
    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusText, "");
    EXPECT_EQ(Form1->WinnerLabel->Caption(), "none");
    EXPECT_EQ(ShownStatus(), "");
    // The board is drawn anew: square 28's disc is back.
    EXPECT_EQ(Form1->MainImage->Canvas()->Pixel(192, 192), clBlack);
}

struct Result {
    int winner;
    const char* caption;
};

TEST_F(WindowTest, ShowResultNamesTheWinner)
{
    // 2 follows -1 again to show the caption changing back from "none"; 0 shows as "TIE".
    const Result results[] = { { 1, "Black" }, { 2, "White" }, { 0, "TIE" }, { -1, "none" }, { 2, "White" } };
    for (const Result& result : results) {
        Form1->Winner = result.winner;
        Form1->ShowResult();
        EXPECT_EQ(Form1->WinnerLabel->Caption(), result.caption) << "Winner " << result.winner;
    }
}

TEST_F(WindowTest, ShowResultKeepsTheCaptionForAnUnknownWinner)
{
    Form1->Winner = 1;
    Form1->ShowResult();
    // Out-of-range winners leave the earlier caption "Black" in place.
    for (int unknown : { 3, -2, 100 }) {
        Form1->Winner = unknown;
        Form1->ShowResult();
        EXPECT_EQ(Form1->WinnerLabel->Caption(), "Black") << "Winner " << unknown;
    }
}

TEST_F(WindowTest, ShowResultPutsTheStatusTextInTheStatusBarEvenWhenEmpty)
{
    Form1->StatusText = "Black has no move";
    Form1->ShowResult();
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "Black has no move");
    EXPECT_EQ(ShownStatus(), "Black has no move");

    // An empty StatusText must also clear what the bar shows.
    Form1->StatusText = "";
    Form1->ShowResult();
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "");
    EXPECT_EQ(ShownStatus(), "");
}

TEST_F(WindowTest, CloseQueryAlwaysAllowsAndAsksTheMatchToStop)
{
    // Starting false shows that FormCloseQuery itself sets canClose to true.
    bool canClose = false;
    Form1->FormCloseQuery(Form1, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(Form1->StopRequested);
}

TEST_F(WindowTest, CloseAsksFirstThenSavesTheCommand)
{
    std::vector<std::string> calls;
    // The original handlers are kept and wrapped, so their order is recorded while the window
    // behaves as usual.
    const TCloseQueryEvent query = Form1->OnCloseQuery;
    const TCloseEvent close = Form1->OnClose;
    Form1->OnCloseQuery = [&](TObject* sender, bool& canClose) {
        calls.push_back("query");
        query(sender, canClose);
    };
    Form1->OnClose = [&](TObject* sender, TCloseAction& action) {
        calls.push_back("close");
        close(sender, action);
    };

    Form1->Close();

    EXPECT_EQ(calls, (std::vector<std::string> { "query", "close" }));
    EXPECT_TRUE(Form1->StopRequested);
    // The unchanged default command is written with CR LF.
    EXPECT_EQ(ReadFile("settings"), "1.exe\r\n");
}

TEST_F(WindowTest, ShownWindowHidesWhenClosed)
{
    // The timer is stopped so that no tick runs while events are pumped.
    Form1->Timer1->SetEnabled(false);
    Form1->Show();
    // PumpUntil processes events until the window is shown; ASSERT ends the test if that never
    // happens.
    ASSERT_TRUE(PumpUntil([] { return Form1->Visible(); }));

    Form1->Close();
    ASSERT_TRUE(PumpUntil([] { return !Form1->Visible(); }));
    EXPECT_TRUE(Form1->StopRequested);
    EXPECT_EQ(ReadFile("settings"), "1.exe\r\n");
}

} // namespace
