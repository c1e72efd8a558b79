#pragma once

#include <cstdio>
#include <string_view>

// Opens a file for reading ("rb") or for writing from empty ("wb") without
// ever waiting: a named pipe or a device left in the file's place cannot
// stall the referee. Null with errno set on failure.
std::FILE* OpenWithoutWaiting(const char* name, const char* mode);

// Creates or replaces the file with exactly these bytes. False, with errno
// set, when it could not be written whole.
bool WriteWholeFile(const char* name, std::string_view bytes);
