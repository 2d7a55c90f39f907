#pragma once
// Starting the programs outside this one that the main window starts: the updater, the store repair
// program (Mendora) and the instant-messaging client. Each is found beside this program (the client
// also by the general setting Murmel/Program) and started detached with an argument vector through the
// UI services (common/widgets/UiServices.h), never through a shell: no setting is run as a command line.
//
// The updater replaces itself with a downloaded copy. A downloaded program is started only after the
// check its update package brings: the SHA-256 digest in a file beside it, named like it plus ".sha256".
// Without that file, or with a digest that does not match, it is not started and the refusal is logged.
//
// UI thread only.

#include <QString>
#include <QStringList>

// A program's file name on this system: the base name, with ".exe" on Windows.
QString ExecutableName(const QString& baseName);

// The updater's arguments for the automatic check.
QStringList HiddenUpdaterArguments();

// Whether the file's SHA-256 digest is the one in the file beside it named like it plus ".sha256": its
// first word, 64 hexadecimal digits in either case, as sha256sum writes it. False when either file is
// missing or unreadable, or the digests differ.
bool VerifyFileDigest(const QString& filePath);

enum class EUpdaterStart {
    Failed,          // no updater, an unchecked one, or the desktop could not start it
    AlreadyRunning,  // the updater started earlier in this run still runs
    Started,
};

// Starts the updater of the program folder with the arguments:
// 1. when an updater was started with arguments earlier in this run and still holds its lock
//    (UpdaterLockPath), nothing is started;
// 2. a pending "updater_tmp" whose digest checks replaces "updater" (with its digest file);
// 3. "updater" is started when its digest checks, the program folder as its working folder. Starting it
//    with arguments is remembered for the rest of the run.
EUpdaterStart StartUpdater(const QString& programFolder, const QStringList& arguments);

// The lock file the running updater holds, in the temporary folder.
QString UpdaterLockPath();
// Forgets that an updater was started with arguments in this run.
void ResetUpdaterRunState();

// Starts "Mendora" of the program folder, without arguments, in the current folder; false when it is
// missing or does not start.
bool StartMendora(const QString& programFolder);

// Starts the instant-messaging client: the program the setting names (a path to an executable file,
// taken as one file name whatever it holds), else "OrbIM", else "Murmel" beside this program. False when
// none starts.
bool StartImClient(const QString& programFolder, const QString& configuredProgram);
