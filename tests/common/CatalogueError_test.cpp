/*
 * Pins how an error text is chosen from the message catalogue and turned into a CXException. The
 * current catalogue's text is used when its placeholders fit the values, otherwise the built-in
 * one. The installed catalogue is shared by the whole process and outlasts a test, so tests that
 * depend on one install or remove it themselves. The first test installs none and counts on the
 * built-in wording being in force.
 */
#include "common/CatalogueError.h"

#include <gtest/gtest.h>

namespace {

// Installs a catalogue whose Disk.ReadFile text is `readFile`.
void InstallReadFileText(const QString& readFile) {
    // Only ReadFile is changed; the other texts stay as a new CErrorMsgs has them.
    CErrorMsgs* messages = new CErrorMsgs();
    messages->Disk.ReadFile = readFile;
    CAutoLoadConfigIni<CErrorMsgs>::instance().Reset(messages);
}

CXException RaisedReadFileError(XArgs values) {
    try {
        RaiseCatalogueError(QStringLiteral("..\\common\\Sample"), 41, QStringLiteral("DISKERR_READ_FILE"),
                            QStringLiteral("Permission denied"), &CErrorMsgs::Disk, &CErrorMsgs::SDisk::ReadFile,
                            values);
    } catch (const CXException& e) {
        return e;
    }
    ADD_FAILURE() << "the raiser returned";
    return CXException(QString(), 0);
}

// The expected text is formatted from the built-in entry itself, so a change of its wording does
// not break these tests.
QString BuiltInReadFile(const QString& path, int error) {
    return FormatText(CErrorMsgs::BuiltIn().Disk.ReadFile, QString(), {path, error});
}

}  // namespace

TEST(CatalogueError, CarriesCodeExtraDescriptionAndRaisingPlace) {
    const CXException e = RaisedReadFileError({QStringLiteral("a.txt"), 13});
    EXPECT_EQ(e.Code, QStringLiteral("DISKERR_READ_FILE"));
    EXPECT_EQ(e.ExtraDesc, QStringLiteral("Permission denied"));
    EXPECT_EQ(e.SourceFile, QStringLiteral("..\\common\\Sample"));
    EXPECT_EQ(e.Line, 41);
    EXPECT_EQ(e.Desc, BuiltInReadFile(QStringLiteral("a.txt"), 13));
    EXPECT_TRUE(e.Desc.contains(u"a.txt"));
}

TEST(CatalogueError, TheCurrentCataloguesTextIsFilledWhenItFits) {
    InstallReadFileText(QStringLiteral("Cannot read '%s' (error %d)."));
    EXPECT_EQ(RaisedReadFileError({QStringLiteral("a.txt"), 13}).Desc,
              QStringLiteral("Cannot read 'a.txt' (error 13)."));
}

TEST(CatalogueError, ATextThatDoesNotFitTheValuesGivesWayToTheBuiltInOne) {
    struct SCase {
        const char* text;
    } const cases[] = {{"%d then %s"}, {"%s %d %s"}, {"%I64d %d"}};
    // The values are a text and then a number. The first case has them the wrong way round, the
    // second asks for a third value, and the third wants a number where the text stands.
    for (const SCase& c : cases) {
        InstallReadFileText(QString::fromLatin1(c.text));
        EXPECT_EQ(RaisedReadFileError({QStringLiteral("a.txt"), 13}).Desc, BuiltInReadFile(QStringLiteral("a.txt"), 13))
            << c.text;
    }
}

TEST(CatalogueError, WithoutAnInstalledCatalogueTheBuiltInTextIsUsed) {
    // Removes whatever catalogue an earlier test left installed.
    CAutoLoadConfigIni<CErrorMsgs>::instance().Reset(nullptr);
    ASSERT_FALSE(GetErrorMsgs());
    EXPECT_EQ(RaisedReadFileError({QStringLiteral("a.txt"), 13}).Desc, BuiltInReadFile(QStringLiteral("a.txt"), 13));
}

TEST(CatalogueError, ACallerMayAdjustBothTextsBeforeRaising) {
    InstallReadFileText(QStringLiteral("Reading %s failed: %d"));
    const SCatalogueText text = ErrorCatalogueText(&CErrorMsgs::Disk, &CErrorMsgs::SDisk::ReadFile);
    EXPECT_EQ(text.Current, QStringLiteral("Reading %s failed: %d"));
    EXPECT_EQ(text.BuiltIn, CErrorMsgs::BuiltIn().Disk.ReadFile);
    try {
        // Only the current text gets the added full stop, and it is filled after that: "Reading %s
        // failed: %d." becomes "Reading x failed: 2."
        RaiseCatalogueError(QStringLiteral("Sample"), 7, QStringLiteral("CODE"), QString(),
                            {text.Current + QStringLiteral("."), text.BuiltIn}, {QStringLiteral("x"), 2});
        ADD_FAILURE() << "the raiser returned";
    } catch (const CXException& e) {
        EXPECT_EQ(e.Desc, QStringLiteral("Reading x failed: 2."));
    }
}
