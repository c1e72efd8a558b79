#pragma once

// One game between two engines, judged move by move as the window judges its
// engine: the same verdicts, the same end, the same count.

#include "Players.h"
#include "Record.h"
#include "Schedule.h"

// Plays the game to its end into record; false when it was abandoned (the
// stop descriptor of the seats became readable) and record means nothing.
bool PlayGame(const ScheduledGame& game, Player& black, Player& white, GameRecord& record);
