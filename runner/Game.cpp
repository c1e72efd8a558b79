/*
 * Plays one scheduled game between two players from its opening and fills in its record. After the
 * opening is replayed, each turn asks the side to move for an answer and judges it on the board. A
 * sound answer is recorded and the turn counted; a time loss, broken limit or fault ends the game
 * against that side. A game no fault decided is scored by disc count.
 */
#include "Game.h"

#include "rules/Board.h"
#include "verdict/Verdict.h"

namespace {

const char* Side(int colour)
{
    return colour == Black ? "Black" : "White";
}

GameEnd FaultEnd(Verdict verdict)
{
    switch (verdict) {
    case Verdict::IllegalSquare: return GameEnd::InvalidMove;
    case Verdict::FalsePass: return GameEnd::FalsePass;
    default: return GameEnd::InvalidAnswer;
    }
}

void Forfeit(GameRecord& record, int colour, GameEnd end, const std::string& message)
{
    record.end = end;
    record.winner = WinnerAgainst(colour);
    record.message = message;
}

} // namespace

bool PlayGame(const ScheduledGame& game, Player& black, Player& white, GameRecord& record)
{
    int board[64];
    PlayOpening(game.opening, board);
    std::vector<MoveRecord> history;
    for (size_t ply = 0; ply < game.opening.moves.size(); ++ply)
        history.push_back({ ply % 2 == 0 ? Black : White, game.opening.moves[ply], 0 });
    MatchCourse course;
    course.turn = int(game.opening.moves.size());
    // Each opening move adds one disc to the starting four: three opening moves give turn 3 and 7
    // discs.
    course.discs = 4 + course.turn;
    record.opening = game.opening;
    record.moves.clear();
    record.winner = NoWinner;
    record.message.clear();
    for (;;) {
        const int colour = SideToMove(course);
        const TurnAnswer turn = (colour == Black ? black : white).Play(board, colour, history);
        // A stopped turn leaves the record unfinished and makes the call return false.
        if (turn.kind == TurnAnswer::Kind::Stopped)
            return false;
        if (turn.kind == TurnAnswer::Kind::OnTime) {
            Forfeit(record, colour, GameEnd::OnTime, std::string(Side(colour)) + " lost on time");
            break;
        }
        if (!turn.broken.empty()) {
            Forfeit(record, colour, LimitEnd(turn.broken), std::string(Side(colour)) + " " + turn.broken);
            break;
        }
        MoveRecord move { colour, turn.answer, turn.seconds };
        if (turn.usage) {
            move.cpuSeconds = double(turn.usage->cpuMicroseconds) / 1e6;
            move.peakKiB = turn.usage->peakKiB;
        }
        record.moves.push_back(move);
        const Verdict verdict = JudgeAnswer(board, turn.answer, colour);
        if (IsFault(verdict)) {
            // When the turn's kind is EngineEnded, the end is GameEnd::EngineEnded whatever the
            // verdict.
            const GameEnd end = turn.kind == TurnAnswer::Kind::EngineEnded ? GameEnd::EngineEnded : FaultEnd(verdict);
            Forfeit(record, colour, end, FaultMessage(verdict, Side(colour)));
            break;
        }
        history.push_back(move);
        if (CountTurn(course, TurnResult(verdict))) {
            // A game that ends with the board full is recorded as FullBoard even if the last turns
            // were passes.
            record.end = course.discs == 64 ? GameEnd::FullBoard : GameEnd::TwoPasses;
            break;
        }
    }
    record.count = CountDiscs(board);
    if (record.winner == NoWinner) {
        record.winner = WinnerByCount(record.count);
        record.message = CountText(record.count);
    }
    return true;
}
