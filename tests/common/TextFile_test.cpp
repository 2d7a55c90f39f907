#include "common/TextFile.h"

#include "support/TestRoot.h"

#include <QFile>

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

struct ReadCase {
    const char* file;
    ETextEncoding encoding;
    QString text;
    bool invalid;
};

class TextFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(TextFileRead, TellsTheEncodingByTheByteOrderMark) {
    const ReadCase& c = GetParam();
    CTextFile file;
    ASSERT_TRUE(file.Read(test::DataFile(QStringLiteral("text/") + QString::fromLatin1(c.file))));
    EXPECT_EQ(file.Encoding(), c.encoding);
    EXPECT_EQ(file.GetText(), c.text);
    EXPECT_EQ(file.HasInvalidText(), c.invalid);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TextFileRead,
    testing::Values(ReadCase{"utf16le-A.txt", TextEncodingUtf16LE, QStringLiteral("A"), false},
                    ReadCase{"utf16be-A.txt", TextEncodingUtf16BE, QStringLiteral("A"), false},
                    ReadCase{"utf8-A.txt", TextEncodingUtf8, QStringLiteral("A"), false},
                    ReadCase{"ansi-ABC.txt", TextEncodingAnsi, QStringLiteral("ABC"), false},
                    ReadCase{"ansi-chinese.txt", TextEncodingAnsi, QString::fromUtf8("中文"), false},
                    // Too short to carry a byte-order mark: the two bytes are ANSI text.
                    ReadCase{"two-bytes-FFFE.txt", TextEncodingAnsi, QStringLiteral("??"), false},
                    // A trailing odd byte of a UTF-16 file is ignored.
                    ReadCase{"utf16le-odd.txt", TextEncodingUtf16LE, QStringLiteral("A"), false},
                    ReadCase{"utf8-emoji.txt", TextEncodingUtf8, QString::fromUtf8("x\U0001F600y"), false},
                    ReadCase{"utf8-stray-continuation.txt", TextEncodingUtf8, QString(), true},
                    ReadCase{"utf8-bom-only.txt", TextEncodingUtf8, QString(), false}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        QString name = QString::fromLatin1(info.param.file);
        name.replace(u'-', u'_').replace(u'.', u'_');
        return name.toStdString();
    });

TEST(TextFileRead, MissingFileFailsWithEmptyBuffers) {
    CTextFile file;
    EXPECT_FALSE(file.Read(test::NewTempFolder() + QStringLiteral("absent.txt")));
    EXPECT_TRUE(file.GetText().isEmpty());
}

struct WriteCase {
    const char* name;
    int32_t encoding;
    QString text;
    QByteArray bytes;
};

class TextFileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(TextFileWrite, WritesExactBytesAndReadsThemBack) {
    const WriteCase& c = GetParam();
    const QString path = test::NewTempFolder() + QStringLiteral("out.txt");
    ASSERT_TRUE(WriteTextFile(path, c.text, c.encoding));
    EXPECT_EQ(test::ReadBytes(path), c.bytes);
    if (c.bytes.size() < 3)
        return;  // too short to carry a byte-order mark when read back (see the FF FE fixture above)
    CTextFile file;
    ASSERT_TRUE(file.Read(path));
    EXPECT_EQ(file.GetText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, TextFileWrite,
    testing::Values(WriteCase{"utf16leEmpty", TextEncodingUtf16LE, QString(), QByteArray("\xFF\xFE")},
                    WriteCase{"ansiEmpty", TextEncodingAnsi, QString(), QByteArray()},
                    WriteCase{"utf16le", TextEncodingUtf16LE, QString::fromUtf8("A中"),
                              QByteArray("\xFF\xFE"
                                         "A\x00\x2D\x4E",
                                         6)},
                    WriteCase{"utf16be", TextEncodingUtf16BE, QString::fromUtf8("A中"),
                              QByteArray("\xFE\xFF\x00"
                                         "A\x4E\x2D",
                                         6)},
                    WriteCase{"utf8", TextEncodingUtf8, QString::fromUtf8("A中"),
                              QByteArray("\xEF\xBB\xBF"
                                         "A\xE4\xB8\xAD")},
                    WriteCase{"ansi", TextEncodingAnsi, QString::fromUtf8("A中"), QByteArray("A\xD6\xD0")},
                    // Characters outside the BMP survive every Unicode encoding; UTF-8 writes them as
                    // one four-byte sequence that other tools can read.
                    WriteCase{"utf8NonBmp", TextEncodingUtf8, QString::fromUtf8("\U0001F600"),
                              QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80")},
                    WriteCase{"utf16leNonBmp", TextEncodingUtf16LE, QString::fromUtf8("\U0001F600"),
                              QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6)},
                    WriteCase{"utf16beNonBmp", TextEncodingUtf16BE, QString::fromUtf8("\U0001F600"),
                              QByteArray("\xFE\xFF\xD8\x3D\xDE\x00", 6)}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(TextFileWrite, UnknownEncodingTouchesNothing) {
    const QString path = test::NewTempFolder() + QStringLiteral("keep.txt");
    test::WriteBytes(path, "old");
    for (int32_t encoding : {0, 5, -1}) {
        EXPECT_FALSE(WriteTextFile(path, QStringLiteral("new"), encoding));
        EXPECT_EQ(test::ReadBytes(path), QByteArray("old"));
    }
}

TEST(TextFileWrite, FailedWriteKeepsThePreviousFile) {
    // A file-size limit makes the new content fail part-way (as a full disk would), whatever rights the
    // test runs with; the settings file must still hold its old content afterwards.
    const QString path = test::NewTempFolder() + QStringLiteral("settings.ini");
    ASSERT_TRUE(WriteTextFile(path, QStringLiteral("[A]\r\nk=old\r\n"), TextEncodingUtf16LE));
    const QByteArray before = test::ReadBytes(path);

    // Only the soft limit, and only around the write: the process's later writes, the test program's own
    // output to a file among them, must not meet it.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = WriteTextFile(path, QString(200, u'x'), TextEncodingUtf16LE);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(test::ReadBytes(path), before);
}

TEST(TextFileWrite, MissingFolderFails) {
    EXPECT_FALSE(WriteTextFile(test::NewTempFolder() + QStringLiteral("no/such/file.txt"), QStringLiteral("x"),
                               TextEncodingUtf16LE));
}
