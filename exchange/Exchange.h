#pragma once

// The files the referee shares with an engine, in the engine's working
// directory: the position "tavlon.in" the referee writes, the answer
// "tavlon.out" the engine writes, and the "report" left for whoever started
// the referee.

#include <cstdio>
#include <string>
#include <string_view>

constexpr const char* PositionFile = "tavlon.in";
constexpr const char* AnswerFile = "tavlon.out";
constexpr const char* ReportFile = "report";

// ReadAnswer's codes besides the number read.
constexpr int AnswerUnreadable = -1; // the file cannot be opened or read
constexpr int AnswerEmpty = -2; // no item before the end of the file
constexpr int AnswerNotNumber = -3; // the first item is not a number

// Eight lines of eight cells, "." empty, "1" the side to move, "0" the other,
// each line ended with CR LF.
void WriteBoardRows(const int* board, std::FILE* stream);
std::string BoardRows(const int* board);
// No honest answer comes near this many bytes; a numeral that runs past it,
// blanks first, is not a number.
constexpr size_t AnswerBound = 4096;
// The first item of the answer read as a decimal integer, or a code above.
// Numbers beyond 32 bits read as the nearest 32-bit limit.
int ParseAnswer(std::string_view bytes);
int ReadAnswer(const char* path = AnswerFile);
// The report's two lines: the winner code and the fault flag.
std::string ReportText(int winner, bool faulted);
