/*
 * Runs the tavlon-match program through the shell for fixture tests and reads back what it wrote.
 * SetUp gives each test a fresh folder, and Run changes into it so relative outputs such as logs
 * land there. Run also captures stdout and stderr in out.txt and err.txt, and TearDown deletes the
 * folder. The remaining helpers build the quoted shell line and pull game records and closing
 * standings out of files and text.
 */
#include "MatchProgram.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace fs = std::filesystem;

std::string Quote(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<nlohmann::json> ReadGames(const fs::path& path)
{
    std::vector<nlohmann::json> games;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "\r")
            games.push_back(nlohmann::json::parse(line));
    return games;
}

std::vector<std::string> RoundRobin()
{
    // The whole cmd="..." text plus the script words form one argument.
    const std::string engine = std::string("cmd=\"") + TEST_ENGINE + "\" ";
    return { "-engine", engine + "random 1", "name=one", "-engine", engine + "random 2", "name=two", "-engine",
        engine + "legal", "name=three", "-games", "4", "-openings", "random", "plies=4", "-srand", "7", "-logs",
        "logs" };
}

std::vector<std::string> TwoEngines()
{
    const std::string engine = std::string("cmd=\"") + TEST_ENGINE + "\" ";
    return { "-engine", engine + "random 1", "name=one", "-engine", engine + "random 2", "name=two", "-games", "10",
        "-openings", "random", "plies=6", "-srand", "11", "-logs", "logs" };
}

std::string Standings(const std::string& output)
{
    std::vector<std::pair<std::string, std::string>> scores; // the last line of each pairing, in order of the first
    std::string closing;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Score of ", 0) == 0) {
            const std::string pairing = line.substr(0, line.find(':'));
            const auto seen
                = std::find_if(scores.begin(), scores.end(), [&](const auto& score) { return score.first == pairing; });
            // Only the last Score line of each pairing is kept. Because closing restarts at every
            // Score line, it ends up holding just the lines after the final one, without Finished
            // game lines.
            if (seen == scores.end())
                scores.emplace_back(pairing, line);
            else
                seen->second = line;
            closing.clear();
        } else if (line.rfind("Finished game ", 0) != 0) {
            closing += line + "\n";
        }
    }
    std::string text;
    for (const auto& score : scores)
        text += score.second + "\n";
    return text + closing;
}

void MatchProgram::SetUp()
{
    char pattern[] = "/tmp/tavlon-match-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; if it fails, the assertion ends SetUp and folder_
    // stays empty, which TearDown checks.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
}

void MatchProgram::TearDown()
{
    if (!folder_.empty())
        fs::remove_all(folder_);
}

std::string CommandLine(const std::vector<std::string>& arguments)
{
    std::string command = Quote(TAVLON_MATCH);
    for (const std::string& argument : arguments)
        command += " " + Quote(argument);
    return command;
}

int MatchProgram::Run(const std::vector<std::string>& arguments)
{
    const std::string command = "cd " + Quote(folder_.string()) + " && " + CommandLine(arguments);
    const int status = std::system((command + " > out.txt 2> err.txt").c_str());
    out_ = ReadText(folder_ / "out.txt");
    err_ = ReadText(folder_ / "err.txt");
    // std::system gives a wait status, so a program killed by a signal yields -1 instead of an
    // exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
