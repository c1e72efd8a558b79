/*
 * The referee window builds its controls in code, keeps the match state in public fields and
 * resets the board through InitButtonClick. ShowResult turns Winner and StatusText into the label
 * and the status bar.
 */
#include "Main.h"

#include "BoardView.h"
#include "rules/Board.h"

// DrawBoard writes through this pointer from the constructor's InitButtonClick, so it must point
// at the window before construction.
TForm1* Form1 = nullptr;

TForm1::TForm1()
{
    // The controls must exist first: InitButtonClick draws on MainImage and sets WinnerLabel.
    CreateControls();
    StatusText = "";
    GameOver = false;
    Winner = -1;
    Faulted = false;
    InitButtonClick();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls()
{
    SetCaption("Tavlon");
    // The status bar at y 457, 19 high, fills the bottom of this 476-high window, and the
    // 441-pixel image gives 52-pixel cells.
    SetBounds(192, 173, 645, 476);
    SetColor(clBtnFace);
    SetFont(TFont { clBlack, "MS Sans Serif", -11, false });

    MainImage = Add<TImage>();
    MainImage->SetBounds(8, 8, 441, 441);

    Label1 = Add<TLabel>();
    Label1->SetBounds(464, 16, 39, 13);
    Label1->SetCaption("Program");

    Program1Edit = Add<TEdit>();
    Program1Edit->SetBounds(464, 40, 121, 21);
    Program1Edit->SetText("1.exe");

    const TFont big { clBlack, "Arial", -27, false };
    Label3 = Add<TLabel>();
    Label3->SetBounds(456, 416, 96, 32);
    Label3->SetFont(big);
    Label3->SetCaption("Winner:");

    WinnerLabel = Add<TLabel>();
    WinnerLabel->SetBounds(560, 416, 66, 32);
    WinnerLabel->SetFont(TFont { clBlack, "Arial", -27, true });
    WinnerLabel->SetCaption("none");

    StatusBar = Add<TStatusBar>();
    StatusBar->SetBounds(0, 457, 645, 19);

    Timer1 = Add<TTimer>();
    // Fires every 1000 ms from the start.
    Timer1->SetInterval(1000);
    Timer1->SetEnabled(true);

    // The lambdas capture this, so the form's events reach these methods.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TForm1::InitButtonClick(TObject*)
{
    SetInitialPosition(Board);
    GameOver = false;
    Winner = -1;
    StatusText = "";
    Faulted = false;
    DrawBoard(Board, MainImage);
    ShowResult();
}

void TForm1::ShowResult()
{
    // The codes match the report's: -1 none, 0 tie, 1 Black, 2 White; any other value leaves the
    // caption as it was.
    switch (Winner) {
    case -1: WinnerLabel->SetCaption("none"); break;
    case 0: WinnerLabel->SetCaption("TIE"); break;
    case 1: WinnerLabel->SetCaption("Black"); break;
    case 2: WinnerLabel->SetCaption("White"); break;
    default: break;
    }
    StatusBar->SetSimpleText(StatusText);
}

// The window can always be closed; every waiting loop of the match ends when
// it sees the request.
void TForm1::FormCloseQuery(TObject*, bool& CanClose)
{
    StopRequested = true;
    CanClose = true;
}
