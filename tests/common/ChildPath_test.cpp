/*
 * Pins the lookup of a name inside a folder when the entry on disk may be written in another
 * letter case. Each case makes real folders below a new temporary parent and compares the path
 * returned. Some cases hold names differing only in case, so the tests need a file system that
 * keeps those apart.
 */
#include "common/ChildPath.h"

#include "support/TestRoot.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

struct SChildPathCase {
    QStringList entries;  // folders made inside the parent
    QString name;         // the name asked for
    QString found;        // the entry the path ends in
};

TEST(ChildPath, FindsTheExactEntryFirstThenOneDifferingOnlyInLetterCase) {
    // When nothing matches, the path ends in the name as asked: "imagesx" merely begins with
    // "images" and is no match.
    const std::vector<SChildPathCase> cases = {
        {{QStringLiteral("images")}, QStringLiteral("images"), QStringLiteral("images")},
        {{QStringLiteral("Images")}, QStringLiteral("images"), QStringLiteral("Images")},
        {{QStringLiteral("IMAGES")}, QStringLiteral("images"), QStringLiteral("IMAGES")},
        {{QStringLiteral("Images"), QStringLiteral("images")}, QStringLiteral("images"), QStringLiteral("images")},
        // Several that differ only in case: the first by name order, on every call.
        {{QStringLiteral("iMages"), QStringLiteral("IMAGES")}, QStringLiteral("images"), QStringLiteral("IMAGES")},
        {{QStringLiteral("其他"), QStringLiteral("imagesx")}, QStringLiteral("images"), QStringLiteral("images")},
        {{}, QStringLiteral("images"), QStringLiteral("images")},
    };
    for (const SChildPathCase& item : cases) {
        QString parent = test::NewTempFolder();
        parent.chop(1);  // without its trailing separator
        for (const QString& entry : item.entries)
            ASSERT_TRUE(QDir().mkpath(parent + u'/' + entry));
        const QString expected = parent + u'/' + item.found;
        const std::string label = item.entries.join(u',').toStdString();
        // The parent may come with or without its closing separator and the result is the same;
        // FindChildFolder differs only in adding one at the end.
        EXPECT_EQ(FindChildPath(parent, item.name), expected) << label;
        EXPECT_EQ(FindChildPath(parent + u'/', item.name), expected) << label;
        EXPECT_EQ(FindChildFolder(parent, item.name), expected + u'/') << label;
    }
}

TEST(ChildPath, FindsFilesTooAndAMissingFolderGivesTheNameAsAsked) {
    QString parent = test::NewTempFolder();
    parent.chop(1);
    test::WriteBytes(parent + QStringLiteral("/PIC.ZVI"), "p");
    EXPECT_EQ(FindChildPath(parent, QStringLiteral("pic.zvi")), parent + QStringLiteral("/PIC.ZVI"));
    // A parent that does not exist is no error; the name is simply joined to it.
    const QString missing = parent + QStringLiteral("/nothing");
    EXPECT_EQ(FindChildPath(missing, QStringLiteral("images")), missing + QStringLiteral("/images"));
}

}  // namespace
