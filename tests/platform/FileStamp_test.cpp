// A file's stamp as the waybill preview reads it to tell whether its template can have changed: one taken
// again of an untouched file is the same; a write of another size, a rename over the file and a write time
// set back (as a copy keeping the original's times does) each move it; a file written just now has not
// settled, one of the source tree has.

#include "platform/FileIo.h"
#include "support/TestRoot.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

platform::SFileStamp StampOf(const QString& path, bool* settled = nullptr) {
    platform::SFileStamp stamp;
    bool isSettled = false;
    EXPECT_TRUE(platform::ReadFileStamp(path, stamp, isSettled)) << path.toStdString();
    if (settled)
        *settled = isSettled;
    return stamp;
}

TEST(FileStamp, EveryKindOfChangeMovesTheStampAndNothingElseDoes) {
    const QString folder = test::NewTempFolder();
    const QString path = folder + QStringLiteral("/template.ini");
    test::WriteBytes(path, QByteArray("[Label]\nRect=1,2,3,4\n"));
    bool settled = true;
    const platform::SFileStamp first = StampOf(path, &settled);
    EXPECT_FALSE(settled);  // written just now: a change within the same tick could keep every time
    EXPECT_EQ(StampOf(path), first);
    EXPECT_EQ(first.Size, 21);

    struct SChange {
        const char* name;
        std::function<void()> make;
    };
    const QDateTime dayBefore = QFileInfo(path).lastModified().addDays(-1);
    const SChange changes[] = {
        {"a write of another size", [&] { test::WriteBytes(path, QByteArray("[Label]\nRect=10,20,30,40\n")); }},
        {"a rename over the file",
         [&] {
             test::WriteBytes(folder + QStringLiteral("/new.ini"), QByteArray("[Label]\nRect=11,21,31,41\n"));
             ASSERT_EQ(::rename(QFile::encodeName(folder + QStringLiteral("/new.ini")).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         }},
        {"the write time set back",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(dayBefore, QFileDevice::FileModificationTime));
         }},
    };
    for (const SChange& change : changes) {
        const platform::SFileStamp before = StampOf(path);
        change.make();
        EXPECT_NE(StampOf(path), before) << change.name;
    }
}

TEST(FileStamp, AFileOfTheSourceTreeHasSettledAndAMissingOneHasNoStamp) {
    bool settled = false;
    StampOf(test::DataFile(QStringLiteral("mainlang/earlier.ini")), &settled);
    EXPECT_TRUE(settled);
    platform::SFileStamp stamp;
    EXPECT_FALSE(platform::ReadFileStamp(test::NewTempFolder() + QStringLiteral("/none.ini"), stamp, settled));
    EXPECT_FALSE(settled);
}

}  // namespace
