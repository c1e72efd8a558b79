#pragma once

#include "ui/Main.h"

// Plays one whole match from the position the window holds, then shows the
// result and writes the report. A "report" or "tavlon.out" left from an
// earlier run is removed first.
void PlayMatch(TForm1* form);
// Whether the match has ended, and whether its report was written; the exit
// status tells the referee's caller.
bool MatchEnded();
bool MatchReported();

// Starts a match played by play. It runs inside a timer event, where an
// exception would have to cross Qt's frames to get anywhere: one thrown by the
// match is caught here, the match is ended, scored by the discs on the board
// unless a fault settled it, and reported, and the exception is shown with
// ShowException.
void StartMatch(TForm1* form, void (*play)(TForm1*) = PlayMatch);

// One turn each; 1 when the side's move was tried, 0 for a pass, a stop or an
// engine fault found before any move was tried.
int PlayerTurn(TForm1* form);
int EngineTurn(TForm1* form);

// Connects the window's timer, board clicks and close to the match.
void ConnectReferee(TForm1* form);

// Ends the run where it stands when no window message can be handled any more
// (the display has gone): as a close would, the engine is stopped, the match
// ended, scored and reported if it was not yet, and the command kept.
void EndRunAtOnce(TForm1* form);
