#pragma once

// What decides a match, the same for every front end: the verdict on an
// engine's answer, the end of a match and its count.

#include <string>

// Winner codes, as the report writes them.
constexpr int NoWinner = -1;
constexpr int Tie = 0;
constexpr int BlackWins = 1;
constexpr int WhiteWins = 2;

enum class Verdict {
    Played, // a legal square, now played
    Passed, // 0 while the side had no legal square
    IllegalSquare, // a square the side may not play; its disc stays on the board
    Malformed, // no readable number, or one outside 0 to 64
    FalsePass, // 0 while the side had a legal square
};

// Judges an engine's answer for colour, playing it on board when it is a
// legal square.
Verdict JudgeAnswer(int* board, int answer, int colour);
bool IsFault(Verdict verdict);
// 1 when the side's move was tried (played, or refused as illegal), else 0.
int TurnResult(Verdict verdict);
// The fault's message naming the side ("White made invalid move"); empty for
// a move or a pass.
std::string FaultMessage(Verdict verdict, const std::string& side);
// The winner when colour is at fault.
int WinnerAgainst(int colour);

// The course of a match: whose turn it is, the discs placed, a pass pending.
struct MatchCourse {
    int turn = 0; // even: Black to move; odd: White
    int discs = 4;
    bool passPending = false;
};
int SideToMove(const MatchCourse& course);
// Counts a finished turn by its result; true when the match is over: two
// passes in a row, or a full board.
bool CountTurn(MatchCourse& course, int result);

struct DiscCount {
    int black = 0;
    int white = 0;
};
DiscCount CountDiscs(const int* board);
int WinnerByCount(DiscCount count);
// "BLACK wins 33:31", "WHITE wins 20:44" or "Game over, DRAW".
std::string CountText(DiscCount count);
