/*
 * Reads and writes the engine command as one line, reading only a bounded head of the file.
 */
#include "Settings.h"

#include "Files.h"

std::optional<std::string> ParseSettings(std::string_view bytes)
{
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    line = line.substr(0, line.find('\0'));
    if (line.size() > CommandBound || line.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos)
        return std::nullopt;
    return std::string(line);
}

std::optional<std::string> ReadSettings(const char* path)
{
    std::FILE* file = OpenWithoutWaiting(path, "rb");
    if (!file)
        return std::nullopt;
    std::string head(SettingsHead, '\0');
    // At most SettingsHead bytes are read. A first line that runs past them still keeps more than
    // CommandBound bytes, so it is refused.
    head.resize(std::fread(head.data(), 1, head.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return ParseSettings(head);
}

std::string SettingsText(const std::string& command)
{
    return command + "\r\n";
}
