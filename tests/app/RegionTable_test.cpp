// The region table built from the catalogue's three region sections, and the region code of a receiver's
// province, city and district names.

#include "app/core/RegionTable.h"

#include "common/MainLanguage.h"
#include "common/RegionTableHook.h"
#include "tests/app/ShippedRegions.h"

#include <gtest/gtest.h>
#include <algorithm>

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

namespace {

struct SShippedAddress {
    const char* province;
    const char* city;
    const char* district;
    const char* code;
};

// Receiver addresses as buyers and the marketplace write them: every province, short and full names,
// a municipality's city as itself, "市辖区", "县" or nothing, autonomous prefectures by their short
// form, county-level cities under a province, and places the table has no code below the province for.
const SShippedAddress kShippedAddresses[] = {
    {"北京", "北京市", "海淀区", "110108"},
    {"北京", "市辖区", "朝阳区", "110105"},
    {"北京", "", "海淀区", "110108"},
    {"北京市", "北京", "", "110100"},
    {"天津", "天津市", "和平区", "120101"},
    {"河北", "石家庄", "长安区", "130102"},
    {"山西省", "太原市", "小店区", "140105"},
    {"内蒙古", "呼和浩特市", "回民区", "150103"},
    {"内蒙古自治区", "兴安盟", "乌兰浩特市", "152201"},
    {"辽宁省", "沈阳市", "和平区", "210102"},
    {"吉林", "延边州", "延吉市", "222401"},
    {"吉林省", "延边朝鲜族自治州", "延吉", "222401"},
    {"黑龙江省", "哈尔滨市", "南岗区", "230103"},
    {"黑龙江", "大兴安岭", "漠河市", "232701"},
    {"上海", "上海市", "浦东新区", "310115"},
    {"上海", "上海", "徐汇", "310104"},
    {"上海市", "市辖区", "", "310100"},
    {"江苏省", "南京市", "鼓楼区", "320106"},
    {"浙江", "杭州", "西湖", "330106"},
    {"浙江省", "杭州市", "余杭区", "330110"},
    {"安徽省", "合肥市", "蜀山区", "340104"},
    {"福建省", "厦门市", "思明区", "350203"},
    {"江西省", "南昌市", "东湖区", "360102"},
    {"山东省", "青岛市", "市南区", "370202"},
    {"河南省", "郑州市", "金水区", "410105"},
    {"河南省", "省直辖县级行政区划", "济源市", "419001"},
    {"湖北省", "武汉市", "洪山区", "420111"},
    {"湖北", "仙桃市", "", "429004"},
    {"湖南省", "湘西土家族苗族自治州", "吉首市", "433101"},
    {"广东省", "深圳市", "南山区", "440305"},
    {"广东", "东莞市", "", "441900"},
    {"广西", "南宁市", "青秀区", "450103"},
    {"广西壮族自治区", "桂林", "秀峰区", "450302"},
    {"海南省", "海口市", "美兰区", "460108"},
    {"海南", "琼中黎族苗族自治县", "", "469030"},
    {"重庆", "重庆市", "渝中区", "500103"},
    {"重庆市", "县", "巫山县", "500237"},
    {"四川省", "成都市", "武侯区", "510107"},
    {"四川", "阿坝州", "马尔康市", "513201"},
    {"贵州省", "贵阳市", "南明区", "520102"},
    {"云南省", "昆明市", "五华区", "530102"},
    {"云南", "大理州", "大理市", "532901"},
    {"西藏", "拉萨市", "城关区", "540102"},
    {"西藏自治区", "拉萨", "城关", "540102"},
    {"陕西省", "西安市", "雁塔区", "610113"},
    {"甘肃省", "兰州市", "城关区", "620102"},
    {"青海省", "西宁市", "城中区", "630103"},
    {"宁夏", "银川市", "兴庆区", "640104"},
    {"宁夏回族自治区", "银川", "兴庆", "640104"},
    {"新疆", "乌鲁木齐市", "天山区", "650102"},
    {"新疆维吾尔自治区", "喀什地区", "喀什市", "653101"},
    {"新疆", "伊犁州", "伊宁市", "654002"},
    {"台湾", "台北市", "大安区", "710000"},
    {"香港", "", "", "810000"},
    {"香港特别行政区", "九龙", "油尖旺区", "810000"},
    {"澳门", "澳门半岛", "", "820000"},
    // A short form that fits two districts (临夏市, 临夏县) names neither: the prefecture's code.
    {"甘肃", "临夏州", "临夏", "622900"},
    // A district of another city is not taken for one of this city.
    {"浙江", "杭州", "鄞州区", "330100"},
    // A city that names another place is not taken for a municipality's one city.
    {"北京", "上海市", "徐汇区", "110000"},
    {"火星", "北京市", "海淀区", ""},
};

TEST(RegionTable, TheShippedTableGivesEveryProvincesRealAddressesTheirDivisionCodes) {
    const CMainLanguage catalogue = test::ShippedCatalogue();
    const CRegionTable table(catalogue.ADDRSTATE, catalogue.ADDRPROVINCE, catalogue.ADDRCITY);
    ASSERT_EQ(table.ProvinceCount(), 34);
    for (const SShippedAddress& c : kShippedAddresses)
        EXPECT_EQ(AreaIdOf(table, c.province, c.city, c.district), QString::fromUtf8(c.code))
            << c.province << "/" << c.city << "/" << c.district;
}

// Every province but the three the source gives no lower codes for has cities, every city of a province
// with prefectures has districts or is a county-level city itself, and every code is six digits that begin
// with the code of the level above.
TEST(RegionTable, TheShippedTableHoldsTheWholeDivisionTable) {
    const CMainLanguage catalogue = test::ShippedCatalogue();
    const CRegionTable table(catalogue.ADDRSTATE, catalogue.ADDRPROVINCE, catalogue.ADDRCITY);
    ASSERT_EQ(table.ProvinceCount(), 34);
    int cities = 0;
    int districts = 0;
    auto sixDigits = [](const QString& code) {
        return code.size() == 6 && std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
    };
    for (int p = 0; p < table.ProvinceCount(); ++p) {
        const SRegionNode& province = table.GetProvince(p);
        EXPECT_TRUE(sixDigits(province.Code)) << province.Name.toStdString();
        EXPECT_EQ(province.Children.empty(), province.Code.startsWith(u'7') || province.Code.startsWith(u'8'))
            << province.Name.toStdString();
        for (const SRegionNode& city : province.Children) {
            ++cities;
            EXPECT_TRUE(sixDigits(city.Code) && city.Code.left(2) == province.Code.left(2)) << city.Name.toStdString();
            for (const SRegionNode& district : city.Children) {
                ++districts;
                EXPECT_TRUE(sixDigits(district.Code) && district.Code.left(2) == city.Code.left(2))
                    << district.Name.toStdString();
            }
        }
    }
    // The division table of the pack's source: 2,978 districts and counties, 32 of them directly under a
    // province and listed as its cities.
    EXPECT_EQ(cities, 369);
    EXPECT_EQ(districts, 2946);
}

}  // namespace
