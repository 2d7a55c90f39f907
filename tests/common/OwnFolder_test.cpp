// The one way tests, benchmarks and tools remove or empty a folder (support/OwnFolder.h): only a folder
// the process made, by the path it was given, without a symbolic link on the way, and never `/` or the
// home folder; what is refused stops the process with the refusal.

#include "support/OwnFolder.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

namespace {

bool Plant(const QString& path) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

struct SRefusal {
    const char* name;
    QString (*path)(const QString& own, const QString& other);
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const SRefusal& refusal) { return out << refusal.name; }

class OwnFolderRefusals : public testing::TestWithParam<SRefusal> {};

// `own` is a folder the process made; `other` one it did not (a folder of the tests' tree).
TEST_P(OwnFolderRefusals, AFolderNotProvenOwnIsRefusedWithItsReason) {
    const QString own = ownfolder::Make(QDir::cleanPath(test::NewTempFolder()), QStringLiteral("own-XXXXXX"));
    ASSERT_FALSE(own.isEmpty());
    const QString other = QDir::cleanPath(test::DataFile(QString()));
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/inner/deeper")));
    ASSERT_TRUE(Plant(own + QStringLiteral("/file.txt")));
    ASSERT_EQ(symlink("inner", QFile::encodeName(own + QStringLiteral("/link")).constData()), 0);
    const QString path = GetParam().path(own, other);
    const QString why = ownfolder::WhyNotOwn(path);
    EXPECT_TRUE(why.contains(QRegularExpression(QString::fromLatin1(GetParam().reason))))
        << path.toStdString() << ": " << why.toStdString();
    ownfolder::RemoveTree(own);
}

const SRefusal kRefusals[] = {
    {"empty", [](const QString&, const QString&) { return QString(); }, "empty"},
    {"relative", [](const QString&, const QString&) { return QStringLiteral("root/"); }, "not absolute"},
    {"fileSystemRoot", [](const QString&, const QString&) { return QStringLiteral("/"); }, "file system's root"},
    // An empty temporary folder joined to "/root/", where root's home is.
    {"home", [](const QString&, const QString&) { return QDir::homePath(); }, "home folder"},
    {"aboveHome", [](const QString&, const QString&) { return QFileInfo(QDir::homePath()).absolutePath(); },
     "home folder|file system's root"},
    {"notMade", [](const QString&, const QString& other) { return other; }, "no folder this process made"},
    // Out of the process's own folder by "..": the path as cleaned decides.
    {"upOutOfItsOwnFolder", [](const QString& own, const QString&) { return own + QStringLiteral("/../../.."); },
     "no folder this process made"},
    {"symbolicLink", [](const QString& own, const QString&) { return own + QStringLiteral("/link"); }, "symbolic link"},
    {"throughASymbolicLink", [](const QString& own, const QString&) { return own + QStringLiteral("/link/deeper"); },
     "symbolic link"},
    {"aFile", [](const QString& own, const QString&) { return own + QStringLiteral("/file.txt"); }, "not a directory"},
};

INSTANTIATE_TEST_SUITE_P(Paths, OwnFolderRefusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<SRefusal>& info) { return std::string(info.param.name); });

// Made in the system's temporary folder, outside the process's own: only its own record makes it own.
TEST(OwnFolder, AMadeFolderReplacedByAnotherIsNoLongerOwn) {
    const QString own = ownfolder::Make(QDir::tempPath(), QStringLiteral("quillmate-ownfolder-XXXXXX"));
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(ownfolder::WhyNotOwn(own), QString());
    const QString moved = own + QStringLiteral("-moved");
    ASSERT_TRUE(QDir().rename(own, moved) && QDir().mkdir(own));
    EXPECT_TRUE(ownfolder::WhyNotOwn(own).contains(QStringLiteral("no longer the one it made")));
    EXPECT_TRUE(ownfolder::WhyNotOwn(own + QStringLiteral("/inner")).contains(QStringLiteral("no longer the one")));
    EXPECT_TRUE(ownfolder::WhyNotOwn(moved).contains(QStringLiteral("no folder this process made")));
    // Both empty: taken away one by one, as nothing may remove them whole.
    EXPECT_TRUE(QDir().rmdir(own) && QDir().rmdir(moved));
}

TEST(OwnFolder, ARemovalTakesTheTreeButFollowsNoLink) {
    const QString place = QDir::cleanPath(test::NewTempFolder());
    const QString kept = place + QStringLiteral("/kept");
    ASSERT_TRUE(Plant(kept + QStringLiteral("/seller.txt")));
    const QString own = ownfolder::Make(QDir::tempPath(), QStringLiteral("quillmate-ownfolder-XXXXXX"));
    ASSERT_TRUE(Plant(own + QStringLiteral("/a/b/c.txt")) && Plant(own + QStringLiteral("/.hidden")));
    ASSERT_EQ(
        symlink(QFile::encodeName(kept).constData(), QFile::encodeName(own + QStringLiteral("/a/kept")).constData()),
        0);

    EXPECT_TRUE(ownfolder::RemoveTree(own + QStringLiteral("/a")));
    EXPECT_FALSE(QFileInfo::exists(own + QStringLiteral("/a")));
    EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/.hidden")));
    EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/seller.txt")));
    EXPECT_TRUE(ownfolder::RemoveTree(own));
    EXPECT_FALSE(QFileInfo::exists(own));
    // Gone, it is no longer a folder of the process: a folder made again at its path is not its own.
    ASSERT_TRUE(QDir().mkdir(own));
    EXPECT_TRUE(ownfolder::WhyNotOwn(own).contains(QStringLiteral("no folder this process made")));
    EXPECT_TRUE(QDir().rmdir(own));
    // A folder that is not there is nothing to remove, once its place is proven.
    EXPECT_TRUE(ownfolder::RemoveTree(place + QStringLiteral("/never/made")));
}

TEST(OwnFolder, AnEmptyingKeepsAndEmptiesWhatItIsToldAndTheFoldersOfWhatItKeeps) {
    const QString own = QDir::cleanPath(test::NewTempFolder());
    ASSERT_TRUE(Plant(own + QStringLiteral("/logs/run.log")) && Plant(own + QStringLiteral("/logs/old.txt")) &&
                Plant(own + QStringLiteral("/open.log")) && Plant(own + QStringLiteral("/User4.db")) &&
                Plant(own + QStringLiteral("/Users/a/Trade.db")));
    EXPECT_TRUE(ownfolder::EmptyFolder(own, [&](const QString& path, const struct stat&) {
        if (path == own + QStringLiteral("/logs/run.log"))
            return ownfolder::EFileChoice::Keep;
        if (path == own + QStringLiteral("/open.log"))
            return ownfolder::EFileChoice::Truncate;
        return ownfolder::EFileChoice::Remove;
    }));
    EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("logs"), QStringLiteral("open.log")}));
    EXPECT_EQ(QDir(own + QStringLiteral("/logs")).entryList(QDir::Files), QStringList{QStringLiteral("run.log")});
    EXPECT_EQ(QFileInfo(own + QStringLiteral("/open.log")).size(), 0);
}

TEST(OwnFolderDeathTest, ARefusedRemovalStopsTheProcessWithTheRefusal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A path that is not there, so that nothing could be lost even if the refusal were broken.
    EXPECT_DEATH(ownfolder::RemoveTree(QStringLiteral("/quillmate-no-such-folder/root")),
                 "refused to remove /quillmate-no-such-folder/root: no folder this process made holds it");
    EXPECT_DEATH(ownfolder::EmptyFolder(QString()), "refused to empty \"\": the path is empty");
}

TEST(OwnFolder, AFolderThatCannotBeMadeIsNamedWithTheSystemsReason) {
    QString error;
    const QString missing = QDir::cleanPath(test::NewTempFolder()) + QStringLiteral("/not/there");
    EXPECT_EQ(ownfolder::Make(missing, QStringLiteral("quillmate-test-XXXXXX"), &error), QString());
    EXPECT_EQ(error, missing + QStringLiteral("/quillmate-test-XXXXXX: ") + QString::fromLocal8Bit(strerror(ENOENT)));
    EXPECT_EQ(ownfolder::Make(QString(), QStringLiteral("quillmate-test-XXXXXX"), &error), QString());
    EXPECT_TRUE(error.contains(QStringLiteral("not an absolute path")));
}

}  // namespace
