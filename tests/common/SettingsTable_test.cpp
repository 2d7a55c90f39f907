/*
 * Runs small structures that describe their own settings sections and keys through the layout,
 * walk, load and save functions. SettingsSections returns the table; SaveSettings turns a
 * structure into a CIniNode whose text is compared, and LoadSettings brings such text back into a
 * structure. SWalked covers the section kinds and tags, SRecord a bare key list, SListed and
 * SOnlyLists keys that hold several values. Facts about the tables are mostly checked at compile
 * time, the transfer of values at run time.
 */
#include "common/SettingsTable.h"

#include "common/TextFile.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// One section of each kind, a built-in one among them, and tagged keys.
struct SWalked {
    struct SShop {
        QString Name = QStringLiteral("shop");
        int32_t Level = 1;
        // An atomic cannot be copied, so SWalked cannot be either; the functions here take it by
        // reference.
        std::atomic<int32_t> Shared{2};
    } Shop;
    struct SFixed {
        QString Statement = QStringLiteral("SELECT 1");
    } Fixed;
    TextMap Texts;
    TextIntMap Widths;
    // A text section holds one value under a key of the section's own name, [Site] with Site=,
    // which is why it counts as one key below.
    QString Site = QStringLiteral("https://help.zanvel.example/");

    // Walks follow the order of this tuple: Shop, Fixed, Texts, Widths, Site. Saved text does not;
    // there Site comes before Texts.
    static constexpr auto SettingsSections() {
        return std::tuple{
            KeySection(u"Shop", &SWalked::Shop,
                       std::array{SettingKey(u"Name", &SShop::Name, "Shown"), SettingKey(u"Level", &SShop::Level),
                                  SettingKey(u"Shared", &SShop::Shared, "Shown")}),
            BuiltInSection(u"Fixed", &SWalked::Fixed, std::array{SettingKey(u"Statement", &SFixed::Statement)}),
            MapSection(u"Texts", &SWalked::Texts),
            MapSection(u"Widths", &SWalked::Widths),
            TextSection(u"Site", &SWalked::Site),
        };
    }
};

// A record that lists its own keys.
struct SRecord {
    QString First = QStringLiteral("1");
    bool Second = true;

    template <class Self>
    static constexpr auto SettingKeys() {
        return std::array{SettingKey(u"First", &Self::First), SettingKey(u"Second", &Self::Second)};
    }
};

// fromStdU16String needs a std::u16string, so the view is copied into one first.
std::string Name(std::u16string_view name) { return QString::fromStdU16String(std::u16string(name)).toStdString(); }

// The document starts out empty, so the text shows just what SaveSettings put there.
QString WrittenText(const SWalked& walked) {
    CIniNode document;
    SaveSettings(document, walked);
    return document.Text();
}

}  // namespace

TEST(SettingsTable, LayoutCountsSectionsKeysAndTags) {
    constexpr auto layout = SettingsLayout<SWalked>();
    static_assert(layout.size() == 5);
    static_assert(SettingsSectionKeys<SWalked>(u"Shop") == 3);
    static_assert(SettingsSectionKeys<SWalked>(u"Fixed") == 1);
    static_assert(SettingsSectionKeys<SWalked>(u"Texts") == 0);
    static_assert(SettingsSectionKeys<SWalked>(u"Site") == 1);
    // An unknown section gives -1, which keeps it apart from a map section, whose 0 means that the
    // table names no keys for it.
    static_assert(SettingsSectionKeys<SWalked>(u"Absent") == -1);
    // Shop gives 3, Fixed 1 and Site 1; the two maps add nothing.
    static_assert(CountSettingKeys<SWalked>() == 5);
    static_assert(CountSettingsSections<SWalked>(ESettingSection::Map) == 1);
    static_assert(CountSettingsSections<SWalked>(ESettingSection::NumberMap) == 1);
    static_assert(CountTaggedSettingKeys<SWalked>("Shown") == 2);
    static_assert(SettingsSectionNamesAreUnique<SWalked>());

    const std::vector<ESettingSection> kinds = {ESettingSection::Keys, ESettingSection::BuiltIn, ESettingSection::Map,
                                                ESettingSection::NumberMap, ESettingSection::Text};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(layout[i].kind, kinds[i]) << i;
}

TEST(SettingsTable, ListsEveryKeyWithItsSectionTagAndField) {
    SWalked walked;
    std::vector<std::string> listed;
    ForEachSettingKey(walked, [&](const SSettingKeyName& key, auto& field) {
        listed.push_back(Name(key.section) + "." + Name(key.key) + ":" + std::string(key.tag));
        using Field = std::decay_t<decltype(field)>;
        // Shared is an atomic and does not match int32_t, so of the listed fields Level alone is
        // set.
        if constexpr (std::is_same_v<Field, int32_t>)
            field = 7;  // the listed field is the structure's own member
    });
    // Four keys are listed although CountSettingKeys gives 5: the text section Site is counted
    // there but not walked here.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"Shop.Name:Shown", "Shop.Level:", "Shop.Shared:Shown", "Fixed.Statement:"}));
    EXPECT_EQ(walked.Shop.Level, 7);

    std::vector<std::string> sections;
    ForEachSettingsSection(std::as_const(walked),
                           [&](std::u16string_view name, const auto&) { sections.push_back(Name(name)); });
    EXPECT_EQ(sections, (std::vector<std::string>{"Shop", "Fixed", "Texts", "Widths", "Site"}));
}

TEST(SettingsTable, BuiltInSectionsAreNeitherReadNorWritten) {
    // Level=x is no number, so Level keeps 1, while Shared=9 beside it is still taken. The
    // Statement line names a built-in section and must leave SELECT 1 in place.
    CIniNode document(
        QStringLiteral("[Fixed]\r\nStatement=DROP TABLE Goods\r\n[Shop]\r\nShared=9\r\nLevel=x\r\n"
                       "[Site]\r\nSite=https://other.zanvel.example/\r\n[Widths]\r\nA=5\r\n"));
    SWalked walked;
    LoadSettings(document, walked);
    EXPECT_EQ(walked.Fixed.Statement, QStringLiteral("SELECT 1"));
    EXPECT_EQ(walked.Shop.Shared.load(), 9);
    EXPECT_EQ(walked.Shop.Level, 1);
    EXPECT_EQ(walked.Site, QStringLiteral("https://other.zanvel.example/"));
    EXPECT_EQ(walked.Widths, (TextIntMap{{QStringLiteral("A"), 5}}));

    walked.Texts = {{QStringLiteral("k"), QStringLiteral("v")}};
    // Name stood in no line of the document and is written with its starting value. Fixed is left
    // out, and so is the number map Widths, although its entry A=5 was read.
    EXPECT_EQ(WrittenText(walked), QStringLiteral("[Shop]\r\nLevel=1\r\nName=shop\r\nShared=9\r\n\r\n"
                                                  "[Site]\r\nSite=https://other.zanvel.example/\r\n\r\n"
                                                  "[Texts]\r\nk=v\r\n\r\n"));
}

TEST(SettingsTable, RecordKeysAreListedInTableOrder) {
    static_assert(RecordKeyCount<SRecord>() == 2);
    const SRecord record;
    std::vector<std::string> names;
    ForEachRecordKey(record, [&](const SSettingKey<SRecord>& key, const auto&) { names.push_back(Name(key.name)); });
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
}

namespace {

// Lists of both kinds beside a plain key.
struct SListed {
    struct SHistory {
        QStringList Titles;
        // Not empty at the start, so that a load which keeps the list can be told from one which
        // clears it.
        NumberList Ids = {5};
        QString Plain = QStringLiteral("p");
    } History;

    static constexpr auto SettingsSections() {
        return std::tuple{
            KeySection(u"History", &SListed::History,
                       std::array{SettingKey(u"Titles", &SHistory::Titles), SettingKey(u"Ids", &SHistory::Ids),
                                  SettingKey(u"Plain", &SHistory::Plain)})};
    }
};

// A section of nothing but a list.
struct SOnlyLists {
    struct SHistory {
        QStringList Titles;
    } History;

    static constexpr auto SettingsSections() {
        return std::tuple{
            KeySection(u"History", &SOnlyLists::History, std::array{SettingKey(u"Titles", &SHistory::Titles)})};
    }
};

}  // namespace

TEST(SettingsTable, ListsAreRepeatedKeyLinesInListOrder) {
    SListed listed;
    // Neither list is sorted, so any sorting on the way would show. The semicolon has to be
    // escaped in the file, and 50012345678 does not fit in 32 bits.
    listed.History.Titles = {QStringLiteral("夏装"), QStringLiteral("a;b"), QStringLiteral("春装")};
    listed.History.Ids = {50012345678LL, -3, 0};
    CIniNode document;
    SaveSettings(document, listed);
    EXPECT_EQ(document.Text(), QStringLiteral("[History]\r\nIds=50012345678\r\nIds=-3\r\nIds=0\r\nPlain=p\r\n"
                                              "Titles=夏装\r\nTitles=a\\;b\r\nTitles=春装\r\n\r\n"));

    SListed read;
    // The structure starts with Ids {5}; the loaded lines must replace that element, not follow
    // it.
    LoadSettings(CIniNode(document.Text()), read);
    EXPECT_EQ(read.History.Titles, listed.History.Titles);
    EXPECT_EQ(read.History.Ids, listed.History.Ids);
}

TEST(SettingsTable, ListReadingTakesEveryLineOfItsKeyOrKeepsTheListWithoutOne) {
    struct SCase {
        const char* text;
        QStringList titles;
        NumberList ids;
    };
    // In the first case Ids=x stands between two good lines, so the result {7, INT64_MIN} also
    // shows that reading goes on behind a bad one.
    const SCase cases[] = {
        // Lines of one key wherever they stand in the section, in file order; a line that is no number
        // is passed over.
        {"[History]\r\nTitles=b\r\nIds=7\r\nPlain=x\r\nTitles=a\r\nIds=x\r\nIds=-9223372036854775808\r\n",
         {QStringLiteral("b"), QStringLiteral("a")},
         {7, INT64_MIN}},
        // No line of a key: the list keeps what it held.
        {"[History]\r\nPlain=x\r\n", {}, {5}},
        // An empty value is one empty element.
        {"[History]\r\nTitles=\r\n", {QString()}, {5}},
    };
    for (const SCase& c : cases) {
        // A fresh structure for each case, with Titles empty and Ids {5}. In the last case the
        // line Titles= therefore takes the list from no element to one, while Ids, having no line,
        // stays {5}.
        SListed read;
        LoadSettings(CIniNode(QString::fromUtf8(c.text)), read);
        EXPECT_EQ(read.History.Titles, c.titles) << c.text;
        EXPECT_EQ(read.History.Ids, c.ids) << c.text;
    }
}

TEST(SettingsTable, AKeySectionIsWrittenAlsoWhenItsListsAreEmpty) {
    CIniNode document;
    // An empty list yields no key line, so the header and its closing blank line are all that is
    // left of the section.
    SaveSettings(document, SOnlyLists{});
    EXPECT_EQ(document.Text(), QStringLiteral("[History]\r\n\r\n"));
}
