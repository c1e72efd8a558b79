#include "Files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

std::FILE* OpenWithoutWaiting(const char* name, const char* mode)
{
    const bool write = std::strcmp(mode, "wb") == 0;
    const int flags = (write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    const int fd = open(name, flags, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

bool WriteWholeFile(const char* name, std::string_view bytes)
{
    std::FILE* file = OpenWithoutWaiting(name, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written)
        errno = error;
    return written && closed;
}
