/*
 * Builds and enters the engine's box. It parses limit words such as mem=512M, turns them back into
 * the box program's command line, probes what the kernel offers, and applies the limits inside the
 * process that is about to run the engine. EnterBox keeps a fixed order: check Landlock, give the
 * process an identity of its own (a user namespace, or for root a fresh user id), set resource
 * limits, forbid new privileges, install the seccomp filter, and finally the Landlock rules.
 * BrokenLimit reads an engine's ending to name the limit it crossed.
 */
#include "Sandbox.h"

#include "Launcher.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Landlock's interface as the kernel documents it; the system headers may be
// older than the kernel, so the later parts are spelt out here.
constexpr uint32_t LandlockVersionQuery = 1; // LANDLOCK_CREATE_RULESET_VERSION
constexpr int LandlockPathBeneath = 1; // LANDLOCK_RULE_PATH_BENEATH
constexpr uint64_t FsExecute = 1 << 0;
constexpr uint64_t FsWriteFile = 1 << 1;
constexpr uint64_t FsReadFile = 1 << 2;
constexpr uint64_t FsReadDir = 1 << 3;
constexpr uint64_t FsTruncate = 1 << 14; // ABI 3
constexpr uint64_t FsIoctlDev = 1 << 15; // ABI 5
constexpr uint64_t NetBindTcp = 1 << 0; // ABI 4
constexpr uint64_t NetConnectTcp = 1 << 1; // ABI 4
constexpr uint64_t ScopeAbstractUnixSocket = 1 << 0; // ABI 6
constexpr uint64_t ScopeSignal = 1 << 1; // ABI 6
// Signals and abstract sockets are scoped from this ABI on.
constexpr int NeededAbi = 6;

// Laid out field for field like the kernel's ruleset attribute. Its size, passed with it, tells
// the kernel which fields are present.
struct RulesetAttr {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};

// Packed, so the descriptor follows the 64-bit rights with no padding, as in the kernel's rule
// layout.
struct PathBeneathAttr {
    uint64_t allowedAccess;
    int32_t parentFd;
} __attribute__((packed));

// Enough to run programs, read files and list folders, and nothing that writes.
constexpr uint64_t ReadRights = FsExecute | FsReadFile | FsReadDir;
// The rights a rule on a file (not a folder) may carry.
constexpr uint64_t FileRights = FsExecute | FsWriteFile | FsReadFile | FsTruncate | FsIoctlDev;

// The system an engine may read: programs, libraries, and what they read in
// /etc, /proc and /sys to start. Other folders (homes, /tmp, /srv, other
// games) stay closed.
const char* const SystemFolders[]
    = { "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/opt", "/proc", "/sys/devices/system/cpu" };
const char* const SystemFiles[] = { "/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/localtime",
    "/etc/timezone", "/etc/passwd", "/etc/group", "/etc/nsswitch.conf", "/etc/host.conf", "/etc/hosts", "/etc/gai.conf",
    "/etc/locale.alias", "/etc/os-release", "/etc/alternatives", "/etc/mime.types", "/dev/random", "/dev/urandom" };
const char* const Sinks[] = { "/dev/null", "/dev/zero", "/dev/full" };

int LandlockAbi()
{
    // With no attributes and the version flag, the call returns the ABI number instead of creating
    // a ruleset; an error, such as no Landlock at all, reads as 0.
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LandlockVersionQuery);
    return abi < 0 ? 0 : int(abi);
}

uint64_t FsRights(int abi)
{
    // Each ABI adds access bits in order, so the handled set is every bit below the first unknown
    // one. ABI 6 gives (1 << 16) - 1, which includes FsIoctlDev at bit 15; ABI 3 gives bits 0 to
    // 14, which include FsTruncate.
    return abi >= 5 ? (uint64_t(1) << 16) - 1
        : abi >= 3  ? (uint64_t(1) << 15) - 1
        : abi >= 2  ? (uint64_t(1) << 14) - 1
                    : (uint64_t(1) << 13) - 1;
}

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string MissingLine(int abi)
{
    if (abi == 0)
        return "the kernel offers no Landlock (Linux 5.13 or later, with Landlock turned on, is needed)";
    return "the kernel's Landlock (ABI " + std::to_string(abi)
        + ") cannot confine signals and abstract sockets (ABI 6, Linux 6.12, is needed)";
}

std::string SizeWord(uint64_t value)
{
    return value == BoxLimits::Unlimited ? "inf" : std::to_string(value);
}

// A decimal count with an optional binary K, M or G; false when malformed or
// beyond 64 bits.
bool ParseSize(const std::string& text, bool withUnit, uint64_t& value)
{
    // At most 19 digits are taken, so stoull cannot overflow: nineteen nines stay below 2^64.
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 19)
        return false;
    value = std::stoull(text.substr(0, digits));
    const std::string unit = text.substr(digits);
    if (unit.empty())
        return true;
    if (!withUnit || unit.size() != 1)
        return false;
    const int shift = std::string("kK").find(unit[0]) != std::string::npos ? 10
        : std::string("mM").find(unit[0]) != std::string::npos             ? 20
        : std::string("gG").find(unit[0]) != std::string::npos             ? 30
                                                                           : -1;
    // The unit must not shift bits out of the value. "512M" gives 512 << 20 = 536870912, while a
    // value above UINT64_MAX >> 20 with M is refused. A second letter, or a unit where none is
    // allowed, fails as well.
    if (shift < 0 || value > (UINT64_MAX >> shift))
        return false;
    value <<= shift;
    return true;
}

// Forks a child that runs check and tells whether it exited 0.
template <typename Check> bool InChild(Check check)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        _exit(check() ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A child killed by a signal, or a fork that failed, counts as a failed check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool UserNamespacesAllowed(bool root)
{
    // The test runs in a child because a successful unshare or change of ids cannot be undone. As
    // root, the child first drops its groups and ids, so the test shows what an ordinary id may
    // do.
    return InChild([root] {
        if (root
            && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0
                || setresuid(65534, 65534, 65534) != 0))
            return false;
        return unshare(CLONE_NEWUSER) == 0;
    });
}

bool WriteText(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return written;
}

// An ordinary user counts the engine's processes in a user namespace of its
// own, so that procs= is not shared with the user's other programs.
bool OwnUserNamespace(std::string& error)
{
    // The ids are read before unshare because the maps written after it name the ids outside the
    // namespace. Each map "uid uid 1" keeps one id, the same inside and out.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER) != 0) {
        error = Errno("this system allows no user namespace for the engine, which the process limit (procs=) needs");
        return false;
    }
    // An unprivileged process must deny setgroups before it may write gid_map.
    if (!WriteText("/proc/self/setgroups", "deny")
        || !WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1")
        || !WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        error = Errno("cannot map the engine's user id");
        return false;
    }
    return true;
}

// The kernel never limits the processes of root, so root's engine gets a user
// id of its own, unused by anyone else while it lives, and keeps only the
// override of file permissions; where it may go is Landlock's to say.
bool OwnUserId(std::string& error)
{
    // For pid 1234 this gives 1073741824 + 1234 = 1073743058.
    const uid_t id = (uid_t(1) << 30) + uid_t(getpid());
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    data[0].effective = data[0].permitted = data[0].inheritable = 1u << CAP_DAC_OVERRIDE;
    // The order matters. KEEPCAPS keeps the permitted set across the change away from uid 0, and
    // the groups and gid change while uid 0 still allows it. capset then narrows every set to
    // DAC_OVERRIDE. Raising it as ambient, which needs it both permitted and inheritable, lets it
    // survive execve.
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0
        || setresuid(id, id, id) != 0 || syscall(SYS_capset, &header, data) != 0
        || prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_DAC_OVERRIDE, 0, 0) != 0) {
        error = Errno("cannot give the engine a user id of its own");
        return false;
    }
    return true;
}

bool Limit(int resource, uint64_t soft, uint64_t hard, const char* name, std::string& error)
{
    rlimit current {};
    getrlimit(resource, &current);
    rlimit wanted { rlim_t(soft), rlim_t(hard) };
    // Never above what this process may have: a stricter limit holds.
    wanted.rlim_max = std::min(wanted.rlim_max, current.rlim_max);
    // The soft value is then kept at or below the hard one: asking for 8G where this process may
    // have only 2G sets both values to 2G.
    wanted.rlim_cur = std::min(wanted.rlim_cur, wanted.rlim_max);
    if (setrlimit(resource, &wanted) != 0) {
        error = Errno(std::string("cannot set the limit ") + name);
        return false;
    }
    return true;
}

rlim_t Rlim(uint64_t value)
{
    return value == BoxLimits::Unlimited ? RLIM_INFINITY : rlim_t(value);
}

bool SetLimits(const BoxLimits& limits, std::string& error)
{
    // The soft CPU limit sends SIGXCPU; the hard one a second later kills an
    // engine that ignores it.
    const rlim_t cpu = Rlim(limits.cpuSeconds);
    // Each limit is set in turn, and the first failure stops the rest and leaves its message. For
    // cpu=10 the soft limit is 10 seconds and the hard limit 11; mem= gives RLIMIT_AS as both
    // values.
    return Limit(RLIMIT_AS, Rlim(limits.memory), Rlim(limits.memory), "mem=", error)
        && Limit(RLIMIT_CPU, cpu, cpu == RLIM_INFINITY ? cpu : cpu + 1, "cpu=", error)
        && Limit(RLIMIT_FSIZE, Rlim(limits.fileSize), Rlim(limits.fileSize), "fsize=", error)
        && Limit(RLIMIT_NPROC, limits.processes, limits.processes, "procs=", error)
        && Limit(RLIMIT_NOFILE, limits.openFiles, limits.openFiles, "files=", error)
        && Limit(RLIMIT_CORE, 0, 0, "on core dumps", error);
}

// No socket of any kind, so no network, no display and no other local
// service; pairs of connected sockets stay, as they reach nothing outside.
// io_uring could open sockets past the filter, and file handles could open
// files past Landlock.
bool ForbidSockets(std::string& error)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    // The default action allows every call. Only the three calls named here fail, socket with
    // EACCES and the other two with EPERM, so the engine sees an ordinary error instead of being
    // killed.
    const bool built = filter && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(io_uring_setup), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(open_by_handle_at), 0) == 0;
    // Loading needs no_new_privs (or CAP_SYS_ADMIN), which EnterBox sets first. The loaded filter
    // also binds every process the engine starts.
    const int loaded = built ? seccomp_load(filter) : -1;
    seccomp_release(filter);
    if (loaded != 0) {
        error = "cannot forbid sockets: the kernel refused the seccomp filter";
        return false;
    }
    return true;
}

// Allows rights beneath path; a path that does not exist is skipped when
// optional.
bool AllowBeneath(int ruleset, const std::string& path, uint64_t rights, bool optional, std::string& error)
{
    // O_PATH names the file without needing read permission on it.
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        if (optional)
            return true;
        error = Errno("cannot open \"" + path + "\" for the box");
        return false;
    }
    struct stat info { };
    fstat(fd, &info);
    // The kernel refuses folder-only rights on a rule for a file, so those rights are masked with
    // FileRights unless the path is a folder.
    PathBeneathAttr rule { S_ISDIR(info.st_mode) ? rights : rights & FileRights, fd };
    const bool added = syscall(SYS_landlock_add_rule, ruleset, LandlockPathBeneath, &rule, 0) == 0;
    if (!added)
        error = Errno("cannot add \"" + path + "\" to the box");
    close(fd);
    return added;
}

bool AllowFiles(int ruleset, uint64_t handled, const std::string& here, const std::vector<std::string>& readable,
    std::string& error)
{
    // System paths are optional, so a path that is absent is skipped. A read= folder, or the
    // current folder, that cannot be opened fails the whole box.
    for (const char* folder : SystemFolders)
        if (!AllowBeneath(ruleset, folder, ReadRights, true, error))
            return false;
    for (const char* file : SystemFiles)
        if (!AllowBeneath(ruleset, file, ReadRights, true, error))
            return false;
    for (const char* sink : Sinks)
        if (!AllowBeneath(ruleset, sink, FsReadFile | FsWriteFile | FsTruncate, true, error))
            return false;
    for (const std::string& folder : readable)
        if (!AllowBeneath(ruleset, folder, ReadRights, false, error))
            return false;
    // Only the current folder gets every handled right beneath it, which includes writing,
    // creating and removing.
    return AllowBeneath(ruleset, here, handled, false, error);
}

// Files as AllowFiles says; no TCP; no abstract socket or signal reaching
// outside the box.
bool RestrictWithLandlock(
    int abi, const std::string& here, const std::vector<std::string>& readable, std::string& error)
{
    // TCP is handled but no network rule is added, so every TCP bind and connect is denied. The
    // scopes block abstract sockets and signals aimed at processes outside this Landlock domain.
    const RulesetAttr attributes { FsRights(abi), NetBindTcp | NetConnectTcp, ScopeAbstractUnixSocket | ScopeSignal };
    const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0) {
        error = Errno("cannot create the Landlock rules");
        return false;
    }
    bool restricted = AllowFiles(ruleset, attributes.handledAccessFs, here, readable, error);
    if (restricted && syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        error = Errno("cannot restrict the engine with Landlock");
        restricted = false;
    }
    // The ruleset descriptor is closed after restrict_self; the restriction stays on the process
    // and on everything it starts.
    close(ruleset);
    return restricted;
}

std::string FolderOf(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath resolves links, so the folder made readable is where the program file really lies:
    // "/usr/games/eng" gives "/usr/games", and "/eng" gives "/".
    if (!realpath(path.c_str(), resolved))
        return {};
    const std::string full = resolved;
    const size_t slash = full.rfind('/');
    return slash == 0 ? "/" : full.substr(0, slash);
}

std::string Yes(bool yes)
{
    return yes ? "yes" : "no";
}

} // namespace

bool ParseBoxLimit(const std::string& word, BoxLimits& limits, std::string& error)
{
    const size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    // A word without "=" is refused before its key is looked at. read= may repeat and collects
    // folders, while any other key given twice keeps its last value.
    bool good = false;
    if (equals == std::string::npos) {
        error = "\"" + word + "\" is not a limit (KEY=VALUE)";
        return false;
    }
    if (key == "read") {
        good = !value.empty();
        if (good)
            limits.readable.push_back(value);
    } else if (key == "mem" || key == "cpu" || key == "fsize") {
        uint64_t& target = key == "mem" ? limits.memory : key == "cpu" ? limits.cpuSeconds : limits.fileSize;
        // "inf" stores Unlimited. Otherwise mem= and fsize= accept a K, M or G unit, and cpu=
        // takes whole seconds only: "mem=256M" stores 268435456.
        good = value == "inf" ? (target = BoxLimits::Unlimited, true) : ParseSize(value, key != "cpu", target);
    } else if (key == "procs" || key == "files") {
        uint64_t& target = key == "procs" ? limits.processes : limits.openFiles;
        // procs= and files= take no unit and no inf, and 0 is refused.
        good = ParseSize(value, false, target) && target > 0;
    } else {
        error = "unknown limit \"" + key + "\" (mem=, cpu=, fsize=, procs=, files=, read=)";
        return false;
    }
    if (!good)
        error = "bad value \"" + value + "\" for " + key + "=";
    return good;
}

std::vector<std::string> BoxLimitWords(const BoxLimits& limits)
{
    // The words are written in the form ParseBoxLimit reads, so the limits can be passed as words
    // and parsed back.
    std::vector<std::string> words { "mem=" + SizeWord(limits.memory), "cpu=" + SizeWord(limits.cpuSeconds),
        "fsize=" + SizeWord(limits.fileSize), "procs=" + std::to_string(limits.processes),
        "files=" + std::to_string(limits.openFiles) };
    for (const std::string& folder : limits.readable)
        words.push_back("read=" + folder);
    return words;
}

std::string BrokenLimit(const BoxLimits& limits, int status, const EngineUsage& usage)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // The CPU limit in seconds, times 1000000, is compared with the microseconds used. For
        // cpu=10, a SIGKILL after 10000000 µs or more counts as the hard CPU limit.
        const bool pastCpu = limits.cpuSeconds != BoxLimits::Unlimited
            && uint64_t(usage.cpuMicroseconds) >= limits.cpuSeconds * 1000000;
        if (signal == SIGXCPU || (signal == SIGKILL && pastCpu))
            return "exceeds CPU time";
        if (signal == SIGXFSZ)
            return "exceeds file size";
    }
    const bool failed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
    // Memory is judged by use, not by a signal: a failed engine whose peak resident size reached
    // half the address-space limit counts. For mem=512M that threshold is 262144 KiB.
    if (failed && limits.memory != BoxLimits::Unlimited && uint64_t(usage.peakKiB) * 1024 >= limits.memory / 2)
        return "exceeds memory";
    return {};
}

BoxSupport ProbeBox()
{
    BoxSupport support;
    support.landlockAbi = LandlockAbi();
    uint32_t action = SECCOMP_RET_ERRNO;
    // Asks whether the kernel's seccomp offers the errno action that the socket filter uses.
    support.seccomp = syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
    support.root = geteuid() == 0;
    support.userNamespaces = UserNamespacesAllowed(support.root);
    return support;
}

std::string BoxMissing(const BoxSupport& support)
{
    // The checks run in order, and only the first thing missing is named. Root needs no user
    // namespaces, because OwnUserId serves instead.
    if (support.landlockAbi < NeededAbi)
        return MissingLine(support.landlockAbi);
    if (!support.seccomp)
        return "the kernel offers no seccomp filters, which keep the engine from opening sockets";
    if (!support.root && !support.userNamespaces)
        return "this system allows no user namespaces for ordinary users, which the process limit (procs=) needs";
    return {};
}

std::string DescribeBox(const BoxSupport& support)
{
    const bool landlock = support.landlockAbi >= 1;
    const bool scoped = support.landlockAbi >= NeededAbi;
    const bool processes = support.root || support.userNamespaces;
    const std::string missing = BoxMissing(support);
    std::string text = "Landlock: " + (landlock ? "ABI " + std::to_string(support.landlockAbi) : "none") + "\n";
    text += "files: " + Yes(landlock)
        + " (Landlock: read the system and the engine's folder, write beneath the game's)\n";
    text += "network: " + Yes(scoped && support.seccomp)
        + " (seccomp: no sockets; Landlock: no TCP, no abstract Unix sockets outside the box)\n";
    text += "signals: " + Yes(scoped) + " (Landlock signal scope: only the engine's own processes)\n";
    text += "processes: " + Yes(processes)
        + (support.root ? " (a user id of its own for each engine, since root's processes are never counted)\n"
                        : " (a user namespace of its own, counted by RLIMIT_NPROC)\n");
    text += "limits: yes (address space, CPU seconds, file size, open files, no core dumps)\n";
    text += "user namespaces for ordinary users: " + Yes(support.userNamespaces) + "\n";
    text += "sandbox=on: " + (missing.empty() ? std::string("available") : "unavailable: " + missing) + "\n";
    return text;
}

bool EnterBox(const BoxLimits& limits, const std::string& program, std::string& error)
{
    const int abi = LandlockAbi();
    if (abi < NeededAbi) {
        error = MissingLine(abi);
        return false;
    }
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) {
        error = Errno("cannot tell the current folder");
        return false;
    }
    // The program's folder is resolved before Landlock closes other paths, and then it is made
    // readable along with the read= folders.
    const std::string folder = FolderOf(program);
    if (folder.empty()) {
        error = Errno("cannot find \"" + program + "\"");
        return false;
    }
    std::vector<std::string> readable = limits.readable;
    readable.push_back(folder);
    // The identity comes first, so procs= counts the processes of the new user id or namespace.
    const bool identity = geteuid() == 0 ? OwnUserId(error) : OwnUserNamespace(error);
    if (!identity || !SetLimits(limits, error))
        return false;
    // no_new_privs must be set before both seccomp and landlock_restrict_self, since each requires
    // it when the process lacks CAP_SYS_ADMIN.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = Errno("cannot forbid new privileges");
        return false;
    }
    return ForbidSockets(error) && RestrictWithLandlock(abi, here, readable, error);
}

std::string FindBoxProgram(std::string& error)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, size_t(length)) : std::string();
    // The trailing slash is kept. With no path, rfind gives npos, and npos + 1 is 0, so the folder
    // becomes empty.
    folder = folder.substr(0, folder.rfind('/') + 1);
    // FindProgram reads an empty folder as the current one, so an unknown folder becomes
    // "/nonexistent"; the search then rests on PATH.
    std::string found = FindProgram("tavlon-box", folder.empty() ? "/nonexistent" : folder, error);
    if (found.empty())
        error = "the box program tavlon-box is neither beside this program nor on PATH";
    return found;
}

std::vector<std::string> BoxedCommand(const std::string& boxProgram, const BoxLimits& limits,
    const std::string& program, const std::vector<std::string>& words)
{
    // For words {"eng", "-d"} the result is the box program, the limit words, "--", the resolved
    // program path, then "-d". The first word is replaced by program.
    std::vector<std::string> command { boxProgram };
    for (std::string& word : BoxLimitWords(limits))
        command.push_back(std::move(word));
    command.push_back("--");
    command.push_back(program);
    if (!words.empty())
        command.insert(command.end(), words.begin() + 1, words.end());
    return command;
}
