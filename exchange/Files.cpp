/*
 * Opens, replaces and removes the files the referee shares with an engine, through raw
 * descriptors. A whole-file write goes to a fresh hidden file in the same folder, which is then
 * renamed over the name, so a reader sees either the old bytes or the new ones.
 */
#include "Files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// ".name.XXXXXXXX" beside the file, created here and by nobody else.
int CreateBeside(const std::string& name, std::string& temporary)
{
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string base = name.substr(folder.size());
    // Only a name already taken (EEXIST) is retried with a new suffix, up to 100 times; any other
    // error ends the loop at once with errno set. For "games/pos" one try is
    // "games/.pos.1a2b3c4d".
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint32_t random = 0;
        if (getrandom(&random, sizeof random, 0) != sizeof random)
            random = std::uint32_t(getpid()) * 2654435761u + std::uint32_t(attempt);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random));
        temporary = folder + "." + base + "." + suffix;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (written <= 0)
            return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

} // namespace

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
    std::string temporary;
    const int fd = CreateBeside(name, temporary);
    if (fd < 0)
        return false;
    bool done = WriteAll(fd, bytes);
    // errno is kept from the first step that fails, so the close, rename or unlink that follow
    // cannot overwrite the reason reported.
    int error = errno;
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && rename(temporary.c_str(), name) == 0)
        return true;
    if (done)
        error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
}

bool RemoveFile(const char* name)
{
    // A name that is already gone (ENOENT) counts as removed.
    return unlink(name) == 0 || errno == ENOENT;
}
