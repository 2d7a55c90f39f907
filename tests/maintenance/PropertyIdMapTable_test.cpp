/*
 * Tests the map from old to new property ids: parsing its text lines, translating a blob of binary
 * pairs, and loading the shared instance. The parsing and translation tests fill tables of their
 * own through ParseLines and need no file. The instance test writes the real map file and installs
 * a notice, state that lasts beyond one table, so it releases the instance and clears the notice
 * at its end.
 */
#include "maintenance/PropertyIdMapTable.h"

#include "support/TestRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each number becomes four bytes, lowest first: {10, 1} gives 0a 00 00 00 01 00 00 00. Going
// through uint32_t keeps the shifts free of sign extension for negative numbers.
QByteArray PropertyPairs(std::initializer_list<std::pair<int32_t, int32_t>> pairs) {
    QByteArray bytes;
    for (const auto& [property, value] : pairs) {
        for (const int32_t number : {property, value}) {
            const uint32_t raw = uint32_t(number);
            for (int shift = 0; shift < 32; shift += 8)
                bytes.append(char(uint8_t(raw >> shift)));
        }
    }
    return bytes;
}

}  // namespace

TEST(PropertyIdMapTable, ReadsOnePairPerLineTheFirstLineOfAnIdCountingAndOddLinesReadingAsZero) {
    const struct {
        const char* name;
        QByteArray file;
        std::map<int32_t, int32_t> pairs;
    } cases[] = {
        {"lf and crlf, last line without end", "10,20\n 30 , 40\r\n-5,+6", {{10, 20}, {30, 40}, {-5, 6}}},
        {"first line of an id counts", "10,20\n10,99\n", {{10, 20}}},
        {"further fields ignored", "7,8,9,10\n", {{7, 8}}},
        {"title and blank lines", "old,new\n\n11,12\n", {{0, 0}, {11, 12}}},
        {"no comma maps to 0", "15\n", {{15, 0}}},
        {"digits up to the first other character", "21x,22y\n", {{21, 22}}},
        {"a line longer than 255 bytes goes on as the next line",
         QByteArray("1,2") + QByteArray(252, ' ') + "33,44\n",
         {{1, 2}, {33, 44}}},
    };
    for (const auto& c : cases) {
        CPropertyIdMapTable table;
        table.ParseLines(c.file);
        EXPECT_EQ(table.Pairs(), c.pairs) << c.name;
    }
}

TEST(PropertyIdMapTable, TranslationFollowsTheMapInAscendingOrderOfOldIds) {
    // The order of the lines must not matter: 10 becomes 20 first, and the pass for 20 then turns
    // that one into 30 as well.
    for (const QByteArray& file : {QByteArray("10,20\n20,30\n"), QByteArray("20,30\n10,20\n")}) {
        CPropertyIdMapTable table;
        table.ParseLines(file);
        // The three extra bytes begin like id 10 but are too short for a pair.
        QByteArray blob = PropertyPairs({{10, 1}, {20, 2}, {30, 3}}) + QByteArray("\x0a\x00\x00", 3);
        table.TranslatePropertyPairs(blob);
        // Both 10 and 20 end as 30; values and the short tail stay.
        EXPECT_EQ(blob, PropertyPairs({{30, 1}, {30, 2}, {30, 3}}) + QByteArray("\x0a\x00\x00", 3));
    }
    CPropertyIdMapTable empty;
    QByteArray blob = PropertyPairs({{10, 1}});
    empty.TranslatePropertyPairs(blob);
    EXPECT_EQ(blob, PropertyPairs({{10, 1}}));
}

TEST(PropertyIdMapTable, InstanceLoadsTheProgramFoldersFileOnceUntilReleased) {
    std::vector<QString> notices;
    // The notice refers to the local vector, so it must be uninstalled before this test returns.
    CPropertyIdMapTable::InstallLoadFailureNotice([&](const QString& text) { notices.push_back(text); });
    QFile::remove(CPropertyIdMapTable::GetMapFilePath());
    EXPECT_TRUE(CPropertyIdMapTable::instance().Pairs().empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].isEmpty());

    test::WriteBytes(CPropertyIdMapTable::GetMapFilePath(), "1,2\n");
    EXPECT_TRUE(CPropertyIdMapTable::instance().Pairs().empty());  // still the table loaded before
    CPropertyIdMapTable::Release();
    EXPECT_EQ(CPropertyIdMapTable::instance().Pairs(), (std::map<int32_t, int32_t>{{1, 2}}));
    CPropertyIdMapTable::Release();
    CPropertyIdMapTable::InstallLoadFailureNotice(nullptr);
    // The second load found its file and added no notice.
    EXPECT_EQ(notices.size(), 1u);
}
