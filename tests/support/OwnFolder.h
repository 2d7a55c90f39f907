#pragma once
// The folders a test, benchmark or tool process made for itself, and the one way those processes remove a
// folder tree or empty a folder.
//
// A folder is made here (mkdtemp below a place the caller names) and remembered by the path it was given
// and by the directory it is on the disk. A removal goes ahead only when its folder is one of those or lies
// inside one, is reached by that path without a symbolic link on the way, is a real directory, and is
// neither `/` nor the home folder nor a folder above it; anything else is refused loudly: the refusal is
// printed and the process stops. A path that came out wrong (an empty temporary folder joined to "/root/")
// must never get to delete what the process did not make. The walk itself follows no symbolic link and
// crosses into no other file system.
//
// A temporary folder that cannot be made stops the process at once with one line naming the folder and the
// system's reason, before anything runs: nothing may run on a data root it did not make.
//
// Header-only, so that the benchmarks and the tree's tools, which do not link the test support library,
// share it. Any thread may call it; the list of made folders is guarded.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ownfolder {

// The exit status of a process that could not make its own temporary folder.
inline constexpr int kNoOwnFolderExitCode = 3;

// What an emptying does with one file (never a folder: folders are walked into and removed when empty).
enum class EFileChoice { Remove, Keep, Truncate };

// Chooses for a file by its path and its status (as lstat gives it).
using FileChooser = std::function<EFileChoice(const QString& path, const struct stat& status)>;

namespace detail {

struct SMadeFolder {
    QByteArray path;  // clean, as mkdtemp gave it
    dev_t device = 0;
    ino_t inode = 0;
};

inline std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

inline std::vector<SMadeFolder>& Made() {
    static std::vector<SMadeFolder> made;
    return made;
}

inline QByteArray Clean(const QString& path) { return QFile::encodeName(QDir::cleanPath(path)); }

inline QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

inline bool IsSameOrAbove(const QByteArray& folder, const QByteArray& other) {
    return !other.isEmpty() && (other == folder || other.startsWith(folder.endsWith('/') ? folder : folder + '/'));
}

// The home folders a removal must never reach: the one HOME names and the user's own from the password
// database (a test may point HOME elsewhere).
inline std::vector<QByteArray> HomeFolders() {
    std::vector<QByteArray> homes;
    const QByteArray named = qgetenv("HOME");
    if (!named.isEmpty())
        homes.push_back(Clean(QFile::decodeName(named)));
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr && *user->pw_dir)
        homes.push_back(Clean(QFile::decodeName(QByteArray(user->pw_dir))));
    return homes;
}

inline void Report(const QString& line) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.toLocal8Bit().constData());
    std::fflush(stderr);
}

[[noreturn]] inline void Refuse(const QString& what, const QString& path, const QString& reason) {
    Report(QStringLiteral("refused to %1 %2: %3").arg(what, path.isEmpty() ? QStringLiteral("\"\"") : path, reason));
    std::abort();
}

// Why `path` is not a folder this process made or one inside it; empty when it is. `missing` tells
// whether the folder is not there at all (then only its place is proven: inside a made folder).
inline QString WhyNotOwn(const QString& path, bool* missing = nullptr) {
    if (missing)
        *missing = false;
    if (path.isEmpty())
        return QStringLiteral("the path is empty");
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("the path is not absolute");
    const QByteArray clean = Clean(path);
    if (clean == "/")
        return QStringLiteral("it is the file system's root");
    for (const QByteArray& home : HomeFolders()) {
        if (IsSameOrAbove(clean, home))
            return QStringLiteral("it is the home folder %1 or holds it").arg(QFile::decodeName(home));
    }
    SMadeFolder holder;
    {
        const std::lock_guard<std::mutex> guard(Lock());
        for (const SMadeFolder& made : Made()) {
            if (IsSameOrAbove(made.path, clean)) {
                holder = made;
                break;
            }
        }
    }
    if (holder.path.isEmpty())
        return QStringLiteral("no folder this process made holds it");
    struct stat made = {};
    if (lstat(holder.path.constData(), &made) != 0 || !S_ISDIR(made.st_mode) || made.st_dev != holder.device ||
        made.st_ino != holder.inode)
        return QStringLiteral("the folder this process made at %1 is no longer the one it made")
            .arg(QFile::decodeName(holder.path));
    struct stat status = {};
    if (lstat(clean.constData(), &status) != 0) {
        if (errno == ENOENT && missing) {
            *missing = true;
            return {};
        }
        return QStringLiteral("it cannot be looked at (%1)").arg(Reason(errno));
    }
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("it is not a directory");
    // Reached by its own path: no symbolic link between the made folder and it.
    char madeReal[PATH_MAX];
    char real[PATH_MAX];
    if (realpath(holder.path.constData(), madeReal) == nullptr || realpath(clean.constData(), real) == nullptr)
        return QStringLiteral("its real path cannot be read (%1)").arg(Reason(errno));
    const QByteArray expected = QByteArray(madeReal) + clean.mid(holder.path.size());
    if (QByteArray(real) != expected)
        return QStringLiteral("it is reached through a symbolic link (it is %1)").arg(QFile::decodeName(real));
    return {};
}

// Empties the folder open at `folder` (whose path is `path`, on `device`); false when something could not
// be removed. Nothing is followed: a symbolic link is removed as a file, a folder on another file system is
// left alone and reported.
inline bool EmptyAt(int folder, const QByteArray& path, dev_t device, const FileChooser& choose, bool keepsSome) {
    const int listing = dup(folder);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0)
            close(listing);
        Report(QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(path), Reason(errno)));
        return false;
    }
    std::vector<QByteArray> names;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    const int listError = errno;
    closedir(dir);
    bool ok = listError == 0;
    if (!ok)
        Report(QStringLiteral("cannot list %1: %2").arg(QFile::decodeName(path), Reason(listError)));
    for (const QByteArray& name : names) {
        const QByteArray entryPath = path + '/' + name;
        struct stat status = {};
        if (fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                Report(QStringLiteral("cannot look at %1: %2").arg(QFile::decodeName(entryPath), Reason(errno)));
                ok = false;
            }
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (status.st_dev != device) {
                Report(QStringLiteral("left %1 alone: another file system").arg(QFile::decodeName(entryPath)));
                ok = false;
                continue;
            }
            const int inner = openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) {
                Report(QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(entryPath), Reason(errno)));
                ok = false;
                continue;
            }
            ok = EmptyAt(inner, entryPath, device, choose, keepsSome) && ok;
            close(inner);
            if (unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0 &&
                !(keepsSome && (errno == ENOTEMPTY || errno == EEXIST))) {
                Report(QStringLiteral("cannot remove %1: %2").arg(QFile::decodeName(entryPath), Reason(errno)));
                ok = false;
            }
            continue;
        }
        const EFileChoice choice = choose ? choose(QFile::decodeName(entryPath), status) : EFileChoice::Remove;
        if (choice == EFileChoice::Keep)
            continue;
        if (choice == EFileChoice::Truncate && S_ISREG(status.st_mode)) {
            const int file = openat(folder, name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (file < 0 || ftruncate(file, 0) != 0) {
                Report(QStringLiteral("cannot empty %1: %2").arg(QFile::decodeName(entryPath), Reason(errno)));
                ok = false;
            }
            if (file >= 0)
                close(file);
            continue;
        }
        if (unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT) {
            Report(QStringLiteral("cannot remove %1: %2").arg(QFile::decodeName(entryPath), Reason(errno)));
            ok = false;
        }
    }
    return ok;
}

// Proves `path` is own and empties it; `removeItself` then removes the folder too.
inline bool Clear(const QString& what, const QString& path, const FileChooser& choose, bool removeItself) {
    bool missing = false;
    const QString why = WhyNotOwn(path, &missing);
    if (!why.isEmpty())
        Refuse(what, path, why);
    if (missing)
        return true;
    const QByteArray clean = Clean(path);
    const int folder = open(clean.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        Report(QStringLiteral("cannot open %1: %2").arg(path, Reason(errno)));
        return false;
    }
    struct stat status = {};
    fstat(folder, &status);
    bool ok = EmptyAt(folder, clean, status.st_dev, choose, !removeItself);
    close(folder);
    if (removeItself) {
        if (rmdir(clean.constData()) != 0) {
            Report(QStringLiteral("cannot remove %1: %2").arg(path, Reason(errno)));
            ok = false;
        } else {
            const std::lock_guard<std::mutex> guard(Lock());
            std::erase_if(Made(), [&](const SMadeFolder& made) { return made.path == clean; });
        }
    }
    return ok;
}

}  // namespace detail

// Makes a fresh folder `<place>/<pattern>` for this process (the pattern ends in "XXXXXX") and remembers it
// as made; its path, or empty with the reason in `error` ("<folder>: <the system's text>").
inline QString Make(const QString& place, const QString& pattern, QString* error = nullptr) {
    const QString wanted = place + u'/' + pattern;
    if (place.isEmpty() || !QDir::isAbsolutePath(place)) {
        if (error)
            *error = QStringLiteral("%1: the place to make it in is not an absolute path").arg(wanted);
        return {};
    }
    QByteArray name = detail::Clean(wanted);
    if (mkdtemp(name.data()) == nullptr) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(wanted, detail::Reason(errno));
        return {};
    }
    struct stat status = {};
    if (lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        if (error)
            *error = QStringLiteral("%1: it is gone as soon as it was made").arg(QFile::decodeName(name));
        return {};
    }
    const std::lock_guard<std::mutex> guard(detail::Lock());
    detail::Made().push_back({name, status.st_dev, status.st_ino});
    return QFile::decodeName(name);
}

// Make, or the one line and the process stops (kNoOwnFolderExitCode) before anything runs on a folder it
// did not make.
inline QString MakeOrStop(const QString& place, const QString& pattern) {
    QString error;
    const QString made = Make(place, pattern, &error);
    if (made.isEmpty()) {
        detail::Report(
            QStringLiteral("cannot make its temporary folder %1; stopped before running anything").arg(error));
        std::exit(kNoOwnFolderExitCode);
    }
    return made;
}

// Why `path` may not be removed (see the top); empty when it may.
inline QString WhyNotOwn(const QString& path) { return detail::WhyNotOwn(path); }

// Removes the folder and everything in it. A folder that is not there is nothing to remove (its place is
// still proven). A folder not proven to be this process's own stops the process with the refusal; false
// (each failure printed) when something could not be removed.
inline bool RemoveTree(const QString& path) { return detail::Clear(QStringLiteral("remove"), path, {}, true); }

// Empties the folder and keeps it: every file goes, or what `choose` says; a folder goes when nothing of
// it was kept. Refused and reported as RemoveTree.
inline bool EmptyFolder(const QString& path, const FileChooser& choose = {}) {
    return detail::Clear(QStringLiteral("empty"), path, choose, false);
}

// A temporary folder this process made, removed with everything in it when the object goes.
class COwnFolder {
public:
    COwnFolder() = default;
    // Takes over a folder Make gave.
    explicit COwnFolder(QString path) : m_path(std::move(path)) {}
    COwnFolder(COwnFolder&& other) noexcept : m_path(std::exchange(other.m_path, QString())) {}
    COwnFolder& operator=(COwnFolder&& other) noexcept {
        if (this != &other) {
            Remove();
            m_path = std::exchange(other.m_path, QString());
        }
        return *this;
    }
    COwnFolder(const COwnFolder&) = delete;
    COwnFolder& operator=(const COwnFolder&) = delete;
    ~COwnFolder() { Remove(); }

    const QString& Path() const { return m_path; }
    QString FilePath(const QString& name) const { return m_path + u'/' + name; }

private:
    void Remove() {
        if (!m_path.isEmpty())
            RemoveTree(std::exchange(m_path, QString()));
    }

    QString m_path;
};

// A temporary folder of this process below `place`, or the one line and the process stops.
inline COwnFolder MakeFolderOrStop(const QString& place, const QString& pattern) {
    return COwnFolder(MakeOrStop(place, pattern));
}

}  // namespace ownfolder
