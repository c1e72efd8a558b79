#pragma once

// The files the referee shares with the engine, all in the working directory:
// the position "tavlon.in" it writes, the answer "tavlon.out" the engine
// writes, and the "report" left for whoever started the referee.

#include <cstdio>

#include "ui/Main.h"

// ReadAnswer's codes besides the number read.
constexpr int AnswerMissing = -1; // the file cannot be opened
constexpr int AnswerEmpty = -2; // no item before the end of the file
constexpr int AnswerNotNumber = -3; // the first item is not a number

// Eight lines of eight cells, "." empty, "1" the side to move, "0" the other,
// each line ended with CR LF.
void WriteBoardRows(const int* board, std::FILE* stream);
void WritePositionFile(TForm1* form);
// The first item of "tavlon.out" read as a decimal integer, or a code above.
// Numbers beyond 32 bits read as the nearest 32-bit limit.
int ReadAnswer();
void WriteReport(TForm1* form);

// Starts the engine and waits, with the window alive, until it ends or the
// window is asked to close. An engine still running then is left running.
void RunEngine(TForm1* form, const String& commandLine);
