// The region table built from the catalogue's three region sections, and the region code of a receiver's
// province, city and district names.

#include "app/core/RegionTable.h"

#include "common/MainLanguage.h"
#include "common/RegionTableHook.h"

#include <gtest/gtest.h>

namespace {

const TextMap kStates{{QStringLiteral("China"), QStringLiteral("P1@11,P2@12")}};
const TextMap kProvinces{{QStringLiteral("P1@11"), QStringLiteral("C1@101,C2@102")}};
const TextMap kCities{{QStringLiteral("C1@101"), QStringLiteral("D1@1001,D2")}};

QString AreaIdOf(const CRegionTable& table, const char* province, const char* city, const char* district) {
    QString code = QStringLiteral("old");
    table.FindAreaId(QString::fromUtf8(province), QString::fromUtf8(city), QString::fromUtf8(district), code);
    return code;
}

}  // namespace

TEST(RegionTable, TheDeepestMatchingLevelGivesTheCode) {
    const CRegionTable table(kStates, kProvinces, kCities);
    struct SCase {
        const char* province;
        const char* city;
        const char* district;
        const char* code;
    } const cases[] = {
        {"P1", "C1", "D1", "1001"},
        {"P1", "C1", "", "101"},
        {"P2", "", "", "12"},
        {"p1", "C1", "D1", "1001"},
        {"P1", "c1", "d1", "1001"},
        {"P1", "C1", "D9", "101"},
        {"P1", "C9", "D1", "11"},
        {"P1", "C1", "D2", ""},
        {"P1", "C2", "D1", "102"},
        // A province that matches none gives no code, not the codes of the table's first province.
        {"P9", "C1", "D1", ""},
        {"", "", "", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(AreaIdOf(table, c.province, c.city, c.district), QString::fromLatin1(c.code))
            << c.province << "/" << c.city << "/" << c.district;
}

TEST(RegionTable, EntriesAreListedInCatalogueOrderWithNamesAndCodes) {
    const TextMap states{{QStringLiteral("China"), QStringLiteral("北京@110000,浙江@330000,")}};
    const TextMap provinces{{QStringLiteral("浙江@330000"), QStringLiteral("杭州@330100,宁波")}};
    const TextMap cities{{QStringLiteral("杭州@330100"), QStringLiteral("西湖区@330106,余杭@33@0110")},
                         {QStringLiteral("宁波"), QStringLiteral("海曙区@330203")}};
    const CRegionTable table(states, provinces, cities);

    QStringList names;
    table.GetProvinceNames(names);
    // A trailing "," adds an entry without a name.
    EXPECT_EQ(names, (QStringList{QStringLiteral("北京"), QStringLiteral("浙江"), QString()}));
    names.clear();
    table.GetCityNames(1, names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("杭州"), QStringLiteral("宁波")}));
    names.clear();
    table.GetDistrictNames(1, 1, names);
    EXPECT_EQ(names, QStringList{QStringLiteral("海曙区")});
    names.clear();
    table.GetCityNames(0, names);
    table.GetDistrictNames(7, 0, names);
    EXPECT_TRUE(names.empty());

    struct SCase {
        int province, city, district;
        const char* code;
    } const cases[] = {
        {0, -1, -1, "110000"}, {1, 0, -1, "330100"}, {1, 0, 0, "330106"}, {1, 0, 1, "33@0110"},
        {1, 1, -1, ""},        {1, 1, 0, "330203"},  {2, -1, -1, ""},
    };
    for (const SCase& c : cases) {
        QString code;
        table.GetAreaCode(c.province, c.city, c.district, code);
        EXPECT_EQ(code, QString::fromUtf8(c.code)) << c.province << "," << c.city << "," << c.district;
    }
}

TEST(RegionTable, ACatalogueWithoutRegionsLeavesOneEmptyProvince) {
    CRegionTable table(kStates, kProvinces, kCities);
    table.Rebuild({}, {}, {});
    EXPECT_EQ(table.ProvinceCount(), 1);
    EXPECT_TRUE(table.GetProvince(0).Name.isEmpty());
    EXPECT_TRUE(table.GetProvince(0).Children.empty());
    EXPECT_EQ(AreaIdOf(table, "P1", "C1", "D1"), QString());
    EXPECT_EQ(AreaIdOf(table, "", "", ""), QString());
}

TEST(RegionTable, TheCataloguesHookRebuildsTheOneTable) {
    InstallRegionTable();
    CMainLanguage catalogue;
    catalogue.ADDRSTATE = kStates;
    catalogue.ADDRPROVINCE = kProvinces;
    catalogue.ADDRCITY = kCities;
    ASSERT_TRUE(BuildRegionTable(catalogue));
    EXPECT_EQ(AreaIdOf(CRegionTable::Instance(), "P1", "C1", "D1"), QStringLiteral("1001"));

    // A language switch to a pack without regions.
    ASSERT_TRUE(BuildRegionTable(CMainLanguage()));
    EXPECT_EQ(CRegionTable::Instance().ProvinceCount(), 1);
    EXPECT_EQ(AreaIdOf(CRegionTable::Instance(), "P1", "C1", "D1"), QString());
    InstallRegionTableBuilder(nullptr);
}
