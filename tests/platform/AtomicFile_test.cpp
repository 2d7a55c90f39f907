/*
 * Runs platform::AtomicWriteFile on real files in new temporary folders. The parameterised test
 * writes a file, gives it a mode, tries to replace it, and then compares the content, the mode and
 * the folder listing with what that mode allows. A separate test covers a path that has no file
 * yet. Content and mode are read back from disk, so the checks do not rest on the function's
 * return value alone.
 */
#include "platform/AtomicFile.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

struct ReplaceCase {
    const char* name;
    mode_t mode;
    bool replaced;
};

class AtomicFileModes : public testing::TestWithParam<ReplaceCase> {};

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The mask drops the file type from st_mode: a regular file's 0100644 becomes 0644. A failed stat
// also gives 0, the same value as a file without any permission.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The write bits decide, also when the tests run as root, which may write any file.
TEST_P(AtomicFileModes, AFileIsReplacedOnlyWhenItsWriteBitsAllowIt) {
    const ReplaceCase& c = GetParam();
    const QDir folder(test::NewTempFolder());
    const QString path = folder.filePath(QStringLiteral("Print.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old settings");
    }
    // The mode is set once the block above has closed the file; chmod sets it exactly, while a
    // mode given at creation would pass through the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);

    // Cleared first, so that an EACCES found below was set by this call and is not left from an
    // earlier one.
    errno = 0;
    EXPECT_EQ(platform::AtomicWriteFile(path, "new settings"), c.replaced);
    if (!c.replaced) {
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(ReadAll(path), c.replaced ? QByteArray("new settings") : QByteArray("old settings"));
    // A replacement takes over the old file's mode: 0600 stays 0600 and does not turn into the
    // 0644 of a new file.
    EXPECT_EQ(ModeOf(path), c.mode);
    // No temporary file stays beside it either way.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Print.ini")});
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomicFileModes,
                         testing::Values(ReplaceCase{"readOnlyForAll", 0444, false},
                                         ReplaceCase{"readOnlyForTheOwner", 0400, false},
                                         ReplaceCase{"noPermissionAtAll", 0000, false},
                                         ReplaceCase{"writable", 0644, true},
                                         ReplaceCase{"writableByTheOwnerOnly", 0600, true}),
                         [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(AtomicFile, ANewFileIsWrittenWithModeSixFourFour) {
    const QDir folder(test::NewTempFolder());
    const QString path = folder.filePath(QStringLiteral("new.ini"));
    ASSERT_TRUE(platform::AtomicWriteFile(path, "fresh"));
    EXPECT_EQ(ReadAll(path), QByteArray("fresh"));
    EXPECT_EQ(ModeOf(path), mode_t(0644));
}

}  // namespace
