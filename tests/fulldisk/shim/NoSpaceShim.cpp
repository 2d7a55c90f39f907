// A full file system and a fence, for a child process started with this library preloaded (LD_PRELOAD); no
// mount and no privilege needed, so it runs as any user.
//
// - QUILLMATE_SHIM_FULL names a folder that stands for a full file system: every call that would make a
//   file or a folder in it (mkdir, mkdtemp, an open that creates, creat, fopen for writing) fails with
//   ENOSPC, as on a disk with no free block or inode left.
// - QUILLMATE_SHIM_FENCE names the only folder the child may change: a removal, rename, truncation, a folder
//   made, or an open for writing of any path outside it (but for /dev and /proc) is refused with EACCES
//   and written to the file QUILLMATE_SHIM_LOG names ("unlink /root/notes.txt"), so that a child gone
//   wrong cannot touch a real folder of the machine, and the test sees what it tried.
//
// Paths are compared as the child names them, made absolute against its working folder or the descriptor
// it names; that is enough for a child that makes its folders by name. The calls of the C library to its
// own functions do not pass through here, hence the several entry points of each kind.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

std::string Setting(const char* name) {
    const char* value = getenv(name);
    std::string text = value ? value : "";
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

const std::string& FullFolder() {
    static const std::string folder = Setting("QUILLMATE_SHIM_FULL");
    return folder;
}

const std::string& FenceFolder() {
    static const std::string folder = Setting("QUILLMATE_SHIM_FENCE");
    return folder;
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string Absolute(int directory, const char* path) {
    if (path == nullptr)
        return {};
    if (path[0] == '/')
        return path;
    char base[PATH_MAX] = {};
    if (directory == AT_FDCWD) {
        if (getcwd(base, sizeof base) == nullptr)
            return path;
    } else {
        const std::string link = "/proc/self/fd/" + std::to_string(directory);
        const ssize_t length = readlink(link.c_str(), base, sizeof base - 1);
        if (length <= 0)
            return path;
        base[length] = 0;
    }
    return std::string(base) + "/" + path;
}

bool IsIn(const std::string& path, const std::string& folder) {
    return !folder.empty() && (path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0);
}

void Log(const char* call, const std::string& path) {
    static const std::string log = Setting("QUILLMATE_SHIM_LOG");
    if (log.empty())
        return;
    static const auto realOpen = Real<int (*)(const char*, int, ...)>("open");
    const int file = realOpen(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    const std::string line = std::string(call) + " " + path + "\n";
    ssize_t written = write(file, line.data(), line.size());
    (void)written;
    close(file);
}

// Whether a call that makes `path` must fail for want of space; errno is set when it must.
bool NoSpace(int directory, const char* path) {
    if (FullFolder().empty() || !IsIn(Absolute(directory, path), FullFolder()))
        return false;
    errno = ENOSPC;
    return true;
}

// Whether a call that changes `path` must be refused by the fence; logged and errno set when it must.
bool Fenced(const char* call, int directory, const char* path) {
    if (FenceFolder().empty())
        return false;
    const std::string absolute = Absolute(directory, path);
    if (IsIn(absolute, FenceFolder()) || IsIn(absolute, "/dev") || IsIn(absolute, "/proc"))
        return false;
    Log(call, absolute);
    errno = EACCES;
    return true;
}

bool Writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

bool Creates(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// The checks of an open; true when it must fail (errno set).
bool RefuseOpen(const char* call, int directory, const char* path, int flags) {
    return (Creates(flags) && NoSpace(directory, path)) || (Writes(flags) && Fenced(call, directory, path));
}

mode_t ModeOf(int flags, va_list arguments) { return Creates(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0; }

}  // namespace

extern "C" {

#define QUILLMATE_SHIM_OPEN(name)                                             \
    int name(const char* path, int flags, ...) {                              \
        va_list arguments;                                                    \
        va_start(arguments, flags);                                           \
        const mode_t mode = ModeOf(flags, arguments);                         \
        va_end(arguments);                                                    \
        if (RefuseOpen(#name, AT_FDCWD, path, flags))                         \
            return -1;                                                        \
        static const auto real = Real<int (*)(const char*, int, ...)>(#name); \
        return real(path, flags, mode);                                       \
    }
QUILLMATE_SHIM_OPEN(open)
QUILLMATE_SHIM_OPEN(open64)

#define QUILLMATE_SHIM_OPENAT(name)                                                \
    int name(int directory, const char* path, int flags, ...) {                    \
        va_list arguments;                                                         \
        va_start(arguments, flags);                                                \
        const mode_t mode = ModeOf(flags, arguments);                              \
        va_end(arguments);                                                         \
        if (RefuseOpen(#name, directory, path, flags))                             \
            return -1;                                                             \
        static const auto real = Real<int (*)(int, const char*, int, ...)>(#name); \
        return real(directory, path, flags, mode);                                 \
    }
QUILLMATE_SHIM_OPENAT(openat)
QUILLMATE_SHIM_OPENAT(openat64)

// The fortified entries a compiler calls for an open without a mode.
int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }
int __openat_2(int directory, const char* path, int flags) { return openat(directory, path, flags); }
int __openat64_2(int directory, const char* path, int flags) { return openat64(directory, path, flags); }

int creat(const char* path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return open64(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

#define QUILLMATE_SHIM_FOPEN(name)                                                             \
    FILE* name(const char* path, const char* mode) {                                           \
        const bool writes = mode != nullptr && strpbrk(mode, "wa+") != nullptr;                \
        const bool creates = mode != nullptr && strpbrk(mode, "wa") != nullptr;                \
        if ((creates && NoSpace(AT_FDCWD, path)) || (writes && Fenced(#name, AT_FDCWD, path))) \
            return nullptr;                                                                    \
        static const auto real = Real<FILE* (*)(const char*, const char*)>(#name);             \
        return real(path, mode);                                                               \
    }
QUILLMATE_SHIM_FOPEN(fopen)
QUILLMATE_SHIM_FOPEN(fopen64)

int mkdir(const char* path, mode_t mode) {
    if (NoSpace(AT_FDCWD, path) || Fenced("mkdir", AT_FDCWD, path))
        return -1;
    static const auto real = Real<int (*)(const char*, mode_t)>("mkdir");
    return real(path, mode);
}

int mkdirat(int directory, const char* path, mode_t mode) {
    if (NoSpace(directory, path) || Fenced("mkdirat", directory, path))
        return -1;
    static const auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
    return real(directory, path, mode);
}

char* mkdtemp(char* pattern) {
    if (NoSpace(AT_FDCWD, pattern) || Fenced("mkdtemp", AT_FDCWD, pattern))
        return nullptr;
    static const auto real = Real<char* (*)(char*)>("mkdtemp");
    return real(pattern);
}

#define QUILLMATE_SHIM_MKSTEMP(name)                                        \
    int name(char* pattern) {                                               \
        if (NoSpace(AT_FDCWD, pattern) || Fenced(#name, AT_FDCWD, pattern)) \
            return -1;                                                      \
        static const auto real = Real<int (*)(char*)>(#name);               \
        return real(pattern);                                               \
    }
QUILLMATE_SHIM_MKSTEMP(mkstemp)
QUILLMATE_SHIM_MKSTEMP(mkstemp64)

int unlink(const char* path) {
    if (Fenced("unlink", AT_FDCWD, path))
        return -1;
    static const auto real = Real<int (*)(const char*)>("unlink");
    return real(path);
}

int unlinkat(int directory, const char* path, int flags) {
    if (Fenced("unlinkat", directory, path))
        return -1;
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    return real(directory, path, flags);
}

int rmdir(const char* path) {
    if (Fenced("rmdir", AT_FDCWD, path))
        return -1;
    static const auto real = Real<int (*)(const char*)>("rmdir");
    return real(path);
}

int remove(const char* path) {
    if (Fenced("remove", AT_FDCWD, path))
        return -1;
    static const auto real = Real<int (*)(const char*)>("remove");
    return real(path);
}

int rename(const char* from, const char* to) {
    if (Fenced("rename", AT_FDCWD, from) || NoSpace(AT_FDCWD, to) || Fenced("rename", AT_FDCWD, to))
        return -1;
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    if (Fenced("renameat", fromDirectory, from) || NoSpace(toDirectory, to) || Fenced("renameat", toDirectory, to))
        return -1;
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromDirectory, from, toDirectory, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags) {
    if (Fenced("renameat2", fromDirectory, from) || NoSpace(toDirectory, to) || Fenced("renameat2", toDirectory, to))
        return -1;
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(fromDirectory, from, toDirectory, to, flags);
}

int truncate(const char* path, off_t length) {
    if (Fenced("truncate", AT_FDCWD, path))
        return -1;
    static const auto real = Real<int (*)(const char*, off_t)>("truncate");
    return real(path, length);
}

int truncate64(const char* path, off64_t length) {
    if (Fenced("truncate64", AT_FDCWD, path))
        return -1;
    static const auto real = Real<int (*)(const char*, off64_t)>("truncate64");
    return real(path, length);
}

int link(const char* from, const char* to) {
    if (NoSpace(AT_FDCWD, to) || Fenced("link", AT_FDCWD, to))
        return -1;
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    return real(from, to);
}

int symlink(const char* target, const char* path) {
    if (NoSpace(AT_FDCWD, path) || Fenced("symlink", AT_FDCWD, path))
        return -1;
    static const auto real = Real<int (*)(const char*, const char*)>("symlink");
    return real(target, path);
}

}  // extern "C"
