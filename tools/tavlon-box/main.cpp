// tavlon-box [LIMIT...] -- COMMAND [ARGUMENT...]: runs an untrusted engine in
// the box, in the current folder, in this process's own place.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "launcher/Launcher.h"
#include "launcher/Sandbox.h"

namespace {

// Exit statuses of our own, as other programs that run a command use them.
constexpr int BoxFailed = 125;
// 126 and 127 tell a command that could not be run apart from one that was not found, as the usage
// text explains.
constexpr int CannotRun = 126;
constexpr int NotFound = 127;

const char* const Usage = R"(Usage: tavlon-box [LIMIT...] -- COMMAND [ARGUMENT...]
       tavlon-box --check
Runs COMMAND in a box in the current folder. It may read the system and its
program's folder, read and write beneath the current folder, open no socket,
signal only the processes it starts, and use no more than its limits:
  mem=SIZE      address space of each process                [1G]
  cpu=SECONDS   processor seconds of each process            [10]
  fsize=SIZE    largest file it may write                    [64M]
  procs=N       processes and threads at once                [32]
  files=N       open files of each process                   [64]
  read=FOLDER   one more folder it may read (may be repeated)
SIZE is bytes with an optional K, M or G; "inf" lifts mem=, cpu= and fsize=.
--check prints what this machine supports; status 0 when the box can be used.
Exit status: the command's; 125 when the box cannot be set up, 126 when the
command cannot be run, 127 when it is not found.
)";

// Prints the message on stderr under the tool's name and hands back the status, so callers can
// write return Fail(...).
int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "tavlon-box: %s\n", message.c_str());
    return status;
}

// Exits with 0 only when BoxMissing lists nothing the box needs.
int Check()
{
    const BoxSupport support = ProbeBox();
    std::fputs(DescribeBox(support).c_str(), stdout);
    return BoxMissing(support).empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    BoxLimits limits;
    std::string error;
    int first = 1;
    // Leading words of the form NAME=VALUE are limits. The loop stops after "--", or at the first
    // word without '=', which becomes the command, so "cpu=5 ./engine x" runs ./engine with
    // argument x.
    for (; first < argc; ++first) {
        const std::string word = argv[first];
        if (word == "--") {
            ++first;
            break;
        }
        if (word == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (word == "--check")
            return Check();
        // Any other word starting with "--" is refused rather than taken for a command.
        if (word.rfind("--", 0) == 0)
            return Fail(BoxFailed, "unknown option \"" + word + "\" (see --help)");
        if (word.find('=') == std::string::npos)
            break;
        if (!ParseBoxLimit(word, limits, error))
            return Fail(BoxFailed, error);
    }
    if (first >= argc)
        return Fail(BoxFailed, "no command to run (see --help)");
    // An empty result from FindProgram, which is given "." as the folder, means the command was
    // not found, and the tool exits with 127.
    const std::string program = FindProgram(argv[first], ".", error);
    if (program.empty())
        return Fail(NotFound, error);
    // EnterBox works on this process itself, so the command that execv starts below begins inside
    // the box.
    if (!EnterBox(limits, program, error))
        return Fail(BoxFailed, "cannot box the engine: " + error);
    // execv replaces this process and returns only on failure; argv + first passes the command's
    // name and arguments as they were given, still ending with argv's null.
    execv(program.c_str(), argv + first);
    // Reached only when execv failed, with errno saying why.
    return Fail(CannotRun, "cannot run \"" + program + "\": " + std::strerror(errno));
}
