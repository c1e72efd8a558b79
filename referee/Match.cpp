#include "Match.h"

#include <string>

#include "WindowExchange.h"
#include "exchange/Exchange.h"
#include "rules/Board.h"
#include "ui/BoardView.h"
#include "verdict/Verdict.h"

namespace {

// Ends the match against the side at fault.
void Fault(TForm1* form, int winner, const std::string& message)
{
    form->GameOver = true;
    form->Winner = winner;
    form->StatusText = message;
    form->Faulted = true;
    form->ShowResult();
}

void SettleByCount(TForm1* form)
{
    const DiscCount count = CountDiscs(form->Board);
    form->Winner = WinnerByCount(count);
    form->StatusText = CountText(count);
    form->ShowResult();
}

bool matchEnded = false;
bool matchReported = false;

// Scores the match by count unless a fault settled it, and reports it.
void EndMatch(TForm1* form)
{
    if (form->Winner == NoWinner)
        SettleByCount(form);
    matchEnded = true;
    matchReported = WriteReport(form);
}

} // namespace

// A close request made before the match began is kept, so that the match ends
// at once and is scored and reported rather than waiting on a closed window.
void PlayMatch(TForm1* form)
{
    matchEnded = matchReported = false;
    RemoveEarlierResults();
    MatchCourse course;
    while (!form->GameOver && !form->StopRequested) {
        const int result = SideToMove(course) == Black ? PlayerTurn(form) : EngineTurn(form);
        DrawBoard(form->Board, form->MainImage);
        Application->ProcessMessages();
        if (form->GameOver)
            break;
        if (CountTurn(course, result))
            form->GameOver = true;
    }
    EndMatch(form);
}

bool MatchReported()
{
    return matchReported;
}

bool MatchEnded()
{
    return matchEnded;
}

void StartMatch(TForm1* form, void (*play)(TForm1*))
{
    try {
        play(form);
    } catch (...) {
        form->GameOver = true;
        EndMatch(form);
        Application->HandleException(form);
    }
}

// Waits on the window's messages rather than polling them, so a referee
// waiting for the person's click takes no processor time.
int PlayerTurn(TForm1* form)
{
    if (HasNoMove(form->Board, Black))
        return 0;
    form->StatusBar->SetSimpleText("Your move");
    form->MoveChosen = false;
    while (!form->MoveChosen && !form->StopRequested)
        Application->HandleMessage();
    if (form->StopRequested)
        return 0;
    if (!MakeMove(form->Board, form->ChosenSquare, Black))
        Fault(form, WhiteWins, "Black made invalid move");
    return 1;
}

// No engine is run on a position it was not given: when the position cannot be
// written, the match ends and is scored as a close scores it. A turn the
// engine had not finished when the window was closed is not judged either.
int EngineTurn(TForm1* form)
{
    SwapColours(form->Board);
    const bool given = WritePositionFile(form);
    SwapColours(form->Board);
    if (!given) {
        form->GameOver = true;
        return 0;
    }
    form->StatusBar->SetSimpleText("Running program");
    String reason;
    switch (RunEngine(form, form->Program1Edit->Text(), &reason)) {
    case EngineRun::NotStarted: Fault(form, WinnerAgainst(White), reason); return 0;
    case EngineRun::Stopped: return 0;
    case EngineRun::Ended: break;
    }
    const Verdict verdict = JudgeAnswer(form->Board, ReadAnswer(), White);
    if (IsFault(verdict))
        Fault(form, WinnerAgainst(White), FaultMessage(verdict, "White"));
    return TurnResult(verdict);
}

void TForm1::Timer1Timer(TObject*)
{
    Timer1->SetEnabled(false);
    StartMatch(this);
}

void TForm1::Button1Click(TObject*)
{
    PlayerTurn(this);
    DrawBoard(Board, MainImage);
}

void TForm1::Button2Click(TObject*)
{
    EngineTurn(this);
    DrawBoard(Board, MainImage);
}

void TForm1::Button3Click(TObject*)
{
    StartMatch(this);
}

// Only a legal square for Black counts; anything else is ignored.
void TForm1::MainImageMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    if (CellSize <= 0)
        return;
    const int column = (X - 10) / CellSize;
    const int row = (Y - 10) / CellSize;
    if (column < 0 || column > 7 || row < 0 || row > 7)
        return;
    const int square = row * 8 + column + 1;
    if (IsLegalMove(Board, square, Black)) {
        MoveChosen = true;
        ChosenSquare = square;
    }
}

// A window closed before the timer started the match still gets its match
// ended, scored and reported, before the command is saved.
void ConnectReferee(TForm1* form)
{
    form->Timer1->OnTimer = [form](TObject* sender) { form->Timer1Timer(sender); };
    form->MainImage->OnMouseDown = [form](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        form->MainImageMouseDown(sender, button, shift, x, y);
    };
    const TCloseEvent saveCommand = form->OnClose;
    form->OnClose = [form, saveCommand](TObject* sender, TCloseAction& action) {
        if (form->Timer1->Enabled())
            form->Timer1Timer(sender);
        if (saveCommand)
            saveCommand(sender, action);
    };
}

void EndRunAtOnce(TForm1* form)
{
    StopRunningEngine();
    form->StopRequested = true;
    TCloseAction action = TCloseAction::caHide;
    if (form->OnClose)
        form->OnClose(form, action);
    if (!MatchEnded())
        EndMatch(form);
}
