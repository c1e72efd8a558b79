#pragma once

#include <cstdio>

// Opens a file in the working directory for reading ("rb") or for writing
// from empty ("wb") without ever waiting: a named pipe or a device left in the
// file's place cannot stall the window. Null with errno set on failure.
std::FILE* OpenWithoutWaiting(const char* name, const char* mode);
