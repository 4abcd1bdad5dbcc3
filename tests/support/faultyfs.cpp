// faultyfs: a FUSE file system for tests that mirrors a backing folder read-write and misbehaves on
// demand, like a share that stops answering, a disc that cannot be read half way or a full stick.
//
//   faultyfs --backing DIR --rules FILE [--log FILE] MOUNTPOINT [-o FUSE options...]
//
// It runs in the foreground with several threads, so one blocked operation does not hold up the
// others. One exception, in the kernel: this library does not ask for parallel look-ups, so while the
// first look-up of a name in a folder is stalled, first look-ups of other names in that folder wait
// too; a name looked up before is checked again without that lock (stat it before the stall).
// The rules file is read again whenever it changes (replace it atomically); one rule per line, fields
// separated by tabs so that paths may hold spaces; paths are relative to the mount's root ("/" is
// every path, "/out" is that entry and everything under it):
//
//   stall  OP  PATH  [UNTIL]         OP on PATH blocks while the rule stands, or until UNTIL
//   hang   OP  PATH                  the same, deaf to the caller's interruption (a share mounted
//                                    hard: the caller cannot die, not even killed, until it answers)
//                                    (milliseconds since the epoch, CLOCK_REALTIME)
//   delay  OP  PATH  MS              OP on PATH waits MS milliseconds first
//   fail   OP  PATH  ERRNO [OFFSET]  OP on PATH fails with ERRNO (a name such as EIO, or a number);
//                                    with an OFFSET (read and write only) the bytes before it pass,
//                                    a request that crosses it is cut short there, and from it on
//                                    every request fails
//
// OP is an operation's name (getattr, read, write, fsync, rename, ...) or "any". A stalled or delayed
// operation gives up when the caller is interrupted (EINTR) or the file system is ending (EIO), so an
// unmount or SIGTERM always gets through. Files are opened with direct I/O, so every read and write
// reaches the rules and the page cache hides nothing. With --log, every operation appends a line
// "OP<TAB>PATH[<TAB>PATH2]" to FILE as it starts (tests check what was flushed before a rename).

#define FUSE_USE_VERSION 312

#include <fuse.h>
#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

struct Rule
{
    enum Kind { Stall, Hang, Delay, Fail } kind;
    std::string op;
    std::string path;
    long long value = 0;   // stall: the deadline (0: none); delay: milliseconds; fail: errno
    long long offset = -1; // fail: where reads or writes begin to fail (-1: every request)
};

std::string g_backing;
int g_backingFd = -1;
std::string g_rulesPath;
int g_logFd = -1;

std::mutex g_rulesMutex;
std::vector<Rule> g_rules;
struct stat g_rulesStamp
{
};

const struct
{
    const char *name;
    int value;
} errnoNames[] = {
    {"EIO", EIO},           {"ENOSPC", ENOSPC},       {"EFBIG", EFBIG},   {"EDQUOT", EDQUOT},
    {"EACCES", EACCES},     {"EPERM", EPERM},         {"EROFS", EROFS},   {"ENOENT", ENOENT},
    {"ENOTCONN", ENOTCONN}, {"ETIMEDOUT", ETIMEDOUT}, {"EXDEV", EXDEV},   {"EINVAL", EINVAL},
    {"EBUSY", EBUSY},       {"ENODEV", ENODEV},       {"ESTALE", ESTALE}, {"EAGAIN", EAGAIN},
};

int parseErrno(const std::string &text)
{
    for (const auto &e : errnoNames) {
        if (text == e.name)
            return e.value;
    }
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return (end && *end == '\0' && value > 0 && value < 4096) ? int(value) : 0;
}

bool parseNumber(const std::string &text, long long &out)
{
    char *end = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && !text.empty() && end && *end == '\0' && out >= 0;
}

std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::vector<Rule> parseRules(const std::string &text)
{
    std::vector<Rule> rules;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = splitTabs(line);
        Rule rule{Rule::Stall, {}, {}, 0, -1};
        bool ok = f.size() >= 3 && !f[1].empty() && !f[2].empty() && f[2][0] == '/';
        if (ok) {
            rule.op = f[1];
            rule.path = f[2].size() > 1 && f[2].back() == '/' ? f[2].substr(0, f[2].size() - 1) : f[2];
        }
        if (ok && f[0] == "stall") {
            rule.kind = Rule::Stall;
            ok = f.size() == 3 || (f.size() == 4 && parseNumber(f[3], rule.value));
        } else if (ok && f[0] == "hang") {
            rule.kind = Rule::Hang;
            ok = f.size() == 3;
        } else if (ok && f[0] == "delay") {
            rule.kind = Rule::Delay;
            ok = f.size() == 4 && parseNumber(f[3], rule.value);
        } else if (ok && f[0] == "fail") {
            rule.kind = Rule::Fail;
            ok = (f.size() == 4 || f.size() == 5) && (rule.value = parseErrno(f[3])) != 0 &&
                 (f.size() == 4 || parseNumber(f[4], rule.offset));
        } else {
            ok = false;
        }
        if (ok)
            rules.push_back(rule);
        else
            std::fprintf(stderr, "faultyfs: rule ignored: %s\n", line.c_str());
    }
    return rules;
}

// Reads the rules again when the file changed since the last look. Called with the lock held.
void refreshRules()
{
    struct stat st
    {
    };
    if (::stat(g_rulesPath.c_str(), &st) != 0) {
        if (g_rulesStamp.st_ino != 0)
            g_rules.clear();
        g_rulesStamp = {};
        return;
    }
    if (st.st_ino == g_rulesStamp.st_ino && st.st_size == g_rulesStamp.st_size &&
        st.st_mtim.tv_sec == g_rulesStamp.st_mtim.tv_sec &&
        st.st_mtim.tv_nsec == g_rulesStamp.st_mtim.tv_nsec)
        return;
    std::string text;
    if (FILE *file = std::fopen(g_rulesPath.c_str(), "re")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, n);
        std::fclose(file);
    }
    g_rules = parseRules(text);
    g_rulesStamp = st;
}

bool pathMatches(const std::string &rulePath, const char *path)
{
    if (!path)
        return false;
    if (rulePath == "/")
        return true;
    const std::size_t n = rulePath.size();
    return std::strncmp(path, rulePath.c_str(), n) == 0 && (path[n] == '\0' || path[n] == '/');
}

bool ruleApplies(const Rule &rule, const char *op, const char *path, const char *path2)
{
    return (rule.op == "any" || rule.op == op) &&
           (pathMatches(rule.path, path) || pathMatches(rule.path, path2));
}

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool ending()
{
    struct fuse_context *context = fuse_get_context();
    return context && context->fuse && fuse_session_exited(fuse_get_session(context->fuse));
}

// Waits a short slice; answers why the operation must give up, if it must.
int pause10ms()
{
    if (ending())
        return EIO;
    if (fuse_interrupted())
        return EINTR;
    const struct timespec slice
    {
        0, 10 * 1000 * 1000
    };
    ::nanosleep(&slice, nullptr);
    return 0;
}

void logOperation(const char *op, const char *path, const char *path2)
{
    if (g_logFd < 0)
        return;
    std::string line = std::string(op) + '\t' + (path ? path : "");
    if (path2)
        line += std::string("\t") + path2;
    line += '\n';
    // One write per line on an O_APPEND descriptor: lines of different threads do not mix.
    [[maybe_unused]] const ssize_t written = ::write(g_logFd, line.data(), line.size());
}

// What every operation goes through first: the log, then stalls, delays and plain failures.
int gate(const char *op, const char *path, const char *path2 = nullptr)
{
    logOperation(op, path, path2);
    for (;;) {
        bool stalled = false;
        bool deaf = false;
        {
            std::lock_guard lock(g_rulesMutex);
            refreshRules();
            const long long now = nowMs();
            for (const Rule &rule : g_rules) {
                if (rule.kind == Rule::Stall && ruleApplies(rule, op, path, path2) &&
                    (rule.value == 0 || rule.value > now))
                    stalled = true;
                if (rule.kind == Rule::Hang && ruleApplies(rule, op, path, path2))
                    deaf = true;
            }
        }
        if (deaf) {
            if (ending())
                return -EIO;
            ::usleep(10 * 1000);
            continue;
        }
        if (!stalled)
            break;
        if (const int why = pause10ms())
            return -why;
    }
    long long delayMs = 0;
    int failure = 0;
    {
        std::lock_guard lock(g_rulesMutex);
        for (const Rule &rule : g_rules) {
            if (!ruleApplies(rule, op, path, path2))
                continue;
            if (rule.kind == Rule::Delay)
                delayMs = std::max(delayMs, rule.value);
            else if (rule.kind == Rule::Fail && rule.offset < 0 && failure == 0)
                failure = int(rule.value);
        }
    }
    for (const long long until = nowMs() + delayMs; nowMs() < until;) {
        if (const int why = pause10ms())
            return -why;
    }
    return -failure;
}

// For a read or write of size bytes at offset: the bytes that may pass (0 with *error set: none).
std::size_t allowedBytes(const char *op, const char *path, off_t offset, std::size_t size, int *error)
{
    *error = 0;
    std::lock_guard lock(g_rulesMutex);
    long long limit = LLONG_MAX;
    int limitError = 0;
    for (const Rule &rule : g_rules) {
        if (rule.kind == Rule::Fail && rule.offset >= 0 && ruleApplies(rule, op, path, nullptr) &&
            rule.offset < limit) {
            limit = rule.offset;
            limitError = int(rule.value);
        }
    }
    if (limit == LLONG_MAX)
        return size;
    if (offset >= limit) {
        *error = limitError;
        return 0;
    }
    return std::size_t(std::min<long long>(size, limit - offset));
}

// The backing entry's name relative to the backing folder, for the *at() calls.
const char *rel(const char *path)
{
    return (path[0] == '/' && path[1] == '\0') ? "." : path + 1;
}

std::string full(const char *path)
{
    return g_backing + path;
}

int result(int value)
{
    return value < 0 ? -errno : value;
}

int fs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    if (int r = gate("getattr", path))
        return r;
    if (fi)
        return result(::fstat(int(fi->fh), st));
    return result(::fstatat(g_backingFd, rel(path), st, AT_SYMLINK_NOFOLLOW));
}

int fs_access(const char *path, int mask)
{
    if (int r = gate("access", path))
        return r;
    return result(::faccessat(g_backingFd, rel(path), mask, 0));
}

int fs_readlink(const char *path, char *buf, size_t size)
{
    if (int r = gate("readlink", path))
        return r;
    const ssize_t n = ::readlinkat(g_backingFd, rel(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int fs_opendir(const char *path, struct fuse_file_info *fi)
{
    if (int r = gate("opendir", path))
        return r;
    const int fd = ::openat(g_backingFd, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int e = errno;
        ::close(fd);
        return -e;
    }
    fi->fh = reinterpret_cast<uintptr_t>(dir);
    return 0;
}

int fs_readdir(const char *path, void *buf, fuse_fill_dir_t filler, off_t, struct fuse_file_info *fi,
               enum fuse_readdir_flags)
{
    if (int r = gate("readdir", path))
        return r;
    DIR *dir = reinterpret_cast<DIR *>(fi->fh);
    ::rewinddir(dir);
    errno = 0;
    while (struct dirent *entry = ::readdir(dir)) {
        struct stat st
        {
        };
        st.st_ino = entry->d_ino;
        st.st_mode = DTTOIF(entry->d_type);
        if (filler(buf, entry->d_name, &st, 0, fuse_fill_dir_flags(0)))
            break;
    }
    return -errno;
}

int fs_releasedir(const char *path, struct fuse_file_info *fi)
{
    logOperation("releasedir", path, nullptr);
    ::closedir(reinterpret_cast<DIR *>(fi->fh));
    return 0;
}

int fs_fsyncdir(const char *path, int datasync, struct fuse_file_info *fi)
{
    if (int r = gate("fsyncdir", path))
        return r;
    const int fd = ::dirfd(reinterpret_cast<DIR *>(fi->fh));
    return result(datasync ? ::fdatasync(fd) : ::fsync(fd));
}

int fs_mknod(const char *path, mode_t mode, dev_t dev)
{
    if (int r = gate("mknod", path))
        return r;
    return result(::mknodat(g_backingFd, rel(path), mode, dev));
}

int fs_mkdir(const char *path, mode_t mode)
{
    if (int r = gate("mkdir", path))
        return r;
    return result(::mkdirat(g_backingFd, rel(path), mode));
}

int fs_unlink(const char *path)
{
    if (int r = gate("unlink", path))
        return r;
    return result(::unlinkat(g_backingFd, rel(path), 0));
}

int fs_rmdir(const char *path)
{
    if (int r = gate("rmdir", path))
        return r;
    return result(::unlinkat(g_backingFd, rel(path), AT_REMOVEDIR));
}

int fs_symlink(const char *target, const char *path)
{
    if (int r = gate("symlink", path))
        return r;
    return result(::symlinkat(target, g_backingFd, rel(path)));
}

int fs_rename(const char *from, const char *to, unsigned int flags)
{
    if (int r = gate("rename", from, to))
        return r;
    // RENAME_NOREPLACE and RENAME_EXCHANGE pass through to the backing folder.
    return result(::renameat2(g_backingFd, rel(from), g_backingFd, rel(to), flags));
}

int fs_link(const char *from, const char *to)
{
    if (int r = gate("link", from, to))
        return r;
    return result(::linkat(g_backingFd, rel(from), g_backingFd, rel(to), 0));
}

int fs_chmod(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    if (int r = gate("chmod", path))
        return r;
    if (fi)
        return result(::fchmod(int(fi->fh), mode));
    return result(::fchmodat(g_backingFd, rel(path), mode, 0));
}

int fs_chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi)
{
    if (int r = gate("chown", path))
        return r;
    if (fi)
        return result(::fchown(int(fi->fh), uid, gid));
    return result(::fchownat(g_backingFd, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int fs_truncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    if (int r = gate("truncate", path))
        return r;
    if (fi)
        return result(::ftruncate(int(fi->fh), size));
    const int fd = ::openat(g_backingFd, rel(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int r = result(::ftruncate(fd, size));
    ::close(fd);
    return r;
}

int fs_utimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi)
{
    if (int r = gate("utimens", path))
        return r;
    if (fi)
        return result(::futimens(int(fi->fh), tv));
    return result(::utimensat(g_backingFd, rel(path), tv, AT_SYMLINK_NOFOLLOW));
}

int fs_open(const char *path, struct fuse_file_info *fi)
{
    if (int r = gate("open", path))
        return r;
    const int fd = ::openat(g_backingFd, rel(path), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    fi->direct_io = 1;
    return 0;
}

int fs_create(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    if (int r = gate("create", path))
        return r;
    const int fd = ::openat(g_backingFd, rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    fi->direct_io = 1;
    return 0;
}

int fs_read(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi)
{
    if (int r = gate("read", path))
        return r;
    int error = 0;
    const std::size_t allowed = allowedBytes("read", path, offset, size, &error);
    if (error)
        return -error;
    return result(int(::pread(int(fi->fh), buf, allowed, offset)));
}

int fs_write(const char *path, const char *buf, size_t size, off_t offset, struct fuse_file_info *fi)
{
    if (int r = gate("write", path))
        return r;
    int error = 0;
    const std::size_t allowed = allowedBytes("write", path, offset, size, &error);
    if (error)
        return -error;
    return result(int(::pwrite(int(fi->fh), buf, allowed, offset)));
}

int fs_statfs(const char *path, struct statvfs *st)
{
    if (int r = gate("statfs", path))
        return r;
    return result(::fstatvfs(g_backingFd, st));
}

int fs_flush(const char *path, struct fuse_file_info *fi)
{
    if (int r = gate("flush", path))
        return r;
    // close() of a duplicate reports what the backing file system reports on close.
    const int fd = ::dup(int(fi->fh));
    if (fd < 0)
        return -errno;
    return result(::close(fd));
}

int fs_release(const char *path, struct fuse_file_info *fi)
{
    logOperation("release", path, nullptr);
    ::close(int(fi->fh));
    return 0;
}

int fs_fsync(const char *path, int datasync, struct fuse_file_info *fi)
{
    if (int r = gate("fsync", path))
        return r;
    const int fd = int(fi->fh);
    return result(datasync ? ::fdatasync(fd) : ::fsync(fd));
}

int fs_setxattr(const char *path, const char *name, const char *value, size_t size, int flags)
{
    if (int r = gate("setxattr", path))
        return r;
    return result(::lsetxattr(full(path).c_str(), name, value, size, flags));
}

int fs_getxattr(const char *path, const char *name, char *value, size_t size)
{
    if (int r = gate("getxattr", path))
        return r;
    return result(int(::lgetxattr(full(path).c_str(), name, value, size)));
}

int fs_listxattr(const char *path, char *list, size_t size)
{
    if (int r = gate("listxattr", path))
        return r;
    return result(int(::llistxattr(full(path).c_str(), list, size)));
}

int fs_removexattr(const char *path, const char *name)
{
    if (int r = gate("removexattr", path))
        return r;
    return result(::lremovexattr(full(path).c_str(), name));
}

// Nothing cached in the kernel, so every look-up reaches the rules; inode numbers of the backing
// folder; an unlinked open file is removed at once rather than renamed to a hidden name; waiting
// operations can be interrupted; every file with direct I/O.
void *fs_init(struct fuse_conn_info *conn, struct fuse_config *cfg)
{
    cfg->use_ino = 1;
    cfg->hard_remove = 1;
    cfg->intr = 1;
    cfg->direct_io = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    // Look-ups in one folder run side by side: one stalled entry holds up no sibling.
    if (conn->capable & FUSE_CAP_PARALLEL_DIROPS)
        conn->want |= FUSE_CAP_PARALLEL_DIROPS;
    return nullptr;
}

int usage()
{
    std::fprintf(stderr, "usage: faultyfs --backing DIR --rules FILE [--log FILE] MOUNTPOINT "
                         "[FUSE options...]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string logPath;
    std::vector<char *> fuseArgs{argv[0]};
    char *mountPoint = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--backing" || arg == "--rules" || arg == "--log") && i + 1 < argc) {
            (arg == "--backing" ? g_backing : arg == "--rules" ? g_rulesPath : logPath) = argv[++i];
        } else if (!mountPoint && arg[0] != '-') {
            mountPoint = argv[i];
        } else {
            fuseArgs.push_back(argv[i]);
        }
    }
    if (g_backing.empty() || g_rulesPath.empty() || !mountPoint)
        return usage();
    while (g_backing.size() > 1 && g_backing.back() == '/')
        g_backing.pop_back();
    g_backingFd = ::open(g_backing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_backingFd < 0) {
        std::perror(g_backing.c_str());
        return 1;
    }
    if (!logPath.empty()) {
        g_logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (g_logFd < 0) {
            std::perror(logPath.c_str());
            return 1;
        }
    }
    ::umask(0);

    static char optionFlag[] = "-o";
    static char options[] = "fsname=faultyfs,subtype=faultyfs";
    std::vector<char *> args{fuseArgs[0], optionFlag, options};
    args.insert(args.end(), fuseArgs.begin() + 1, fuseArgs.end());

    struct fuse_operations ops
    {
    };
    ops.init = fs_init;
    ops.getattr = fs_getattr;
    ops.access = fs_access;
    ops.readlink = fs_readlink;
    ops.opendir = fs_opendir;
    ops.readdir = fs_readdir;
    ops.releasedir = fs_releasedir;
    ops.fsyncdir = fs_fsyncdir;
    ops.mknod = fs_mknod;
    ops.mkdir = fs_mkdir;
    ops.unlink = fs_unlink;
    ops.rmdir = fs_rmdir;
    ops.symlink = fs_symlink;
    ops.rename = fs_rename;
    ops.link = fs_link;
    ops.chmod = fs_chmod;
    ops.chown = fs_chown;
    ops.truncate = fs_truncate;
    ops.utimens = fs_utimens;
    ops.open = fs_open;
    ops.create = fs_create;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.statfs = fs_statfs;
    ops.flush = fs_flush;
    ops.release = fs_release;
    ops.fsync = fs_fsync;
    ops.setxattr = fs_setxattr;
    ops.getxattr = fs_getxattr;
    ops.listxattr = fs_listxattr;
    ops.removexattr = fs_removexattr;

    // Always in the foreground (the caller owns the process), with enough threads that many
    // stalled operations leave room for others.
    struct fuse_args fargs = FUSE_ARGS_INIT(int(args.size()), args.data());
    struct fuse *fuse = fuse_new(&fargs, &ops, sizeof ops, nullptr);
    if (!fuse) {
        fuse_opt_free_args(&fargs);
        return 1;
    }
    if (fuse_mount(fuse, mountPoint) != 0) {
        fuse_destroy(fuse);
        fuse_opt_free_args(&fargs);
        return 1;
    }
    struct fuse_session *session = fuse_get_session(fuse);
    fuse_set_signal_handlers(session);
    // The library tells a thread that its caller gave up with SIGUSR1 but, with intr set in init,
    // installs no handler for it: without one the signal would end the program.
    struct sigaction wake
    {
    };
    wake.sa_handler = [](int) {};
    ::sigaction(SIGUSR1, &wake, nullptr);
    struct fuse_loop_config *loop = fuse_loop_cfg_create();
    fuse_loop_cfg_set_clone_fd(loop, 0);
    fuse_loop_cfg_set_max_threads(loop, 256);
    fuse_loop_cfg_set_idle_threads(loop, 8);
    const int status = fuse_loop_mt(fuse, loop);
    fuse_loop_cfg_destroy(loop);
    fuse_remove_signal_handlers(session);
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    fuse_opt_free_args(&fargs);
    return status == 0 ? 0 : 1;
}
