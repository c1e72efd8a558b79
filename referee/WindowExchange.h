#pragma once

// The exchange files and the engine as the window uses them: in the working
// directory, with the window's board and result.

#include "ui/Main.h"

void WritePositionFile(TForm1* form);
void WriteReport(TForm1* form);
// Starts the engine and waits, with the window alive, until it ends or the
// window is asked to close. An engine still running then is left running.
void RunEngine(TForm1* form, const String& commandLine);
