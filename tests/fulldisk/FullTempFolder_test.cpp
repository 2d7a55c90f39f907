// A test, benchmark or tool process whose temporary folder lies on a full file system stops at once with
// one line that names the folder and the reason, before it runs anything, and touches no folder outside a
// root it made: each runs as a child with TMPDIR on a folder the preloaded shim (tests/fulldisk/shim) makes
// full, its home, working folder and program folder canaries (the places a data root made of an empty
// path, or the program folder a missing data root falls back on, would strike), and the shim's fence
// refusing, and writing down, any change outside the case's own folder.

#include "fulldisk/FolderWatch.h"
#include "support/OwnFolder.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

struct SFullChild {
    const char* name;
    QString program;          // empty where the build made no such program
    QStringList arguments;    // "%OWN%" stands for the case's own folder
    QStringList environment;  // "NAME=value" more
};

std::ostream& operator<<(std::ostream& out, const SFullChild& child) { return out << child.name; }

// The program put into the case's program folder, so that the folder the program runs from is a canary
// too: a hard link where the two folders share a file system, else a copy.
bool PlaceProgram(const QString& program, const QString& placed) {
    if (link(QFile::encodeName(program).constData(), QFile::encodeName(placed).constData()) == 0)
        return true;
    return QFile::copy(program, placed) &&
           QFile::setPermissions(placed, QFile::permissions(program) | QFileDevice::ExeOwner);
}

class FullTempFolderTest : public testing::TestWithParam<SFullChild> {};

TEST_P(FullTempFolderTest, StopsWithOneLineAndTouchesNothing) {
    const SFullChild& child = GetParam();
    if (child.program.isEmpty())
        GTEST_SKIP() << child.name << " is not built here";
    const QString own = QDir::cleanPath(test::NewTempFolder());
    const QString full = own + QStringLiteral("/full");
    const QString home = own + QStringLiteral("/home");
    const QString work = own + QStringLiteral("/work");
    const QString folder = own + QStringLiteral("/program");
    const QString fenceLog = own + QStringLiteral("/fence.log");
    ASSERT_TRUE(QDir().mkpath(full) && QDir().mkpath(own + QStringLiteral("/xdg/runtime")));
    ASSERT_TRUE(QFile::setPermissions(own + QStringLiteral("/xdg/runtime"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(fulldisk::PlantCanary(home) && fulldisk::PlantCanary(work) && fulldisk::PlantCanary(folder));
    const QString program = folder + u'/' + QFileInfo(child.program).fileName();
    ASSERT_TRUE(PlaceProgram(child.program, program)) << child.program.toStdString();

    const fulldisk::CFolderSnapshot before(own);
    for (const QString& canary : {home, work, folder, full})
        fulldisk::WatchUntilTestEnd(canary);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* kept : {"QUILLMATE_TEST_KEEP_ROOT", "GTEST_OUTPUT", "LANGUAGE"})
        environment.remove(QString::fromLatin1(kept));
    const QStringList settings =
        QStringList{
            QStringLiteral("TMPDIR=") + full,
            QStringLiteral("HOME=") + home,
            QStringLiteral("LC_ALL=C"),
            QStringLiteral("QT_QPA_PLATFORM=offscreen"),
            QStringLiteral("XDG_RUNTIME_DIR=") + own + QStringLiteral("/xdg/runtime"),
            QStringLiteral("XDG_CACHE_HOME=") + own + QStringLiteral("/xdg/cache"),
            QStringLiteral("XDG_CONFIG_HOME=") + own + QStringLiteral("/xdg/config"),
            QStringLiteral("XDG_DATA_HOME=") + own + QStringLiteral("/xdg/data"),
            QStringLiteral("LD_PRELOAD=") + QStringLiteral(QUILLMATE_FULLDISK_SHIM),
            QStringLiteral("QUILLMATE_SHIM_FULL=") + full,
            QStringLiteral("QUILLMATE_SHIM_FENCE=") + own,
            QStringLiteral("QUILLMATE_SHIM_LOG=") + fenceLog,
        } +
        child.environment;
    for (const QString& setting : settings)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = child.arguments;
    process.start(program, arguments.replaceInStrings(QStringLiteral("%OWN%"), own));
    // It stops before anything runs; the wait only bounds a child that never ends.
    ASSERT_TRUE(process.waitForStarted(60000) && process.waitForFinished(300000)) << child.name;
    const QString output = QString::fromLocal8Bit(process.readAll());

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), ownfolder::kNoOwnFolderExitCode) << output.toStdString();
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    const QStringList stops = lines.filter(QStringLiteral("cannot make its temporary folder"));
    EXPECT_EQ(stops.size(), 1) << output.toStdString();
    for (const QString& stop : stops) {
        EXPECT_TRUE(stop.contains(full + u'/')) << stop.toStdString();
        EXPECT_TRUE(stop.contains(QStringLiteral("No space left on device"))) << stop.toStdString();
    }
    // Nothing ran: no test started, no benchmark, no form drawn.
    EXPECT_FALSE(output.contains(QStringLiteral("[ RUN")) || output.contains(QStringLiteral("Running ")))
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(own + QStringLiteral("/out")));
    // What it tried outside its own folder, each folder once: none.
    QStringList fenced;
    for (const QString& line : QString::fromLocal8Bit(test::ReadBytes(fenceLog)).split(u'\n', Qt::SkipEmptyParts)) {
        const QString folder = QFileInfo(line.section(u' ', 1)).absolutePath();
        if (!fenced.contains(folder)) {
            fenced << folder;
            fulldisk::CountTouched(folder);
        }
    }
    EXPECT_EQ(fenced, QStringList()) << "changes tried outside its own folder:\n"
                                     << test::ReadBytes(fenceLog).toStdString();
    EXPECT_EQ(before.ChangedIn(fulldisk::CFolderSnapshot(own))
                  .filter(QRegularExpression(QStringLiteral("^(home|work|program|full)"))),
              QStringList());
}

const SFullChild kFullChildren[] = {
    // A test program (the settings-file tests of the issue that first showed the fault).
    {"test_program",
     QStringLiteral(QUILLMATE_FULLDISK_TEST_PROGRAM),
     {QStringLiteral("--gtest_filter=LoadSettingsFile.*")},
     {}},
    // A benchmark with its scratch folder on the disk, which removes member folders below it.
    {"benchmark",
     QStringLiteral(QUILLMATE_FULLDISK_BENCH_PROGRAM),
     {QStringLiteral("--benchmark_filter=BM_StoreRead")},
     {QStringLiteral("QUILLMATE_BENCH_ON_DISK=1")}},
    // The tree's tool that draws the shipped waybill forms.
    {"form_drawer", QStringLiteral(QUILLMATE_FULLDISK_TOOL_PROGRAM), {QStringLiteral("%OWN%/out")}, {}},
};

INSTANTIATE_TEST_SUITE_P(Children, FullTempFolderTest, testing::ValuesIn(kFullChildren),
                         [](const testing::TestParamInfo<SFullChild>& info) { return std::string(info.param.name); });

}  // namespace
