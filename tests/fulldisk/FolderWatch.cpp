#include "fulldisk/FolderWatch.h"

#include "support/OwnFolder.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fulldisk {

CFolderSnapshot::CFolderSnapshot(const QString& root) : m_root(QDir::cleanPath(root)) { Take(m_root, QString()); }

void CFolderSnapshot::Take(const QString& folder, const QString& relative) {
    QStringList& entries = m_entries[relative];
    const QDir dir(folder);
    if (!dir.exists())
        return;
    entries << QStringLiteral("<here>");
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        struct stat status = {};
        if (lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &status) != 0) {
            entries << entry.fileName() + QStringLiteral(" unreadable");
            continue;
        }
        const QString inner = relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
        if (S_ISDIR(status.st_mode)) {
            // A folder's own time and size change with its entries: those are compared in it, not here.
            entries << QStringLiteral("%1 folder %2").arg(entry.fileName()).arg(status.st_ino);
            Take(entry.absoluteFilePath(), inner);
        } else {
            entries << QStringLiteral("%1 %2 %3 %4.%5 %6")
                           .arg(entry.fileName())
                           .arg(status.st_mode, 0, 8)
                           .arg(status.st_size)
                           .arg(status.st_mtim.tv_sec)
                           .arg(status.st_mtim.tv_nsec)
                           .arg(status.st_ino);
        }
    }
}

QStringList CFolderSnapshot::ChangedIn(const CFolderSnapshot& later) const {
    QStringList changed;
    for (const auto& [folder, entries] : m_entries) {
        const auto now = later.m_entries.find(folder);
        if (now == later.m_entries.end() || now->second != entries)
            changed << folder;
    }
    for (const auto& [folder, entries] : later.m_entries) {
        if (m_entries.count(folder) == 0)
            changed << folder;
    }
    return changed;
}

bool PlantCanary(const QString& folder) {
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("project")))
        return false;
    for (const char* name : {"project/canary.txt", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write("a seller's own file\n") != 20)
            return false;
    }
    return true;
}

namespace {

struct SWatched {
    QString folder;
    CFolderSnapshot before;
};

struct STally {
    std::set<std::string> cases;
    QStringList touched;  // "<case>: <folder>"
    std::vector<SWatched> watched;
    QString canaries;  // the program's own canary folder: its home and the folder beside the temporary one
    QByteArray home;   // HOME as the program was started with it
    pid_t program = 0;
};

STally& Tally() {
    static STally tally;
    return tally;
}

void PrintLine() {
    const STally& tally = Tally();
    if (getpid() != tally.program)
        return;  // a child forked by a case
    // The canary home goes with its folder when the process ends: HOME names the machine's again, which
    // no removal would touch.
    qputenv("HOME", tally.home);
    std::printf("fulldisk: %zu cases, %lld folders touched outside their own root\n", tally.cases.size(),
                static_cast<long long>(tally.touched.size()));
    std::fflush(stdout);
}

class CWatchListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        STally& tally = Tally();
        tally.watched.clear();
        if (!tally.canaries.isEmpty())
            WatchUntilTestEnd(tally.canaries);
    }

    void OnTestEnd(const testing::TestInfo& info) override {
        STally& tally = Tally();
        const std::string name = std::string(info.test_suite_name()) + '.' + info.name();
        if (!info.result()->Skipped())
            tally.cases.insert(name);
        for (const SWatched& watched : tally.watched) {
            for (const QString& folder : watched.before.ChangedIn(CFolderSnapshot(watched.folder)))
                tally.touched << QString::fromStdString(name) + QStringLiteral(": ") + watched.folder + u'/' + folder;
        }
        tally.watched.clear();
    }
};

// Sets the canaries up before the first case, and fails the program at the end when a folder was touched.
class CCanaryEnvironment : public testing::Environment {
    void SetUp() override {
        STally& tally = Tally();
        if (!tally.canaries.isEmpty())
            return;  // a repeated run keeps the first run's canaries
        tally.program = getpid();
        static const ownfolder::COwnFolder canaries =
            ownfolder::MakeFolderOrStop(QDir::tempPath(), QStringLiteral("quillmate-fulldisk-canary-XXXXXX"));
        ASSERT_TRUE(PlantCanary(canaries.FilePath(QStringLiteral("home"))));
        ASSERT_TRUE(PlantCanary(canaries.FilePath(QStringLiteral("beside"))));
        tally.canaries = canaries.Path();
        // Whatever a case falls back on when its own folder is missing: the home folder; the caches and
        // settings a library keeps go to a folder of the process's own, so that only a wrong write
        // changes the canary home.
        tally.home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(canaries.FilePath(QStringLiteral("home"))));
        const QString own = test::NewLastingFolder();
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qputenv(variable, QFile::encodeName(own + QString::fromLatin1(variable)));
        testing::UnitTest::GetInstance()->listeners().Append(new CWatchListener);
        std::atexit(PrintLine);
    }

    void TearDown() override {
        for (const QString& touched : Tally().touched)
            ADD_FAILURE() << "touched outside its own root: " << touched.toStdString();
    }
};

const testing::Environment* const g_canaries = testing::AddGlobalTestEnvironment(new CCanaryEnvironment);

}  // namespace

void WatchUntilTestEnd(const QString& folder) {
    Tally().watched.push_back({QDir::cleanPath(folder), CFolderSnapshot(folder)});
}

void CountTouched(const QString& folder) {
    const testing::TestInfo* running = testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        running ? QString::fromLatin1(running->test_suite_name()) + u'.' + QString::fromLatin1(running->name())
                : QStringLiteral("(outside a case)");
    Tally().touched << name + QStringLiteral(": ") + folder + QStringLiteral(" (refused by the fence)");
}

}  // namespace fulldisk
