/*
 * Turns a finished GameRecord into its two output forms, and reads the JSON form back. ToJsonLine
 * writes one results line and FromJsonLine parses it, with both directions sharing the table of
 * end names. ToGgf writes a finished game and GgfGame a game in progress for an NBoard engine,
 * both through GgfText. Every end other than two passes and a full board is a fault, and a fault
 * changes both the GGF result and the GGF move list.
 */
#include "Record.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Notation.h"
#include "rules/Board.h"

namespace {

using json = nlohmann::ordered_json;

struct EndNameEntry {
    GameEnd end;
    const char* name;
};
// FromJsonLine accepts only names found here, so a renamed entry stops lines written with the
// earlier name from being read.
constexpr EndNameEntry EndNames[] = {
    { GameEnd::TwoPasses, "two passes" },
    { GameEnd::FullBoard, "full board" },
    { GameEnd::InvalidMove, "invalid move" },
    { GameEnd::InvalidAnswer, "invalid answer" },
    { GameEnd::FalsePass, "false pass" },
    { GameEnd::OnTime, "on time" },
    { GameEnd::EngineEnded, "engine ended" },
    { GameEnd::ExceedsMemory, "exceeds memory" },
    { GameEnd::ExceedsCpuTime, "exceeds CPU time" },
    { GameEnd::ExceedsFileSize, "exceeds file size" },
};

const EndNameEntry* FindEnd(const std::string& name)
{
    const auto found = std::find_if(
        std::begin(EndNames), std::end(EndNames), [&](const EndNameEntry& entry) { return name == entry.name; });
    return found == std::end(EndNames) ? nullptr : found;
}

const char* SideName(int colour)
{
    return colour == Black ? "black" : "white";
}

// Anything but a Black or White win, NoWinner included, is written as "tie", which WinnerCode
// reads back as Tie.
const char* WinnerName(int winner)
{
    return winner == BlackWins ? "black" : winner == WhiteWins ? "white" : "tie";
}

int WinnerCode(const std::string& name)
{
    return name == "black" ? BlackWins : name == "white" ? WhiteWins : Tie;
}

// GGF keeps its own brackets; a name cannot hold them.
std::string GgfName(std::string name)
{
    for (char& c : name)
        if (c == '[' || c == ']' || c == '\\')
            c = '_';
    return name;
}

// Size 8, then the 64 squares in index order as '*' for Black, 'O' for White and '-' otherwise,
// then the side to move.
std::string GgfBoard(const int* board, int toMove)
{
    std::string text = "8 ";
    for (int square = 0; square < 64; ++square)
        text += board[square] == Black ? '*' : board[square] == White ? 'O' : '-';
    return text + (toMove == Black ? " *" : " O");
}

// Each move becomes B[...] or W[...], holding the uppercase square name or PA and its seconds to
// two decimals. A White pass taking 0.5 s gives W[PA//0.50].
std::string GgfMoves(const std::vector<MoveRecord>& moves)
{
    std::string text;
    char time[32];
    for (const MoveRecord& move : moves) {
        std::string name = move.answer == 0 ? "PA" : SquareName(move.answer);
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        std::snprintf(time, sizeof time, "%.2f", move.seconds);
        text += std::string(move.colour == Black ? "B[" : "W[") + name + "//" + time + "]";
    }
    return text;
}

// Truncates to whole seconds and shows minutes and seconds: 75.9 gives "1:15", 300 gives "5:00".
std::string GgfClock(double seconds)
{
    const long whole = long(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// DT is the time of writing in UTC, not the time of the game; TI appears only for a non-empty
// clock.
std::string GgfText(const std::string& black, const std::string& white, const std::string& result,
    const std::string& clock, const std::string& board, const std::vector<MoveRecord>& moves)
{
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%Y.%m.%d_%H:%M:%S.UTC", &utc);
    return "(;GM[Othello]PC[tavlon-match]DT[" + std::string(date) + "]PB[" + GgfName(black) + "]PW[" + GgfName(white)
        + "]RE[" + result + "]" + (clock.empty() ? "" : "TI[" + clock + "]") + "TY[8]BO[" + board + "]"
        + GgfMoves(moves) + ";)";
}

// The opening's moves and then the legal moves of the game.
std::vector<MoveRecord> PlayedMoves(const GameRecord& record)
{
    // Opening plies alternate from Black with zero seconds. After a fault other than on time, the
    // refused last turn is dropped; an on-time end keeps every turn. Example: 4 opening plies and
    // 40 turns ending in two passes give 44 entries, minus the two passes, so 42.
    std::vector<MoveRecord> moves;
    for (size_t ply = 0; ply < record.opening.moves.size(); ++ply)
        moves.push_back({ ply % 2 == 0 ? Black : White, record.opening.moves[ply], 0 });
    moves.insert(moves.end(), record.moves.begin(), record.moves.end());
    // A refused answer is the last entry and is no move.
    if (IsFaultEnd(record.end) && record.end != GameEnd::OnTime && !record.moves.empty())
        moves.pop_back();
    // The two passes that end a game are not moves the tools expect.
    if (record.end == GameEnd::TwoPasses && moves.size() >= 2)
        moves.resize(moves.size() - 2);
    return moves;
}

// After a normal end, the result is Black's disc lead: 40 to 24 gives "+16.000", and a game no
// side won gives "0.000". After a fault, the winner takes all 64, marked ":t" for time and ":r"
// otherwise. White winning by Black's fault gives "-64.000:r", and a faulted game with no winner
// gives "+0.000:r".
std::string GgfResult(const GameRecord& record)
{
    char text[32];
    const int sign = record.winner == BlackWins ? 1 : record.winner == WhiteWins ? -1 : 0;
    if (!IsFaultEnd(record.end))
        std::snprintf(text, sizeof text, "%+d.000", record.count.black - record.count.white);
    else
        std::snprintf(text, sizeof text, "%+d.000:%c", sign * 64, record.end == GameEnd::OnTime ? 't' : 'r');
    return sign == 0 && !IsFaultEnd(record.end) ? "0.000" : text;
}

} // namespace

// An end missing from the table gets an empty name.
const char* EndName(GameEnd end)
{
    for (const EndNameEntry& entry : EndNames)
        if (entry.end == end)
            return entry.name;
    return "";
}

// Any name not in the table becomes a plain EngineEnded.
GameEnd LimitEnd(const std::string& broken)
{
    const EndNameEntry* known = FindEnd(broken);
    return known ? known->end : GameEnd::EngineEnded;
}

bool IsFaultEnd(GameEnd end)
{
    return end != GameEnd::TwoPasses && end != GameEnd::FullBoard;
}

// Times and CPU seconds are rounded to microseconds. "move" is "pass" for 0, the square name for 1
// to 64, and null for anything else, such as negative codes. CPU and peak memory appear only when
// known. The replace handler turns invalid UTF-8 into replacement characters instead of throwing,
// and no indent keeps the record on one line.
std::string ToJsonLine(const GameRecord& record)
{
    json moves = json::array();
    for (const MoveRecord& move : record.moves) {
        json entry = { { "side", SideName(move.colour) }, { "answer", move.answer },
            { "time", std::round(move.seconds * 1e6) / 1e6 } };
        entry["move"] = move.answer == 0           ? json("pass")
            : move.answer > 0 && move.answer <= 64 ? json(SquareName(move.answer))
                                                   : json();
        if (move.cpuSeconds >= 0) {
            entry["cpu"] = std::round(move.cpuSeconds * 1e6) / 1e6;
            entry["peak_memory_kib"] = move.peakKiB;
        }
        moves.push_back(entry);
    }
    const char* result = record.winner == BlackWins ? "1-0" : record.winner == WhiteWins ? "0-1" : "1/2-1/2";
    json line
        = { { "game", record.number }, { "round", record.round }, { "pair", record.pair }, { "black", record.black },
              { "white", record.white }, { "opening", OpeningText(record.opening) }, { "moves", moves },
              { "end", EndName(record.end) }, { "message", record.message }, { "winner", WinnerName(record.winner) },
              { "result", result }, { "discs", { { "black", record.count.black }, { "white", record.count.white } } },
              { "schedule", record.schedule }, { "srand", record.seed }, { "shard", record.shard },
              { "schedule_games", record.scheduled }, { "engines", record.engines }, { "repeat", record.repeat } };
    if (record.sprt)
        line["sprt"] = { { "elo0", record.sprt->elo0 }, { "elo1", record.sprt->elo1 }, { "alpha", record.sprt->alpha },
            { "beta", record.sprt->beta } };
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

// With exceptions off, malformed text parses to a discarded value and fails the object check.
// Required keys are read with at(), whose throw on a missing key or wrong type is caught as false.
// Shard, schedule size, engines, repeat, cpu and memory fall back to defaults. On false, the
// record may be partly overwritten.
bool FromJsonLine(const std::string& line, GameRecord& record)
{
    const json value = json::parse(line, nullptr, false);
    if (!value.is_object())
        return false;
    try {
        record.number = value.at("game").get<int>();
        record.round = value.at("round").get<int>();
        record.pair = value.at("pair").get<int>();
        record.black = value.at("black").get<std::string>();
        record.white = value.at("white").get<std::string>();
        std::string error;
        if (!ParseOpening(value.at("opening").get<std::string>(), false, record.opening, error))
            return false;
        // Moves are cleared, and sprt reset below, so a reused record keeps nothing from before. A
        // side other than "black" reads as White, and missing cpu or memory read as -1.
        record.moves.clear();
        for (const json& move : value.at("moves"))
            record.moves.push_back({ move.at("side") == "black" ? Black : White, move.at("answer").get<int>(),
                move.at("time").get<double>(), move.value("cpu", -1.0), move.value("peak_memory_kib", -1LL) });
        const std::string end = value.at("end").get<std::string>();
        const EndNameEntry* known = FindEnd(end);
        // An unknown end name rejects the whole line.
        if (!known)
            return false;
        record.end = known->end;
        record.message = value.at("message").get<std::string>();
        record.winner = WinnerCode(value.at("winner").get<std::string>());
        record.count = { value.at("discs").at("black").get<int>(), value.at("discs").at("white").get<int>() };
        record.schedule = value.at("schedule").get<std::string>();
        record.seed = value.at("srand").get<std::uint64_t>();
        record.shard = value.value("shard", "");
        record.scheduled = value.value("schedule_games", 0);
        record.engines = value.value("engines", std::vector<std::string> {});
        record.repeat = value.value("repeat", true);
        record.sprt.reset();
        if (value.contains("sprt")) {
            const json& sprt = value.at("sprt");
            record.sprt = SprtHypotheses { sprt.at("elo0").get<double>(), sprt.at("elo1").get<double>(),
                sprt.at("alpha").get<double>(), sprt.at("beta").get<double>() };
        }
    } catch (const json::exception&) {
        return false;
    }
    return true;
}

// Always from the standard board with Black to move and no clock, so the opening's plies lead the
// move list.
std::string ToGgf(const GameRecord& record)
{
    int board[64];
    SetInitialPosition(board);
    return GgfText(record.black, record.white, GgfResult(record), "", GgfBoard(board, Black), PlayedMoves(record));
}

// The result is "?" while the game goes on, and the clock appears only when seconds are left.
std::string GgfGame(const GgfPosition& position)
{
    return GgfText(position.black, position.white, "?", position.secondsLeft > 0 ? GgfClock(position.secondsLeft) : "",
        GgfBoard(position.start, position.toMove), position.moves);
}
