/*
 * Finds neighbouring programs on disk and starts them, with a digest check in front of the
 * updater. StartUpdater first rules out a running updater, then lets ReplaceByPendingUpdater swap
 * in a downloaded copy, then verifies whatever now stands under the updater's name before starting
 * it. The other two start functions go straight to StartExecutable, which requires an executable
 * file but no digest. One process-wide flag remembers that an updater was started with arguments.
 */
#include "shell/ExternalPrograms.h"

#include "common/AppPathes.h"
#include "common/DebugLog.h"
#include "common/widgets/UiServices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace {

// A function-local static behind a reference, so StartUpdater and ResetUpdaterRunState share one
// flag that begins as false.
bool& UpdaterStartedWithArguments() {
    static bool started = false;
    return started;
}

QString FolderFile(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// isFile excludes folders, which can carry the executable permission too.
bool IsExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Starts an executable file with the arguments; false, logged, for anything else.
bool StartExecutable(const QString& path, const QStringList& arguments, const QString& workingFolder) {
    if (!IsExecutableFile(path)) {
        CDebugLog::instance().Normal(QStringLiteral("No program to start at %s"), {path});
        return false;
    }
    return StartProcess(path, arguments, workingFolder);
}

QString DigestFilePath(const QString& filePath) { return filePath + QStringLiteral(".sha256"); }

// Moves a checked pending updater over the current one; an unchecked one stays where it is.
void ReplaceByPendingUpdater(const QString& programFolder) {
    const QString pending = FolderFile(programFolder, ExecutableName(QStringLiteral("updater_tmp")));
    if (!QFile::exists(pending))
        return;
    if (!VerifyFileDigest(pending)) {
        CDebugLog::instance().Error(QStringLiteral("The downloaded updater %s does not match its digest: not used"),
                                    {pending});
        return;
    }
    const QString current = FolderFile(programFolder, ExecutableName(QStringLiteral("updater")));
    // Failures leave the current updater, which is checked again before it starts.
    QFile::remove(current);
    QFile::remove(DigestFilePath(current));
    // The digest follows only when the program itself has moved. If the digest's own rename fails,
    // the new updater stands without one and StartUpdater refuses it.
    if (QFile::rename(pending, current))
        QFile::rename(DigestFilePath(pending), DigestFilePath(current));
}

}  // namespace

QString ExecutableName(const QString& baseName) {
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

QStringList HiddenUpdaterArguments() { return {QStringLiteral("-m"), QStringLiteral("hidden")}; }

// Fails closed: a missing, unreadable or malformed digest file gives the same false as a wrong
// digest, so callers need no separate case.
bool VerifyFileDigest(const QString& filePath) {
    QFile digestFile(DigestFilePath(filePath));
    if (!digestFile.open(QIODevice::ReadOnly))
        return false;
    // The read is capped at 4096 bytes, so a large file without line breaks is not loaded whole.
    const QString firstLine = QString::fromLatin1(digestFile.readLine(4096)).trimmed();
    // The digits must be followed by white space or the end of the line. A line such as "ab12...
    // updater" with 64 digits matches, while 65 digits in a row do not.
    static const QRegularExpression kDigest(QStringLiteral("^([0-9A-Fa-f]{64})(\\s|$)"));
    const QRegularExpressionMatch match = kDigest.match(firstLine);
    if (!match.hasMatch())
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is hashed from the device in pieces, and a read error counts as a failed check
    // instead of giving the digest of a partial file.
    if (!hash.addData(&file))
        return false;
    // toHex writes lower case, so the recorded digest is lowered to accept either case.
    return QString::fromLatin1(hash.result().toHex()) == match.captured(1).toLower();
}

QString UpdaterLockPath() {
    return CAppPathes::instance().TemporaryFolder + QStringLiteral("updater_ZanvelQuillmate.lock");
}

void ResetUpdaterRunState() { UpdaterStartedWithArguments() = false; }

EUpdaterStart StartUpdater(const QString& programFolder, const QStringList& arguments) {
    // The lock is looked at only after a start with arguments in this run. An updater started
    // without arguments does not set the flag and so does not hold back a later start.
    if (UpdaterStartedWithArguments()) {
        QLockFile lock(UpdaterLockPath());
        // A timeout of 0 makes this a probe that does not block the UI thread. Getting the lock
        // shows that the earlier updater no longer holds it.
        if (!lock.tryLock(0))
            return EUpdaterStart::AlreadyRunning;
        // Released at once, since the updater about to start needs the lock for itself.
        lock.unlock();
    }
    ReplaceByPendingUpdater(programFolder);

    const QString updater = FolderFile(programFolder, ExecutableName(QStringLiteral("updater")));
    if (!QFile::exists(updater))
        return EUpdaterStart::Failed;
    // Checked even when a pending copy was verified a moment ago, because the updater may equally
    // be the older one that was left in place.
    if (!VerifyFileDigest(updater)) {
        CDebugLog::instance().Error(QStringLiteral("The updater %s has no matching digest file: not started"),
                                    {updater});
        return EUpdaterStart::Failed;
    }
    if (!StartExecutable(updater, arguments, programFolder))
        return EUpdaterStart::Failed;
    // Set only after a successful start, so a failed attempt does not make the next call probe the
    // lock.
    if (!arguments.isEmpty())
        UpdaterStartedWithArguments() = true;
    return EUpdaterStart::Started;
}

bool StartMendora(const QString& programFolder) {
    return StartExecutable(FolderFile(programFolder, ExecutableName(QStringLiteral("Mendora"))), {},
                           QDir::currentPath());
}

bool StartImClient(const QString& programFolder, const QString& configuredProgram) {
    // The setting names a program file; what it holds is never split into a command and arguments.
    if (!configuredProgram.isEmpty()) {
        // The empty working folder leaves the choice to the process start, unlike the bundled
        // clients below, which run in the program folder.
        if (StartExecutable(configuredProgram, {}, QString()))
            return true;
        // A bad setting is logged but does not end the search: the clients beside this program are
        // still tried.
        CDebugLog::instance().Error(QStringLiteral("Murmel/Program is not a program file: %s"), {configuredProgram});
    }
    // The order is the preference: the second name is reached only when the first is missing or
    // does not start.
    for (const QString& name : {QStringLiteral("OrbIM"), QStringLiteral("Murmel")}) {
        if (StartExecutable(FolderFile(programFolder, ExecutableName(name)), {}, programFolder))
            return true;
    }
    return false;
}
