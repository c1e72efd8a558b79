#pragma once

#include <cstdio>
#include <string_view>

// Opens a file for reading ("rb") or for writing from empty ("wb") without
// ever waiting: a named pipe or a device left in the file's place cannot
// stall the referee. Null with errno set on failure.
std::FILE* OpenWithoutWaiting(const char* name, const char* mode);

// Replaces the file with exactly these bytes, atomically: they are written to
// a new file in the same folder, which then takes the name. A reader never
// sees half a file, a failed write leaves the old file as it was, and
// whatever stood under the name (a symbolic link, a named pipe) is replaced,
// never followed. False, with errno set, when it could not be written whole.
bool WriteWholeFile(const char* name, std::string_view bytes);

// Removes the file so that nothing of it can be read under its name. True
// when no file of that name is left, also when there was none; false, with
// errno set, otherwise.
bool RemoveFile(const char* name);
