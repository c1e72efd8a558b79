// tavlon-nboard: the window's file protocol on one side, an NBoard engine on
// the other. Started for one move like any engine: reads "tavlon.in", asks the
// NBoard engine, writes its move to "tavlon.out".

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/Exchange.h"
#include "exchange/Files.h"
#include "rules/Board.h"
#include "runner/Players.h"

namespace {

const char* const Usage = "Usage: tavlon-nboard [--depth N] [--time SECONDS] COMMAND [ARGUMENT...]\n"
                          "Plays one move of the file protocol with an engine that speaks NBoard:\n"
                          "reads \"tavlon.in\", writes the engine's move to \"tavlon.out\".\n"
                          "  --depth N        sent as \"set depth N\" (default 12)\n"
                          "  --time SECONDS   give up on the engine after this long (default: wait)\n";

struct Arguments {
    int depth = 12;
    double seconds = 0;
    std::vector<std::string> command;
};

bool Parse(int argc, char** argv, Arguments& arguments)
{
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        const std::string option = argv[at];
        char* end = nullptr;
        if (option == "--depth")
            arguments.depth = int(std::strtol(argv[at + 1], &end, 10));
        else if (option == "--time")
            arguments.seconds = std::strtod(argv[at + 1], &end);
        if (!end || *end != '\0' || arguments.depth < 1 || arguments.depth > 60 || arguments.seconds < 0)
            return false;
    }
    arguments.command.assign(argv + at, argv + argc);
    return !arguments.command.empty() && arguments.command.front()[0] != '-';
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!Parse(argc, argv, arguments)) {
        std::fputs(Usage, stderr);
        return 1;
    }
    int board[64];
    if (!ReadPositionFile(PositionFile, board)) {
        std::fprintf(stderr, "tavlon-nboard: cannot read the position in \"%s\"\n", PositionFile);
        return 1;
    }
    // In the file the side to move holds "1"; the engine is told it is Black.
    GgfPosition position { "tavlon", "tavlon", board, Black, {}, arguments.seconds };
    NboardEngine engine(arguments.command, arguments.depth);
    std::string error;
    TurnAnswer turn { TurnAnswer::Kind::EngineEnded, AnswerUnreadable };
    if (engine.Start(2, error))
        turn = engine.Ask(GgfGame(position), arguments.seconds, 0, -1);
    else
        std::fprintf(stderr, "tavlon-nboard: %s\n", error.c_str());
    engine.Stop();
    // An engine that gave no move leaves an answer the referee cannot read,
    // so that it is judged as such rather than by an older answer.
    const bool moved = turn.kind == TurnAnswer::Kind::Answered && turn.answer >= 0;
    const std::string answer = moved ? std::to_string(turn.answer) + "\r\n" : "none\r\n";
    if (!WriteWholeFile(AnswerFile, answer)) {
        std::fprintf(stderr, "tavlon-nboard: cannot write \"%s\"\n", AnswerFile);
        return 1;
    }
    if (!moved)
        std::fprintf(stderr, "tavlon-nboard: the engine gave no move\n");
    return moved ? 0 : 1;
}
