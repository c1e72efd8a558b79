/*
 * Opens the descriptor non-blocking and close-on-exec, then wraps it in a stdio stream.
 */
#include "Files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

std::FILE* OpenWithoutWaiting(const char* name, const char* mode)
{
    // Any mode other than exactly "wb" opens read-only.
    const bool write = std::strcmp(mode, "wb") == 0;
    const int flags = (write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const int fd = open(name, flags, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        // The error from fdopen is kept across close.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}
