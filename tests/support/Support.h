#pragma once

#include <filesystem>
#include <string>

// A fresh directory made the working directory for one test, removed after.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // The working directory before this one.
    const std::filesystem::path& Previous() const { return previous_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// A file in a folder of its own, away from the working directory, which is
// left where it was: for showing that nothing was written through a link.
class OutsideFile {
public:
    explicit OutsideFile(const std::string& bytes);
    const std::filesystem::path& Path() const { return path_; }

private:
    ScratchDir folder_;
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Writes an executable shell script.
void WriteScript(const std::filesystem::path& path, const std::string& body);
// Whether a process with this pid still exists and has not been reaped.
bool ProcessExists(int pid);
// Ends a process left running by a test.
void KillProcess(int pid);
// Handles window messages until the condition holds or about ten seconds of
// messages have passed; returns the condition.
template <class Condition> bool PumpUntil(Condition condition);
bool PumpFor(int milliseconds);

#include "Support.inl"
