// The kept engine command against a model of its reading: the bytes of the
// first line up to its line end (LF, or CR before an LF or the end of the
// file) or a NUL, nothing when that is white space only or longer than the
// bound.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Property.h"
#include "exchange/Settings.h"

namespace {

std::optional<std::string> Model(std::string_view bytes)
{
    std::string command;
    for (size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        const bool lineEnd = c == '\n' || (c == '\r' && (at + 1 == bytes.size() || bytes[at + 1] == '\n'));
        if (lineEnd || c == '\0')
            break;
        command += c;
    }
    if (command.size() > CommandBound || command.find_first_not_of(" \t\n\v\f\r") == std::string::npos)
        return std::nullopt;
    return command;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> command = ParseSettings(bytes);
    Require(command == Model(bytes), "the command reads as the rules say");
    Require(ParseSettings(bytes.substr(0, SettingsHead)) == command, "the bounded read of the file reads the same");
    if (!command)
        return 0;
    Require(command->size() <= CommandBound, "a command is never longer than the bound");
    Require(bytes.starts_with(*command), "a command keeps every byte of the file as it stands");
    Require(ParseSettings(SettingsText(*command)) == command, "a command written back reads the same");
    return 0;
}
