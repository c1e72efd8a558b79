#pragma once

#include "ui/Main.h"

// Plays one whole match from the position the window holds, then shows the
// result and writes the report.
void PlayMatch(TForm1* form);

// One turn each; 1 when the side's move was tried, 0 for a pass, a stop or an
// engine fault found before any move was tried.
int PlayerTurn(TForm1* form);
int EngineTurn(TForm1* form);

// Connects the window's timer, board clicks and close to the match.
void ConnectReferee(TForm1* form);
