#pragma once

#include "platform/Forms.h"

// The referee's one window: the board, the engine command, the result. It
// also holds the whole state of the match.
class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    TImage* MainImage = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Program1Edit = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* WinnerLabel = nullptr;
    TStatusBar* StatusBar = nullptr;
    TTimer* Timer1 = nullptr;

    // Sets up the initial position and clears the result.
    void InitButtonClick(TObject* Sender = nullptr);
    // The match's handlers live with the referee, which connects the timer and
    // the board's clicks to them (ConnectReferee).
    void Button1Click(TObject* Sender = nullptr);
    void Button2Click(TObject* Sender = nullptr);
    void Button3Click(TObject* Sender = nullptr);
    void Timer1Timer(TObject* Sender);
    void MainImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void ShowResult();

    int Board[64] = {};
    bool GameOver = false;
    int Winner = -1;
    bool Faulted = false;
    bool StopRequested = false;
    bool MoveChosen = false;
    int ChosenSquare = 0;
    int CellSize = 0;
    String StatusText;

private:
    void CreateControls();
};

// The one window, set before its constructor runs.
extern TForm1* Form1;
