/*
 * Test support code. ScratchDir makes a fresh temporary directory with mkdtemp, changes into it,
 * and on destruction changes back and deletes it. OutsideFile writes one file in its own scratch
 * directory and then returns to the previous working directory. The remaining helpers read and
 * write files, check and kill processes, and pump application messages for a set time.
 */
#include "Support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>

#include "platform/Forms.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
    : previous_(fs::current_path())
{
    std::string pattern = (fs::temp_directory_path() / "tavlon-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern afterwards holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
    fs::current_path(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    // Owner permissions are restored first so that a test which took them away still leaves a
    // removable tree.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

OutsideFile::OutsideFile(const std::string& bytes)
    : path_(folder_.Path() / "precious")
{
    WriteFile(path_, bytes);
    // The member ScratchDir changed into its folder, so this moves back and leaves the file
    // outside the working directory.
    fs::current_path(folder_.Previous());
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void WriteScript(const fs::path& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

bool ProcessExists(int pid)
{
    // EPERM means the process exists but belongs to someone else.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

void KillProcess(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    // Reaping the killed child keeps it from lingering as a zombie that ProcessExists would still
    // see.
    waitpid(pid, nullptr, 0);
}

bool PumpFor(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Always returns true, so a call can stand inside an ASSERT.
    return true;
}
