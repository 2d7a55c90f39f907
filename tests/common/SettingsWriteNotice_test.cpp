/*
 * Checks that a settings file which cannot be written is reported by its path through the
 * installed notice, once until the notice is installed again. The fixture's callback appends to
 * told, the tests make SaveToFile fail, and told is then compared. The order of steps counts,
 * because told grows through a whole test.
 */
#include "common/SettingsWriteNotice.h"

#include "common/CommonConfiguration.h"
#include "common/ConfigHolder.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

namespace {

// The files the notice was told of, in order; the notice removed again at the end.
class SettingsWriteNoticeTest : public testing::Test {
protected:
    void SetUp() override {
        InstallSettingsWriteNotice([this](const QString& path) { told << path; });
    }
    // The callback holds this, so it has to be removed before the fixture is destroyed.
    void TearDown() override { InstallSettingsWriteNotice({}); }

    // A settings file that is there and may not be written, whoever runs the test.
    QString ReadOnlyFile(const char* name) {
        const QString path = test::NewTempFolder() + QString::fromLatin1(name);
        test::WriteBytes(path, "[Login]\r\nLastLoginUser=kept\r\n");
        // Mode 0444 leaves no write bit, so the content has to be written before.
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        return path;
    }
    static bool Write(const QString& path) {
        // A new holder for each call: which files were already told must therefore be remembered
        // outside it.
        CDynamicConfig<CCommonConfiguration> holder;
        holder.Reset(new CCommonConfiguration());
        return holder.SaveToFile(path);
    }

    QStringList told;
};

TEST_F(SettingsWriteNoticeTest, EachFileThatCannotBeWrittenIsToldOncePerRunByItsPath) {
    const QString first = ReadOnlyFile("Common.ini");
    const QString second = ReadOnlyFile("Other.ini");
    const QByteArray kept = test::ReadBytes(first);
    struct SStep {
        const char* what;
        QString path;
        QStringList told;
    };
    // The expected list is the whole of told after the step: one path after the first three steps,
    // then two, then three.
    const SStep steps[] = {
        {"a read-only file", first, {first}},
        {"the same file again", first, {first}},
        {"the same file by another spelling",
         QFileInfo(first).absolutePath() + QStringLiteral("/./Common.ini"),
         {first}},
        {"another file", second, {first, second}},
        {"a file whose folder is a file",
         first + QStringLiteral("/x.ini"),
         {first, second, first + QStringLiteral("/x.ini")}},
    };
    for (const SStep& step : steps) {
        EXPECT_FALSE(Write(step.path)) << step.what;
        EXPECT_EQ(told, step.told) << step.what;
    }
    EXPECT_EQ(test::ReadBytes(first), kept);
    // A written file is not told.
    const QString fresh = test::NewTempFolder() + QStringLiteral("Fresh.ini");
    EXPECT_TRUE(Write(fresh));
    EXPECT_EQ(told.size(), 3);
    // A new run tells again.
    InstallSettingsWriteNotice([this](const QString& path) { told << path; });
    // Installing the notice again forgot which files were told, so this path is added a second
    // time behind the three old entries.
    EXPECT_FALSE(Write(first));
    EXPECT_EQ(told.size(), 4);
}

TEST_F(SettingsWriteNoticeTest, AnUnreadableFileKeptForTheSellerIsToldAndACallerThatTellsItselfIsLeftAlone) {
    const QString unreadable = test::NewTempFolder() + QStringLiteral("Common.ini");
    // The bytes E5 8D begin a three-byte UTF-8 character that the line end cuts short.
    test::WriteBytes(unreadable, "\xEF\xBB\xBF[Login]\nLastLoginUser=\xE5\x8D\n");
    CDynamicConfig<CCommonConfiguration> holder;
    ASSERT_EQ(holder.LoadFromFile(unreadable), ESettingsFileState::Unreadable);
    EXPECT_FALSE(holder.SaveToFile(unreadable));
    EXPECT_EQ(told, QStringList{unreadable});

    const QString readOnly = ReadOnlyFile("Told.ini");
    {
        // The object needs a name: a temporary would end at once, and the quiet lasts no longer
        // than the object.
        const CSettingsWriteReportedHere toldHere;
        EXPECT_FALSE(Write(readOnly));
        // Another thread's writes are still told.
        std::thread([&] { EXPECT_FALSE(Write(ReadOnlyFile("Worker.ini"))); }).join();
    }
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].endsWith(QStringLiteral("Worker.ini")));
    // The failure kept quiet above was not marked as told, so the same file is reported now.
    EXPECT_FALSE(Write(readOnly));
    EXPECT_EQ(told.size(), 3);
}

}  // namespace
