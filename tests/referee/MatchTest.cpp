#include <algorithm>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "MatchHarness.h"
#include "engines/EngineFaultCases.h"
#include "referee/Match.h"
#include "rules/Board.h"
#include "support/WindowFixture.h"
#include "verdict/Verdict.h"

namespace {

const char* const kInvalidOrPE = "White made invalid move or PE";
const char* const kInvalid = "White made invalid move";
const char* const kFalsePass = "White said that there's no move, but there is some";

// Every way an engine can lose at once, from the table the runner plays too.
class EngineFaults : public testing::TestWithParam<EngineFaultCase> { };

TEST_P(EngineFaults, EndTheMatchForBlackAtOnce)
{
    MatchHarness match;
    match.UseEngine(GetParam().engine);
    match.blackSteps = { ClickSquare(21) };
    match.Play();

    EXPECT_TRUE(Form1->GameOver);
    EXPECT_EQ(Form1->Winner, 1);
    EXPECT_TRUE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), GetParam().message);
    EXPECT_EQ(Form1->WinnerLabel->Caption(), "Black");
    EXPECT_EQ(ReadFile("report"), "1\r\n1\r\n");
    EXPECT_EQ(Form1->Board[20], Black);
}

INSTANTIATE_TEST_SUITE_P(Answers, EngineFaults, testing::ValuesIn(EngineFaultCases),
    [](const testing::TestParamInfo<EngineFaultCase>& info) { return std::string(info.param.name); });

TEST(EngineTurn, RefusedSquareKeepsItsDisc)
{
    MatchHarness match;
    match.UseEngine("write 1");
    match.blackSteps = { ClickSquare(21) };
    match.Play();
    EXPECT_EQ(Form1->Board[0], White);
    EXPECT_EQ(match.Discs(White), 1 + 1);
}

TEST(EngineTurn, OldAnswerReadAgainIsAnOccupiedSquare)
{
    MatchHarness match;
    match.UseEngine("once");
    match.Play();
    EXPECT_TRUE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), kInvalid);
    EXPECT_EQ(match.Discs(Black) + match.Discs(White), 4 + 3);
}

TEST(EngineTurn, EngineSeesItsOwnDiscsAsOnes)
{
    MatchHarness match;
    match.UseEngine("write 0");
    match.blackSteps = { ClickSquare(21) };
    match.Play();
    EXPECT_EQ(ReadFile("tavlon.in"),
        "........\r\n........\r\n....0...\r\n...00...\r\n...10...\r\n"
        "........\r\n........\r\n........\r\n");
}

TEST(Match, LegalEngineIsPlayedToTheEnd)
{
    MatchHarness match;
    match.UseEngine("legal");
    match.Play();

    EXPECT_TRUE(Form1->GameOver);
    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), match.CountText());
    const int black = match.Discs(Black);
    const int white = match.Discs(White);
    const int winner = black > white ? 1 : black < white ? 2 : 0;
    EXPECT_EQ(Form1->Winner, winner);
    EXPECT_EQ(ReadFile("report"), std::to_string(winner) + "\r\n0\r\n");
}

// Black's first legal square against White's first legal square happens to
// fill the board; the match ends on the 64th disc.
TEST(Match, FullBoardEndsTheMatch)
{
    MatchHarness match;
    match.UseEngine("legal");
    match.Play();
    EXPECT_EQ(match.Discs(Black) + match.Discs(White), 64);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), match.CountText());
}

TEST(Match, TwoPassesEndTheMatch)
{
    // Nobody can move: Black passes, the engine is asked anyway and passes.
    const char* rows[8]
        = { "........", "........", "........", "...BB...", "...BB...", "........", "........", "........" };
    MatchHarness match;
    match.UseEngine("legal");
    match.SetBoard(rows);
    match.Play();

    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->Winner, 1);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "BLACK wins 4:0");
    EXPECT_EQ(ReadFile("tavlon.out"), "0\r\n");
    EXPECT_EQ(ReadFile("report"), "1\r\n0\r\n");
}

TEST(Match, MoveBetweenPassesKeepsTheMatchGoing)
{
    // Black cannot move; White takes square 3, after which neither can. The
    // match must ask the engine again after Black's second pass.
    const char* rows[8]
        = { "WB......", "........", "........", "........", "........", "........", "........", "........" };
    MatchHarness match;
    WriteScript("counting", std::string("echo run >> runs\nexec \"") + TEST_ENGINE + "\" legal");
    Form1->Program1Edit->SetText("counting");
    match.SetBoard(rows);
    match.Play();

    EXPECT_EQ(ReadFile("runs"), "run\nrun\n");
    EXPECT_EQ(Form1->Winner, 2);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "WHITE wins 0:3");
    EXPECT_EQ(ReadFile("report"), "2\r\n0\r\n");
}

TEST(Close, DuringBlacksWaitScoresTheBoard)
{
    MatchHarness match;
    match.UseEngine("legal");
    match.blackSteps = { ClickSquare(21), CloseWindow() };
    match.Play();

    EXPECT_TRUE(Form1->StopRequested);
    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(match.Discs(Black) + match.Discs(White), 6);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), match.CountText());
    EXPECT_EQ(ReadFile("report"), std::to_string(Form1->Winner) + "\r\n0\r\n");
    EXPECT_EQ(ReadFile("settings"), Form1->Program1Edit->Text() + "\r\n");
}

TEST(Close, WhileTheEngineRunsJudgesWhatItLeft)
{
    MatchHarness match;
    match.UseEngine("hang");
    match.closeWhileEngineRuns = true;
    match.Play();

    ASSERT_NE(match.EnginePid(), 0);
    EXPECT_TRUE(ProcessExists(match.EnginePid())) << "the engine is left running";
    EXPECT_TRUE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), kInvalidOrPE);
    EXPECT_EQ(ReadFile("report"), "1\r\n1\r\n");
}

TEST(Close, WhileTheEngineRunsPlaysAnAnswerAlreadyWritten)
{
    MatchHarness match;
    match.UseEngine("answer-hang");
    match.closeWhileEngineRuns = true;
    match.Play();

    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(match.Discs(Black) + match.Discs(White), 6);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), match.CountText());
}

TEST(Close, BeforeTheMatchStartsStillReports)
{
    ScratchDir dir;
    Application->CreateForm(Form1);
    ConnectReferee(Form1);
    Form1->Close();

    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "Game over, DRAW");
    EXPECT_EQ(Form1->WinnerLabel->Caption(), "TIE");
    EXPECT_EQ(ReadFile("report"), "0\r\n0\r\n");
    EXPECT_FALSE(std::filesystem::exists("tavlon.in")) << "no engine is run for a closed window";
    delete Form1;
    Form1 = nullptr;
}

// Closes the error box ShowException opens, keeping what it said.
class ErrorBoxCloser {
public:
    ErrorBoxCloser()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown_ = box->text().toStdString();
                box->close();
            }
        });
        timer_.start();
    }
    const std::string& Shown() const { return shown_; }

private:
    QTimer timer_;
    std::string shown_;
};

// Black moves, then something in the match throws.
void MoveThenThrow(TForm1* form)
{
    PlayerTurn(form);
    throw std::runtime_error("the disk is on fire");
}

TEST(MatchStart, ExceptionIsShownAndTheMatchStillReported)
{
    MatchHarness match;
    match.blackSteps = { ClickSquare(21) };
    ErrorBoxCloser closer;

    const std::string said = StderrOf([] { StartMatch(Form1, MoveThenThrow); });

    EXPECT_EQ(said.rfind("tavlon: the disk is on fire\n", 0), 0u) << said;
    EXPECT_EQ(closer.Shown(), "the disk is on fire");
    EXPECT_TRUE(Form1->GameOver);
    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "BLACK wins 4:1");
    EXPECT_EQ(ReadFile("report"), "1\r\n0\r\n");
}

TEST(MatchStart, ExceptionAfterAFaultKeepsTheFault)
{
    MatchHarness match;
    ErrorBoxCloser closer;

    StderrOf([] {
        StartMatch(Form1, [](TForm1* form) {
            form->Winner = WhiteWins;
            form->Faulted = true;
            throw Exception("after the fault");
        });
    });

    EXPECT_EQ(closer.Shown(), "after the fault");
    EXPECT_EQ(Form1->Winner, WhiteWins);
    EXPECT_EQ(ReadFile("report"), "2\r\n1\r\n");
}

TEST(PlayerTurn, IgnoresClicksThatAreNotLegalMoves)
{
    MatchHarness match;
    match.UseEngine("write 0");
    match.blackSteps = { ClickSquare(28), ClickSquare(1), ClickPoint(430, 200), ClickPoint(200, 430), ClickSquare(44) };
    match.Play();
    EXPECT_EQ(Form1->Board[43], Black) << "the first legal click is the move";
    EXPECT_EQ(Form1->Board[0], Empty);
}

TEST(PlayerTurn, WithoutALegalSquarePassesAtOnce)
{
    MatchHarness match;
    const char* rows[8]
        = { "W.......", "........", "........", "........", "........", "........", "........", "........" };
    match.SetBoard(rows);
    Form1->StatusBar->SetSimpleText("before");
    EXPECT_EQ(PlayerTurn(Form1), 0);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "before");
}

TEST(PlayerTurn, AClickBeforeTheWaitIsForgotten)
{
    MatchHarness match;
    Form1->MoveChosen = true;
    Form1->ChosenSquare = 21;
    match.blackSteps = { ClickSquare(44) };
    EXPECT_EQ(PlayerTurn(Form1), 1);
    EXPECT_EQ(Form1->Board[43], Black);
    EXPECT_EQ(Form1->Board[20], Empty);
}

TEST(PlayerTurn, CloseDuringTheWaitIsNoMove)
{
    MatchHarness match;
    match.blackSteps = { CloseWindow() };
    EXPECT_EQ(PlayerTurn(Form1), 0);
    int initial[64] = {};
    SetInitialPosition(initial);
    EXPECT_TRUE(std::equal(initial, initial + 64, Form1->Board));
}

double ProcessorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A referee waiting for a person blocks on the window's messages; one that
// polled them would use the whole half second of processor time.
TEST(PlayerTurn, WaitingUsesNoProcessorTime)
{
    ScratchDir dir;
    Application->CreateForm(Form1);
    Form1->Timer1->SetEnabled(false);
    TTimer* closer = Form1->Add<TTimer>();
    closer->SetInterval(500);
    closer->OnTimer = [](TObject*) { Form1->Close(); };
    closer->SetEnabled(true);

    const double before = ProcessorSeconds();
    EXPECT_EQ(PlayerTurn(Form1), 0);
    EXPECT_LT(ProcessorSeconds() - before, 0.15);
    delete Form1;
    Form1 = nullptr;
}

// Square 1 and square 64 are legal for Black here; clicks map through the
// cell size the board view stored.
TEST(ClickMapping, PixelsToSquares)
{
    MatchHarness match;
    const char* rows[8]
        = { ".WB.....", "........", "........", "........", "........", "........", "........", ".....BW." };
    match.SetBoard(rows);
    ASSERT_EQ(Form1->CellSize, 52);
    const struct {
        int x, y;
        bool chosen;
        int square;
    } cases[] = { { 10, 10, true, 1 }, { 61, 61, true, 1 }, { 425, 425, true, 64 }, { 370, 425, false, 0 },
        { 430, 200, false, 0 }, { 200, 430, false, 0 }, { 62, 10, false, 0 }, { 36, 36, true, 1 } };
    for (const auto& c : cases) {
        Form1->MoveChosen = false;
        Form1->ChosenSquare = 0;
        Form1->MainImageMouseDown(Form1->MainImage, TMouseButton::mbRight, {}, c.x, c.y);
        EXPECT_EQ(Form1->MoveChosen, c.chosen) << c.x << "," << c.y;
        EXPECT_EQ(Form1->ChosenSquare, c.square) << c.x << "," << c.y;
    }
    // The last of several legal clicks is the move.
    Form1->MainImageMouseDown(Form1->MainImage, TMouseButton::mbLeft, {}, 20, 20);
    Form1->MainImageMouseDown(Form1->MainImage, TMouseButton::mbLeft, {}, 420, 420);
    EXPECT_EQ(Form1->ChosenSquare, 64);
}

} // namespace
