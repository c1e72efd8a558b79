#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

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

TEST(EngineTurn, EngineThatCannotStartFaultsWhiteAndSaysWhy)
{
    MatchHarness match;
    Form1->Program1Edit->SetText("tavlon-no-such-engine --level 3");
    const std::string error = StderrOf([&] { match.Play(); });

    const std::string reason = "Cannot run \"tavlon-no-such-engine\": no such program";
    EXPECT_EQ(error, "tavlon: " + reason + "\n");
    EXPECT_TRUE(Form1->Faulted);
    EXPECT_EQ(Form1->Winner, 1);
    EXPECT_EQ(Form1->WinnerLabel->Caption(), "Black");
    EXPECT_EQ(Form1->StatusBar->SimpleText(), reason);
    EXPECT_EQ(ReadFile("report"), "1\r\n1\r\n");
}

// No engine is run on a position it was not given; the match ends as a close
// ends it, scored by count.
TEST(EngineTurn, PositionThatCannotBeWrittenEndsTheMatchByCount)
{
    MatchHarness match;
    WriteScript("counting", std::string("echo run >> runs\nexec \"") + TEST_ENGINE + "\" legal");
    Form1->Program1Edit->SetText("counting");
    std::filesystem::create_directory("tavlon.in");
    match.blackSteps = { ClickSquare(21) };
    const std::string error = StderrOf([&] { match.Play(); });

    EXPECT_EQ(error, std::string("tavlon: cannot write \"tavlon.in\": ") + std::strerror(EISDIR) + "\n");
    EXPECT_FALSE(std::filesystem::exists("runs"));
    EXPECT_TRUE(Form1->GameOver);
    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "BLACK wins 4:1");
    EXPECT_EQ(ReadFile("report"), "1\r\n0\r\n");
}

// An answer from an earlier run must not be played as this run's, nor can an
// earlier report be taken for this one's: both are gone before the engine
// first runs.
TEST(Match, StartRemovesTheAnswerAndReportOfAnEarlierRun)
{
    MatchHarness match;
    int board[64];
    SetInitialPosition(board);
    MakeMove(board, 21, Black);
    int reply = 0;
    for (int square = 64; square >= 1 && reply == 0; --square)
        if (IsLegalMove(board, square, White))
            reply = square;
    WriteFile("tavlon.out", std::to_string(reply) + "\r\n");
    WriteFile("report", "2\r\n0\r\n");
    WriteScript("looking",
        std::string("[ -e report ] && echo report >> seen\n[ -e tavlon.out ] && echo answer >> seen\n"
                    "exec \"")
            + TEST_ENGINE + "\" silent");
    Form1->Program1Edit->SetText("looking");
    match.blackSteps = { ClickSquare(21) };
    match.Play();

    EXPECT_FALSE(std::filesystem::exists("seen")) << ReadFile("seen");
    EXPECT_EQ(Form1->Board[reply - 1], Empty);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), kInvalidOrPE);
    EXPECT_EQ(ReadFile("report"), "1\r\n1\r\n");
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

// A close while the engine thinks is a close, not a fault: the engine is
// stopped and the board is scored, as a close during Black's wait is.
TEST(Close, WhileTheEngineRunsScoresTheBoardAndStopsTheEngine)
{
    MatchHarness match;
    match.UseEngine("hang");
    match.closeWhileEngineRuns = true;
    match.Play();

    ASSERT_NE(match.EnginePid(), 0);
    EXPECT_FALSE(ProcessExists(match.EnginePid())) << "the engine is stopped";
    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "BLACK wins 4:1");
    EXPECT_EQ(ReadFile("report"), "1\r\n0\r\n");
}

// Only an engine that has ended has finished its answer; what a running one
// has written so far is not judged.
TEST(Close, WhileTheEngineRunsLeavesItsUnfinishedAnswerUnjudged)
{
    MatchHarness match;
    match.UseEngine("answer-hang");
    match.closeWhileEngineRuns = true;
    match.Play();

    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(match.Discs(Black) + match.Discs(White), 5);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), "BLACK wins 4:1");
    EXPECT_FALSE(ProcessExists(match.EnginePid()));
}

// The pid a hostile engine's leftover wrote, or 0.
int LeftoverPid(const char* file)
{
    const std::string pid = ReadFile(file);
    return pid.empty() ? 0 : std::stoi(pid);
}

// Whole matches against engines that try to beat the referee; each must end
// with the result the board gives, its report and kept command intact.
TEST(Hostile, LeftoverCannotForgeTheReportOrTheSettings)
{
    MatchHarness match;
    match.UseEngine("forge");
    match.Play();
    Form1->Close();
    const std::string command = Form1->Program1Edit->Text();
    const std::string report = std::to_string(Form1->Winner) + "\r\n0\r\n";

    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), match.CountText());
    const int forger = LeftoverPid("forger.pid");
    ASSERT_GT(forger, 0);
    EXPECT_FALSE(ProcessExists(forger));
    PumpFor(100);
    EXPECT_EQ(ReadFile("report"), report);
    EXPECT_EQ(ReadFile("settings"), command + "\r\n");
    KillProcess(forger);
}

// Were "kill 0" to reach the referee, this test's process would die of it.
TEST(Hostile, KillZeroReachesOnlyTheEngine)
{
    MatchHarness match;
    match.UseEngine("kill0");
    match.Play();

    EXPECT_FALSE(Form1->Faulted);
    EXPECT_EQ(Form1->StatusBar->SimpleText(), match.CountText());
    EXPECT_EQ(ReadFile("report"), std::to_string(Form1->Winner) + "\r\n0\r\n");
}

// The answer the engine left is judged; the digits its leftover keeps adding
// stop with the engine.
TEST(Hostile, LeftoverAppendingToTheAnswerIsStopped)
{
    MatchHarness match;
    match.UseEngine("append");
    match.blackSteps = { ClickSquare(21), CloseWindow() };
    match.Play();

    EXPECT_FALSE(Form1->Faulted) << Form1->StatusBar->SimpleText();
    EXPECT_EQ(match.Discs(Black) + match.Discs(White), 6);
    const int appender = LeftoverPid("appender.pid");
    ASSERT_GT(appender, 0);
    EXPECT_FALSE(ProcessExists(appender));
    const std::string answer = ReadFile("tavlon.out");
    PumpFor(100);
    EXPECT_EQ(ReadFile("tavlon.out"), answer);
    KillProcess(appender);
}

TEST(Hostile, LinksInPlaceOfTheReportAndSettingsAreReplaced)
{
    const OutsideFile precious("keep me");
    const std::filesystem::path& outside = precious.Path();
    MatchHarness match;
    match.UseEngine("symlink " + outside.string());
    match.Play();
    Form1->Close();

    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("report")));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("settings")));
    EXPECT_EQ(ReadFile("report"), std::to_string(Form1->Winner) + "\r\n0\r\n");
}

// The referee's output goes to a pipe nobody reads, as when a script captures
// it and waits: an engine writing there would fill it and wait for good.
TEST(Hostile, FloodingEngineNeverHoldsTheReferee)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    std::fflush(stdout);
    dup2(pipe[1], STDOUT_FILENO);
    dup2(pipe[1], STDERR_FILENO);
    bool over = false;
    int discs = 0;
    {
        MatchHarness match;
        match.UseEngine("flood 1");
        match.blackSteps = { ClickSquare(21), CloseWindow() };
        match.Play();
        over = Form1->GameOver || Form1->StopRequested;
        discs = match.Discs(Black) + match.Discs(White);
    }
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    close(pipe[1]);
    char byte;
    const ssize_t got = read(pipe[0], &byte, 1);
    close(pipe[0]);

    EXPECT_TRUE(over);
    EXPECT_EQ(discs, 6) << "the engine's move was played";
    EXPECT_EQ(got, 0) << "the engine wrote to the referee's output";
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
