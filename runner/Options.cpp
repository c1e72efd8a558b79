/*
 * Turns the command-line words into RunOptions. ParseOptions walks the arguments once, storing
 * simple options directly and collecting the KEY=VALUE words after each -engine and -each.
 * CheckEngines then builds each EngineEntry, applying the -each settings before the engine's own,
 * and CheckRun refuses options that cannot be used together. ResolveEngines is a separate, later
 * step: it turns each command into an absolute program path plus arguments and, when any engine is
 * boxed, finds the box program. Every failure returns false with a message in error.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>

#include <unistd.h>

#include "launcher/Launcher.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// from_chars reads only plain decimal digits with an optional minus sign; blanks, a plus sign,
// trailing text or a value outside int all fail, and value is left unchanged.
bool ParseInt(const std::string& text, int low, int high, int& value)
{
    int parsed = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (failure != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// The whole text must be consumed and the result finite, so "inf", "nan" and overflowing values
// such as 1e400 are refused. value may be written even when false is returned.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Only these exact lowercase words count; anything else leaves value unchanged.
bool ParseSwitch(const std::string& text, bool& value)
{
    if (text == "on" || text == "yes" || text == "true") {
        value = true;
        return true;
    }
    if (text == "off" || text == "no" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

// The KEY=VALUE words that follow an option, up to the next option.
Settings TakeSettings(const std::vector<std::string>& arguments, size_t& at, bool allowWords = false)
{
    // Reads from the word after the option and stops at an empty word, at a word starting with
    // '-', or, unless allowWords is set, at a word without '='. at is left on the last word taken,
    // so the caller's ++at steps past it. Example: "-engine cmd=./a name=A -games 4" takes two
    // words and leaves at on name=A.
    Settings settings;
    while (at + 1 < arguments.size()) {
        const std::string& word = arguments[at + 1];
        const size_t equals = word.find('=');
        if (word.empty() || word[0] == '-' || (equals == std::string::npos && !allowWords))
            break;
        if (equals == std::string::npos)
            settings.emplace_back(word, "");
        else
            settings.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        ++at;
    }
    return settings;
}

bool IsBoxLimit(const std::string& key)
{
    return key == "mem" || key == "cpu" || key == "fsize" || key == "procs" || key == "files" || key == "read";
}

// The move's time limit in whole seconds, since RLIMIT_CPU counts no less;
// a persistent NBoard engine keeps one process for many moves, so it has none
// unless cpu= is given.
uint64_t DefaultCpuSeconds(const EngineEntry& engine)
{
    // Example: st=10 and timemargin=500 give ceil(10.5) = 11 seconds. An st of 0 (inf) or an
    // NBoard engine gets no limit.
    if (engine.proto == Protocol::Nboard || engine.st <= 0)
        return BoxLimits::Unlimited;
    return uint64_t(std::ceil(engine.st + engine.timemarginMs / 1000.0));
}

bool SetEngine(EngineEntry& engine, const std::string& key, const std::string& value, std::string& error)
{
    const std::string bad = "engine option " + key + "=" + value + ": ";
    if (key == "cmd")
        engine.cmd = value;
    else if (key == "name")
        engine.name = value;
    else if (key == "arg")
        engine.args.push_back(value);
    else if (key == "proto") {
        if (value != "file" && value != "nboard") {
            error = bad + "the protocol is file or nboard";
            return false;
        }
        engine.proto = value == "file" ? Protocol::File : Protocol::Nboard;
    } else if (key == "st") {
        // inf is stored as 0, the value DefaultCpuSeconds reads as no time limit.
        if (value == "inf")
            engine.st = 0;
        else if (!ParseNumber(value, engine.st) || engine.st <= 0) {
            error = bad + "a number of seconds above 0, or inf, is needed";
            return false;
        }
    } else if (key == "timemargin") {
        if (!ParseInt(value, 0, INT_MAX, engine.timemarginMs)) {
            error = bad + "a number of milliseconds is needed";
            return false;
        }
    } else if (key == "depth") {
        if (!ParseInt(value, 1, 60, engine.depth)) {
            error = bad + "a depth from 1 to 60 is needed";
            return false;
        }
    } else if (key == "sandbox") {
        if (!ParseSwitch(value, engine.sandbox)) {
            error = bad + "on or off is needed";
            return false;
        }
    } else if (IsBoxLimit(key)) {
        std::string reason;
        if (!ParseBoxLimit(key + "=" + value, engine.box, reason)) {
            error = bad + reason;
            return false;
        }
        // Marks an explicit cpu= so CheckEngines does not overwrite it with the default from st.
        engine.cpuGiven = engine.cpuGiven || key == "cpu";
    } else if (key == "restart") {
        if (!ParseSwitch(value, engine.restart)) {
            error = bad + "on or off is needed";
            return false;
        }
    } else {
        error = "unknown engine option \"" + key + "\"";
        return false;
    }
    // Each accepted setting is kept in the order given, -each settings first, repeats included.
    engine.settings.emplace_back(key, value);
    return true;
}

bool ParseOpenings(const Settings& settings, OpeningsChoice& openings, std::string& error)
{
    for (const auto& [key, value] : settings) {
        bool ok = true;
        // random must be a bare word; "random=x" falls to the unknown-setting branch.
        if (key == "random" && value.empty())
            openings.source = OpeningsChoice::Source::Random;
        else if (key == "file") {
            openings.source = OpeningsChoice::Source::File;
            openings.file = value;
        } else if (key == "order")
            ok = (value == "sequential" || value == "random") && ((openings.randomOrder = value == "random"), true);
        else if (key == "start")
            ok = ParseInt(value, 1, INT_MAX, openings.start);
        else if (key == "reflect")
            ok = ParseSwitch(value, openings.reflect);
        else if (key == "plies")
            ok = ParseInt(value, 0, 30, openings.plies);
        else {
            error = "-openings: unknown setting \"" + key + "\"";
            return false;
        }
        // file= is refused when its value is empty, even though the source was already set to File
        // above.
        if (!ok || (key == "file" && value.empty())) {
            error = "-openings: bad value in " + key + "=" + value;
            return false;
        }
    }
    // Without file= or random the source keeps the value it had, and None is refused.
    if (openings.source == OpeningsChoice::Source::None) {
        error = "-openings needs file=FILE or random plies=N";
        return false;
    }
    return true;
}

bool ParseSprt(const Settings& settings, SprtHypotheses& bounds, std::string& error)
{
    for (const auto& [key, value] : settings) {
        // Each known key points at its field; other keys give a null pointer and are refused.
        // Fields set before an error stay written.
        double* field = key == "elo0" ? &bounds.elo0
            : key == "elo1"           ? &bounds.elo1
            : key == "alpha"          ? &bounds.alpha
            : key == "beta"           ? &bounds.beta
                                      : nullptr;
        if (!field || !ParseNumber(value, *field)) {
            error = "-sprt: bad setting " + key + "=" + value;
            return false;
        }
    }
    // Checked after all settings, so the order of the keys does not matter, and a bound given
    // alone is compared with the other's value from the struct.
    if (bounds.elo0 >= bounds.elo1 || bounds.alpha <= 0 || bounds.alpha >= 1 || bounds.beta <= 0 || bounds.beta >= 1) {
        error = "-sprt needs elo0 below elo1, and alpha and beta between 0 and 1";
        return false;
    }
    return true;
}

std::string BaseName(const std::string& path)
{
    // Only '/' separates folders, so "./bin/edax" gives "edax".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CheckEngines(RunOptions& options, const Settings& each, const std::vector<Settings>& engines, std::string& error)
{
    std::set<std::string> names;
    for (const Settings& settings : engines) {
        EngineEntry engine;
        // The -each settings go first and the engine's own second, so for single-valued keys the
        // engine's value wins, while arg= and read= accumulate from both.
        for (const Settings* list : { &each, &settings })
            for (const auto& [key, value] : *list)
                if (!SetEngine(engine, key, value, error))
                    return false;
        // An absent cmd= or one of only blanks gives no words.
        if (SplitCommand(engine.cmd).empty()) {
            error = "every -engine needs cmd=COMMAND";
            return false;
        }
        // The default name is the last part of the program path: cmd="./bin/edax -q" names the
        // engine edax.
        if (engine.name.empty())
            engine.name = BaseName(SplitCommand(engine.cmd).front());
        // Done after all settings so the default uses the final st, timemargin and protocol.
        if (!engine.cpuGiven)
            engine.box.cpuSeconds = DefaultCpuSeconds(engine);
        // Names must be distinct, defaults included, so two copies of one program need name=.
        if (!names.insert(engine.name).second) {
            error = "two engines are named \"" + engine.name + "\"; give each its own name=";
            return false;
        }
        options.engines.push_back(engine);
    }
    if (options.engines.size() < 2) {
        error = "at least two -engine options are needed";
        return false;
    }
    return true;
}

bool CheckRun(const RunOptions& options, std::string& error)
{
    // The checks run in this order and only the first failure is reported.
    if (options.sprt && options.engines.size() != 2)
        error = "-sprt needs exactly two engines";
    else if (options.resume && options.results.empty())
        error = "-resume needs -results FILE";
    else if (options.shard && options.results.empty())
        error = "-shard needs -results FILE: the shard's games are merged from it";
    else if (options.slurmTasks > 0 && options.results.empty())
        error = "-slurm needs -results FILE: the shards' results files are named after it";
    else if (options.slurmTasks > 0 && options.shard)
        error = "-slurm writes the shards itself; leave out -shard";
    else if (options.submit && options.slurmTasks == 0)
        error = "-submit needs -slurm N";
    return error.empty();
}

} // namespace

bool ParseOptions(const std::vector<std::string>& arguments, RunOptions& options, std::string& error)
{
    Settings each;
    std::vector<Settings> engines;
    // at points at the current option; a handler that takes a value advances at onto it, and the
    // loop's ++at moves past.
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& option = arguments[at];
        const bool hasValue = at + 1 < arguments.size();
        // value is the next word whether or not the option takes one; handlers decide whether to
        // consume it.
        const std::string value = hasValue ? arguments[at + 1] : "";
        auto needValue = [&]() {
            if (!hasValue)
                error = option + " needs a value";
            return hasValue;
        };
        // The word is consumed even when it fails to parse, though the parse then stops with an
        // error.
        auto intValue = [&](int low, int& field) {
            if (!needValue())
                return false;
            ++at;
            if (!ParseInt(value, low, INT_MAX, field)) {
                error = option + ": \"" + value + "\" is not a whole number of at least " + std::to_string(low);
                return false;
            }
            return true;
        };
        bool ok = true;
        if (option == "--help" || option == "-help" || option == "-h")
            options.help = true;
        else if (option == "--check-sandbox")
            options.checkSandbox = true;
        else if (option == "-engine")
            engines.push_back(TakeSettings(arguments, at));
        else if (option == "-each") {
            const Settings more = TakeSettings(arguments, at);
            each.insert(each.end(), more.begin(), more.end());
        } else if (option == "-games")
            ok = intValue(1, options.games);
        else if (option == "-rounds")
            ok = intValue(1, options.rounds);
        else if (option == "-concurrency")
            ok = intValue(1, options.concurrency);
        else if (option == "-ratinginterval")
            ok = intValue(0, options.ratingInterval);
        else if (option == "-repeat") {
            // The value is optional: the next word is consumed only when it is one of the on/off
            // words. "-repeat -games 4" sets repeat on and reads -games next.
            if (hasValue && ParseSwitch(value, options.repeat))
                ++at;
            else
                options.repeat = true;
        } else if (option == "-norepeat")
            options.repeat = false;
        else if (option == "-srand") {
            ok = needValue();
            if (ok) {
                ++at;
                std::uint64_t seed = 0;
                // Parses the full unsigned 64-bit range; any sign, blank or trailing text fails.
                const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), seed);
                ok = failure == std::errc() && end == value.data() + value.size();
                if (!ok)
                    error = "-srand: \"" + value + "\" is not a whole number";
                options.seed = seed;
            }
        } else if (option == "-openings")
            ok = ParseOpenings(TakeSettings(arguments, at, true), options.openings, error);
        else if (option == "-sprt") {
            SprtHypotheses sprt;
            ok = ParseSprt(TakeSettings(arguments, at), sprt, error);
            // options.sprt is set even when parsing failed; ParseOptions then returns false
            // anyway.
            options.sprt = sprt;
        } else if (option == "-tournament") {
            ok = needValue() && (value == "round-robin" || value == "gauntlet");
            if (hasValue && !ok)
                error = "-tournament is round-robin or gauntlet";
            // On a bad value ok is false and ParseOptions returns, so the fallback to RoundRobin
            // is never used.
            options.tournament = value == "gauntlet" ? Tournament::Gauntlet : Tournament::RoundRobin;
            ++at;
        } else if (option == "-results" || option == "-recordout" || option == "-logs") {
            ok = needValue();
            (option == "-results"            ? options.results
                    : option == "-recordout" ? options.recordOut
                                             : options.logs)
                = value;
            ++at;
        } else if (option == "-resume")
            options.resume = true;
        else if (option == "-shard") {
            // emplace() resets the shard, so with a repeated -shard only the last one is kept.
            ok = needValue() && ParseShard(value, options.shard.emplace(), error);
            ++at;
        } else if (option == "-slurm")
            ok = intValue(1, options.slurmTasks);
        else if (option == "-submit")
            options.submit = true;
        else if (option == "-merge") {
            // -merge reaching this loop is always an error; the message says it must come first,
            // alone.
            error = "-merge comes first and takes only files: tavlon-match -merge FILES...";
            ok = false;
        } else {
            error = "unknown option \"" + option + "\" (see --help)";
            ok = false;
        }
        if (!ok)
            return false;
    }
    // --help and --check-sandbox skip the engine and run checks, so they work without any -engine.
    if (options.help || options.checkSandbox)
        return true;
    return CheckEngines(options, each, engines, error) && CheckRun(options, error);
}

namespace {

// Before any game: a boxed engine never runs unboxed because the box could
// not be set up.
bool FindBoxes(RunOptions& options, std::string& error)
{
    const bool boxed = std::any_of(
        options.engines.begin(), options.engines.end(), [](const EngineEntry& engine) { return engine.sandbox; });
    if (!boxed)
        return true;
    // A non-empty result from BoxMissing is reported as the error; only when it is empty is
    // FindBoxProgram tried, and an empty program from it means its error is reported.
    const std::string missing = BoxMissing(ProbeBox());
    std::string program = missing.empty() ? FindBoxProgram(error) : "";
    if (program.empty()) {
        error = "sandbox=on: " + (missing.empty() ? error : missing);
        return false;
    }
    // The same program is given to every engine, boxed or not.
    for (EngineEntry& engine : options.engines)
        engine.boxProgram = program;
    return true;
}

} // namespace

bool ResolveEngines(RunOptions& options, std::string& error)
{
    char here[PATH_MAX];
    // Falls back to "." when getcwd fails, so relative paths then stay relative.
    const std::string folder = getcwd(here, sizeof here) ? here : ".";
    for (EngineEntry& engine : options.engines) {
        // Relies on CheckEngines having checked that each command has at least one word.
        std::vector<std::string> words = SplitCommand(engine.cmd);
        std::string reason;
        std::string path = FindProgram(words.front(), folder, reason);
        if (path.empty()) {
            error = "engine \"" + engine.name + "\": " + reason;
            return false;
        }
        // A relative path from FindProgram is made absolute with the starting folder, so engines
        // started in their game folders still find it.
        if (path.front() != '/')
            path = folder + "/" + path;
        words.front() = path;
        // arg= words come after the command's own words: cmd="./e -x" with arg=y gives
        // {"/start/e", "-x", "y"}.
        words.insert(words.end(), engine.args.begin(), engine.args.end());
        engine.words = words;
    }
    // The box program is looked up only after every command resolved; a failure there fails the
    // whole call.
    return FindBoxes(options, error);
}

std::string HelpText()
{
    return R"(Usage: tavlon-match -engine cmd=CMD [name=NAME] [KEY=VALUE...] -engine ... [OPTION...]

Plays engines against each other with the referee's own rules and verdicts.

Engines (one -engine per engine; -each KEY=VALUE... applies to all):
  cmd=CMD            the engine's command; a relative program path is taken
                     from the folder tavlon-match started in (required)
  name=NAME          the name in results and records (default: the program's
                     file name)
  proto=file|nboard  file: started once per move with "tavlon.in", answers in
                     "tavlon.out" (default); nboard: a persistent engine
                     speaking NBoard 2 on its standard input and output
  st=SECONDS|inf     wall-clock limit per move (default 10)
  timemargin=MS      grace past st before the move is lost on time (default 0)
  arg=WORD           one more argument for the engine (repeatable)
  depth=N            NBoard: sent as "set depth N" (default 12)
  restart=on|off     NBoard: a fresh engine for every game (default on);
                     off keeps it from game to game, started again only
                     after it ended or was stopped
  sandbox=on|off     run the engine in a box (see tavlon-box(1)): it reads
                     the system and its program's folder, writes only in its
                     game's folder, opens no socket and signals only its own
                     processes; breaking a limit below loses the game, named
                     "exceeds memory", "exceeds CPU time" or "exceeds file
                     size" (default off)
  mem=SIZE           boxed: address space of each process, bytes with an
                     optional K, M or G, or inf (default 1G)
  cpu=SECONDS|inf    boxed: processor seconds of each process (default: st
                     and timemargin rounded up; NBoard: inf, else counted
                     over the engine's whole life)
  fsize=SIZE|inf     boxed: largest file the engine may write (default 64M)
  procs=N            boxed: processes and threads at once (default 32)
  files=N            boxed: open files of each process (default 64)
  read=FOLDER        boxed: one more folder it may read (repeatable)

Games:
  -games N           games per pairing and round (default 2)
  -rounds N          rounds of the whole schedule (default 1)
  -repeat [on|off]   each opening twice with the colours swapped (default on);
                     -norepeat is -repeat off
  -concurrency N     games played at once, each in its own folders (default 1)
  -srand N           seed of the schedule and random openings (default: from
                     the clock; printed at the start)
  -tournament round-robin|gauntlet
                     more than two engines: everyone against everyone, or the
                     first against each other (default round-robin)
  -openings file=FILE [order=sequential|random] [start=K] [reflect=yes|no]
                     one opening a line as moves ("f5d6c3"); lists written for
                     the usual start position are reflected (a <-> h) unless
                     reflect=no (defaults: sequential, 1, yes)
  -openings random plies=N
                     random legal openings of N moves (0 to 30)
                     (default: no openings, every game from the start)

Results:
  -ratinginterval N  Elo lines every N games, 0 only at the end (default 10)
  -sprt elo0=E0 elo1=E1 alpha=A beta=B
                     stop when a hypothesis is accepted (two engines only;
                     defaults 0, 5, 0.05, 0.05)
  -results FILE      one JSON line per finished game (default: none)
  -recordout FILE    the games in GGF (default: none)
  -resume            continue the -results FILE of an interrupted run
  -logs DIR          the engines' standard error, one file per engine and game
                     (default: tavlon-match-logs/DATE-TIME-PID)

A cluster (see the README's section for judges):
  -shard I/N         play only the I-th of N slices of the schedule (0 <= I < N);
                     a game pair is never split (default: the whole schedule)
  -shard slurm       the slice of this task of a Slurm job array, from
                     SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN and _COUNT
  -slurm N           write FILE.shards.sbatch, a job array of N shards, and
                     FILE.merge.sbatch, for the -results FILE; play nothing
  -submit            with -slurm: submit both with sbatch, the merge waiting
                     for every shard to succeed
  -merge FILES...    (alone) the shards' results files, counted as one run
  --check-sandbox    what this machine supports of the box; status 0 when
                     sandbox=on can be used, 1 when not
  --help             this text

Exit status: 0 when the schedule or the SPRT finished, 1 for a command-line
or start-up error, 2 when interrupted (for -merge: when games are missing).
)";
}
