/*
 * Judges the engines' answers and follows a match to its count. An answer of 0 claims a pass, and
 * 1 to 64 names a square. JudgeAnswer turns the answer into a Verdict, TurnResult reduces that to
 * 0 or 1, and CountTurn feeds this into the MatchCourse to advance the turn, count discs and spot
 * the end. CountDiscs, WinnerByCount and CountText give the result.
 */
#include "Verdict.h"

#include <algorithm>

#include "rules/Board.h"

Verdict JudgeAnswer(int* board, int answer, int colour)
{
    if (answer < 0 || answer > 64)
        return Verdict::Malformed;
    if (answer == 0)
        return HasNoMove(board, colour) ? Verdict::Passed : Verdict::FalsePass;
    return MakeMove(board, answer, colour) ? Verdict::Played : Verdict::IllegalSquare;
}

bool IsFault(Verdict verdict)
{
    return verdict != Verdict::Played && verdict != Verdict::Passed;
}

int TurnResult(Verdict verdict)
{
    // An illegal square counts as a tried move, so CountTurn adds a disc and clears a pending
    // pass.
    return verdict == Verdict::Played || verdict == Verdict::IllegalSquare ? 1 : 0;
}

std::string FaultMessage(Verdict verdict, const std::string& side)
{
    switch (verdict) {
    case Verdict::IllegalSquare: return side + " made invalid move";
    case Verdict::Malformed: return side + " made invalid move or PE";
    case Verdict::FalsePass: return side + " said that there's no move, but there is some";
    default: return {};
    }
}

int WinnerAgainst(int colour)
{
    return colour == Black ? WhiteWins : BlackWins;
}

int SideToMove(const MatchCourse& course)
{
    return course.turn % 2 == 0 ? Black : White;
}

// Each result of 1 adds one disc, so from 4 discs sixty such turns reach 64 and end the match. A 0
// after a move sets passPending, and a second 0 in a row ends it.
bool CountTurn(MatchCourse& course, int result)
{
    ++course.turn;
    course.discs += result;
    bool over = false;
    if (result == 0) {
        over = course.passPending;
        course.passPending = true;
    } else {
        course.passPending = false;
    }
    return over || course.discs == 64;
}

DiscCount CountDiscs(const int* board)
{
    return { int(std::count(board, board + 64, Black)), int(std::count(board, board + 64, White)) };
}

int WinnerByCount(DiscCount count)
{
    // Equal counts give Tie.
    return count.black > count.white ? BlackWins : count.black < count.white ? WhiteWins : Tie;
}

std::string CountText(DiscCount count)
{
    const std::string score = std::to_string(count.black) + ":" + std::to_string(count.white);
    switch (WinnerByCount(count)) {
    case BlackWins: return "BLACK wins " + score;
    case WhiteWins: return "WHITE wins " + score;
    default: return "Game over, DRAW";
    }
}
