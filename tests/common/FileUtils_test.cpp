/*
 * Tests free functions for hashing files, writing bytes and UUIDs as hex text, and trimming or
 * cutting strings. The hash tests work on real files in temporary folders and vary the read size
 * through the shared configuration; the others compare texts in memory.
 */
#include "common/FileUtils.h"

#include "common/CommonConfiguration.h"
#include "common/Md5.h"
#include "common/XException.h"

#include "support/TestRoot.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Nothing here puts the earlier size back, so the last one set stays in the configuration.
void SetHashChunkSize(uint32_t size) { GetCommonConfigHolder().Get()->Misc.CalcFileHashBufSize = size; }

// The seed is fixed, so each run gets the same bytes. The unsigned product wraps by definition,
// and the byte is taken from bit 16 upwards because the low bits of such a generator repeat
// quickly.
QByteArray SampleBytes(int size) {
    QByteArray bytes;
    bytes.reserve(size);
    uint32_t state = 12345;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += char(state >> 16);
    }
    return bytes;
}

}  // namespace

TEST(GetFileMD5, HashesEmptyAndKnownFiles) {
    const QString folder = test::NewTempFolder();
    test::WriteBytes(folder + QStringLiteral("empty.bin"), QByteArray());
    test::WriteBytes(folder + QStringLiteral("abc.bin"), QByteArray("abc"));
    EXPECT_EQ(GetFileMD5(folder + QStringLiteral("empty.bin")), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(GetFileMD5(folder + QStringLiteral("abc.bin")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(GetFileMD5, DoesNotDependOnTheChunkSize) {
    const QString path = test::NewTempFolder() + QStringLiteral("sample.zvi");
    // 100003 is no multiple of 7, 4096 or 32768: these sizes leave a last part of 1, 1699 and 1699
    // bytes. The two largest sizes read the file in one part, once exactly full and once not.
    const QByteArray contents = SampleBytes(100003);
    test::WriteBytes(path, contents);
    const QString expected = Md5Hex(contents);
    // 0 is taken as 1: the file is still read to its end.
    for (const uint32_t chunk : {0u, 1u, 7u, 4096u, 32768u, 100003u, 1u << 20}) {
        SCOPED_TRACE(chunk);
        SetHashChunkSize(chunk);
        EXPECT_EQ(GetFileMD5(path), expected);
    }
}

TEST(GetFileMD5, RaisesForAFileThatCannotBeOpened) {
    const QString folder = test::NewTempFolder();
    try {
        GetFileMD5(folder + QStringLiteral("missing.zvi"));
        FAIL() << "no exception";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DISKERR_CREATE_READING_FILE"));
        EXPECT_TRUE(e.Desc.contains(QStringLiteral("missing.zvi")));
    }
    try {
        // A folder exists but cannot be read as a file; it must give the same code as a missing
        // file, not the hash of empty content.
        GetFileMD5(folder);
        FAIL() << "no exception for a folder";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Code, QStringLiteral("DISKERR_CREATE_READING_FILE"));
    }
}

TEST(BytesToHex, WritesUpperCaseDigitsHighHalfFirst) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x0F};
    EXPECT_EQ(BytesToHex(bytes, 3), QStringLiteral("00AB0F"));
    EXPECT_EQ(BytesToHex(bytes, 0), QString());
}

TEST(NewUuidText, GivesNewTextsInGuidMemoryOrder) {
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
    const QString first = NewUuidText();
    const QString second = NewUuidText();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    // A random UUID has version 4 in the high half of its third field and the variant bits 10 at the top
    // of its fourth field. The third field is written low byte first, so the version digit stands in the
    // 15th place instead of the 13th of the usual text; the fourth field keeps its place.
    for (int i = 0; i < 20; ++i) {
        const QString text = NewUuidText();
        // A third field of 4ABC is written as BC4A, which puts the 4 at index 14.
        EXPECT_EQ(text.at(14), u'4') << text.toStdString();
        EXPECT_TRUE(QStringLiteral("89AB").contains(text.at(16))) << text.toStdString();
    }
}

TEST(LowerCaseAscii, LowersOnlyAsciiLettersAndTrims) {
    // Only the ends are trimmed; the blank between the words stays.
    EXPECT_EQ(LowerCaseAscii(QStringLiteral("  ABC Def\t")), QStringLiteral("abc def"));
    // Full-width and accented letters stay as they are.
    EXPECT_EQ(LowerCaseAscii(QString::fromUtf8("ＡÄB")), QString::fromUtf8("ＡÄb"));
    EXPECT_EQ(LowerCaseAscii(QStringLiteral("\r\n\v\f")), QString());
}

TEST(StripToPictureServerSegment, CutsAtTheFirstNumberFound) {
    const struct {
        const char* address;
        const char* result;
    } cases[] = {
        {"/a/b/i4/x.jpg", "i4/x.jpg"},
        {"http://img.example/bao/uploaded/i2/T1x.jpg", "i2/T1x.jpg"},
        {"/i9/x.jpg", "/i9/x.jpg"},
        {"/i0/x.jpg", "/i0/x.jpg"},
        {"/i10/x.jpg", "/i10/x.jpg"},
        // The numbers are tried in order, not by position.
        {"/i3/a/i1/b.jpg", "i1/b.jpg"},
        {"", ""},
    };
    // A number counts only with a slash on both sides, so "/i10/" is not taken for i1. An address
    // in which none is found is left as it was, its leading slash included.
    for (const auto& c : cases) {
        QString address = QString::fromLatin1(c.address);
        StripToPictureServerSegment(address);
        EXPECT_EQ(address, QString::fromLatin1(c.result)) << c.address;
    }
}

TEST(TrimTrailingChar, RemovesTheTrailingRunInPlace) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {{"1,2,3,,", "1,2,3"}, {",,,", ""}, {"1,2", "1,2"}, {"", ""}, {",1,", ",1"}};
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        QString& result = TrimTrailingChar(text, u',');
        // The reference returned must be the argument itself, not a copy, so the addresses are
        // compared.
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, QString::fromLatin1(c.result)) << c.text;
    }
}
