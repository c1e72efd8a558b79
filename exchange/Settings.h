#pragma once

// The engine command kept between runs in "settings": one line, ended with
// CR LF when the referee writes it.

#include <optional>
#include <string>
#include <string_view>

constexpr const char* SettingsFile = "settings";
// No command line typed into a box comes near this many bytes; a longer line
// is not taken as a command.
constexpr size_t CommandBound = 4096;
// Enough of the file to hold a command at the bound and its line end.
constexpr size_t SettingsHead = CommandBound + 2;

// The command the file's bytes hold: its first line without its line end (LF,
// CR LF, or a CR that ends the file), up to the first NUL byte, every other
// byte kept as it is. Nothing when that holds only white space or is longer
// than CommandBound.
std::optional<std::string> ParseSettings(std::string_view bytes);
// Nothing as well when the file cannot be opened or read.
std::optional<std::string> ReadSettings(const char* path = SettingsFile);
// The file's bytes for a command.
std::string SettingsText(const std::string& command);
