/*
 * Builds the referee's main form and drives its matches with a 5 ms timer that acts as Black. Play
 * runs the match handler directly and returns when the match ends; meanwhile each driver tick
 * reads the status bar and, while the referee waits for a move, either clicks the board image or
 * closes the window. The destructor kills any engine pid it recorded and deletes the form.
 */
#include "MatchHarness.h"

#include <algorithm>

#include "referee/Match.h"
#include "rules/Board.h"
#include "support/Automation.h"

BlackStep ClickSquare(int square)
{
    return { BlackStep::Square, square, 0 };
}
BlackStep ClickPoint(int x, int y)
{
    return { BlackStep::Point, x, y };
}
BlackStep CloseWindow()
{
    return { BlackStep::Close };
}

MatchHarness::MatchHarness()
{
    Application->CreateForm(Form1);
    ConnectReferee(Form1);
    // The form's own start timer is switched off so the match begins only from Play.
    Form1->Timer1->SetEnabled(false);
    driver_ = Form1->Add<TTimer>();
    driver_->SetInterval(5);
    driver_->OnTimer = [this](TObject*) { Tick(); };
    driver_->SetEnabled(true);
}

MatchHarness::~MatchHarness()
{
    KillProcess(enginePid_);
    delete Form1;
    Form1 = nullptr;
}

void MatchHarness::UseEngine(const std::string& arguments)
{
    Form1->Program1Edit->SetText(std::string("\"") + TEST_ENGINE + "\" " + arguments);
}

void MatchHarness::SetBoard(const char* const rows[8])
{
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            Form1->Board[r * 8 + c] = rows[r][c] == 'B' ? Black : rows[r][c] == 'W' ? White : Empty;
}

void MatchHarness::Play()
{
    Form1->Timer1Timer(Form1->Timer1);
}

// The driver looks in between the window's other messages. A prompt with no
// move chosen yet is a wait for Black; only one click is sent per wait since
// the click is handled before the driver's next tick.
void MatchHarness::Tick()
{
    const std::string status = Form1->StatusBar->SimpleText();
    // Closes the window at most once: after the pid is recorded, the check fails on later ticks.
    // The pid is kept so the destructor can kill the engine.
    if (status == "Running program" && closeWhileEngineRuns && enginePid_ == 0) {
        // Only a whole line is a whole pid.
        const std::string pid = ReadFile("engine.pid");
        if (!pid.empty() && pid.back() == '\n') {
            enginePid_ = std::stoi(pid);
            Form1->Close();
        }
        return;
    }
    if (status != "Your move" || Form1->MoveChosen)
        return;
    // With no steps left, Black plays the lowest-numbered legal square; if there is none, nothing
    // is sent.
    if (blackSteps.empty()) {
        for (int square = 1; square <= 64; ++square)
            if (IsLegalMove(Form1->Board, square, Black)) {
                blackSteps.push_back(ClickSquare(square));
                break;
            }
    }
    if (blackSteps.empty())
        return;
    const BlackStep step = blackSteps.front();
    blackSteps.pop_front();
    if (step.kind == BlackStep::Close) {
        Form1->Close();
    } else if (step.kind == BlackStep::Square) {
        const int c = Form1->CellSize;
        // A square maps to the centre of its cell past a 10-pixel margin: square 21 with a cell
        // size of 52 gives x = 10 + 4*52 + 26 = 244 and y = 10 + 2*52 + 26 = 140.
        PostClick(Form1->MainImage, 10 + (step.x - 1) % 8 * c + c / 2, 10 + (step.x - 1) / 8 * c + c / 2);
    } else {
        PostClick(Form1->MainImage, step.x, step.y);
    }
}

int MatchHarness::Discs(int colour) const
{
    return int(std::count(Form1->Board, Form1->Board + 64, colour));
}

std::string MatchHarness::CountText() const
{
    const int black = Discs(Black);
    const int white = Discs(White);
    const std::string count = std::to_string(black) + ":" + std::to_string(white);
    if (black > white)
        return "BLACK wins " + count;
    if (black < white)
        return "WHITE wins " + count;
    // A tie gives no count in its text.
    return "Game over, DRAW";
}
