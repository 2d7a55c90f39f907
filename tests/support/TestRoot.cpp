#include "support/TestRoot.h"

#include "support/OwnFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace test {
namespace {

// The process's own temporary folder, made at the first use (the test mains ask for the data root before
// any test) and removed with everything in it when the process ends. Named after the program, so that a
// look at the temporary folder during a run tells which suite holds what.
const ownfolder::COwnFolder& ProcessTempFolder() {
    static const ownfolder::COwnFolder folder = ownfolder::MakeFolderOrStop(
        QDir::tempPath(),
        QStringLiteral("quillmate-test-%1-XXXXXX").arg(QString::fromLocal8Bit(program_invocation_short_name)));
    return folder;
}

struct STestFolders {
    std::mutex lock;
    bool inTest = false;
    std::vector<QString> made;
};

STestFolders& TestFolders() {
    static STestFolders folders;
    return folders;
}

QString MakeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        ADD_FAILURE() << "cannot make the test folder " << path.toStdString();
    return path;
}

QString NextFolder(char kind) {
    static std::atomic<int> counter{0};
    return ProcessTempFolder().Path() + QStringLiteral("/%1%2/").arg(QLatin1Char(kind)).arg(counter++);
}

}  // namespace

QString ProcessDataRoot() {
    // A suite whose logs are checked afterwards (the live suites, for the secrets check) is given a
    // folder to keep its data root in: a folder of its own in it, left in place when the process ends.
    static const QString root = [] {
        const QString kept = qEnvironmentVariable("QUILLMATE_TEST_KEEP_ROOT");
        if (kept.isEmpty())
            return ProcessTempFolder().Path() + QStringLiteral("/root/");
        QDir().mkpath(kept);
        return ownfolder::MakeOrStop(QDir(kept).absolutePath(), QStringLiteral("%1-%2-XXXXXX")
                                                                    .arg(QCoreApplication::applicationName())
                                                                    .arg(QCoreApplication::applicationPid())) +
               u'/';
    }();
    QDir().mkpath(root);
    return root;
}

QString NewTempFolder() {
    const QString folder = NextFolder('t');
    STestFolders& folders = TestFolders();
    const std::lock_guard<std::mutex> guard(folders.lock);
    if (folders.inTest)
        folders.made.push_back(folder);
    return MakeFolder(folder);
}

QString NewLastingFolder() { return MakeFolder(NextFolder('l')); }

void RemoveFolder(const QString& folder) {
    if (!ownfolder::RemoveTree(folder))
        ADD_FAILURE() << "could not remove all of " << folder.toStdString();
}

void TestStarted() {
    STestFolders& folders = TestFolders();
    const std::lock_guard<std::mutex> guard(folders.lock);
    folders.inTest = true;
}

void RemoveTestFolders() {
    std::vector<QString> made;
    {
        STestFolders& folders = TestFolders();
        const std::lock_guard<std::mutex> guard(folders.lock);
        folders.inTest = false;
        made.swap(folders.made);
    }
    for (const QString& folder : made)
        ownfolder::RemoveTree(folder);
}

QString DataFile(const QString& name) { return QStringLiteral(QUILLMATE_TEST_DATA_DIR "/") + name; }

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

}  // namespace test
