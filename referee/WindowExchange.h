#pragma once

// The exchange files and the engine as the window uses them: in the working
// directory, with the window's board and result.

#include "ui/Main.h"

// Each writes its file whole or not at all; false, with one line on standard
// error naming the file and the reason, when it could not.
bool WritePositionFile(TForm1* form);
bool WriteReport(TForm1* form);
// Removes a "report" and a "tavlon.out" left from an earlier run, so that
// neither can be taken for this one's; one line on standard error for each
// that stays.
void RemoveEarlierResults();

enum class EngineRun {
    Ended, // the engine ended on its own: its answer is to be judged
    Stopped, // the window was asked to close first: the engine was stopped
    NotStarted, // the engine could not be started
};

// Starts the engine and waits, with the window alive, until it ends or the
// window is asked to close, which stops it and everything it started. When it
// cannot be started, the reason ("Cannot run "1.exe": no such program") goes
// to reason and, on one line, to standard error.
EngineRun RunEngine(TForm1* form, const String& commandLine, String* reason = nullptr);
// Stops the engine RunEngine is waiting for, if any, at once.
void StopRunningEngine();
