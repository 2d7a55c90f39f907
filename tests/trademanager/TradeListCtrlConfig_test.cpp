// The trade list settings file: golden files read in file order (a run of "Column" sections that stops at
// an empty or other section, the first "Sort"), missing and broken files giving the defaults, the whole
// structure written in its order as UTF-16LE, and the process-wide holder.

#include "TradeManager/TradeListCtrlConfig.h"
#include "TradeManager/TradeListColumns.h"

#include "common/AppPathes.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Reading starts from a default structure, so what the file lacks shows up as a default. The
// result of the load is passed on only when the caller gives a pointer; the others judge by the
// settings alone.
CTradeListCtrlConfig ReadGolden(const char* name, bool* read = nullptr) {
    CTradeListCtrlConfig settings;
    const bool ok =
        LoadTradeListSettings(test::DataFile(QStringLiteral("tradelist/") + QString::fromLatin1(name)), settings);
    if (read)
        *read = ok;
    return settings;
}

// The arguments are visibility, place and width, each with a slot for each tab. The name is taken
// as UTF-8 because one test passes 收货地址.
STradeListColumnSetting Column(const char* name, std::array<int32_t, 3> visible, std::array<int32_t, 3> order,
                               std::array<int32_t, 3> width) {
    STradeListColumnSetting column;
    column.ColumnField = QString::fromUtf8(name);
    column.Visible = visible;
    column.Order = order;
    column.Width = width;
    return column;
}

TEST(TradeListCtrlConfig, AFileIsReadInItsOrderAndTheColumnsStopAtAnotherSection) {
    // Starts as the opposite of the expected result, so the check passes only if the load reported
    // success.
    bool read = false;
    const CTradeListCtrlConfig settings = ReadGolden("three-columns-then-sort.ini", &read);
    EXPECT_TRUE(read);
    ASSERT_EQ(settings.Columns.size(), 3u) << "the column after Sort is not read";
    EXPECT_EQ(settings.Columns[0], Column("Title", {1, 1, 0}, {0, 0, 0}, {200, 180, 160}));
    EXPECT_EQ(settings.Columns[1], Column("BuyerNick", {1, 1, 1}, {1, 2, 1}, {90, 91, 92}));
    // The width of 3 is read as it stands; widening narrow columns belongs to
    // CollectTradeListColumns, not to loading.
    EXPECT_EQ(settings.Columns[2], Column("PayTime", {0, 1, 1}, {2, 1, 2}, {120, 120, 3}));
    EXPECT_EQ(settings.SortIndex, (std::array<int32_t, 3>{3, 1, 2}));
    EXPECT_EQ(settings.SortAscending, (std::array<int32_t, 3>{1, 0, 0}));
    EXPECT_EQ(settings.IndexTimeFliter, 4);
}

TEST(TradeListCtrlConfig, PartsTheFileLacksOrBreaksKeepTheirDefaults) {
    const CTradeListCtrlConfig defaults;
    {
        SCOPED_TRACE("an empty Column section between two");
        const CTradeListCtrlConfig settings = ReadGolden("empty-column-between.ini");
        // The empty section ends the run, so the column after it is not read and one is left.
        ASSERT_EQ(settings.Columns.size(), 1u);
        EXPECT_EQ(settings.Columns[0].ColumnField, QStringLiteral("Title"));
        EXPECT_EQ(settings.SortIndex, defaults.SortIndex);
        // The default is 1, so this 0 was read from the file: the empty Column section stops the
        // columns, not the rest of the reading.
        EXPECT_EQ(settings.IndexTimeFliter, 0);
    }
    {
        SCOPED_TRACE("a Column without its name");
        const CTradeListCtrlConfig settings = ReadGolden("column-without-field.ini");
        ASSERT_EQ(settings.Columns.size(), 2u);
        // A column without a name is kept here with its numbers and does not end the run. It is
        // CollectTradeListColumns that drops nameless columns.
        EXPECT_EQ(settings.Columns[0], Column("", {0, 0, 0}, {5, 5, 5}, {70, 70, 70}));
        EXPECT_EQ(settings.Columns[1].ColumnField, QStringLiteral("ReceiverZip"));
    }
    {
        SCOPED_TRACE("two Sort sections");
        const CTradeListCtrlConfig settings = ReadGolden("two-sorts.ini");
        EXPECT_EQ(settings.SortIndex, (std::array<int32_t, 3>{3, 1, 2}));
        EXPECT_TRUE(settings.Columns.empty());
    }
    {
        SCOPED_TRACE("missing keys and a value that is no number");
        const CTradeListCtrlConfig settings = ReadGolden("missing-keys.ini");
        ASSERT_EQ(settings.Columns.size(), 1u);
        // A key that is missing or holds no number costs only its own value; the section still
        // counts as a column and its other values are used.
        EXPECT_EQ(settings.Columns[0], Column("Type", {1, 1, 1}, {0, 0, 0}, {48, 48, 66}));
        EXPECT_EQ(settings.SortAscending, (std::array<int32_t, 3>{1, 1, 0}));
        EXPECT_EQ(settings.IndexTimeFliter, 1);
    }
    {
        SCOPED_TRACE("a garbage file");
        EXPECT_EQ(ReadGolden("garbage.ini"), defaults);
    }
    {
        SCOPED_TRACE("no file");
        // Starts as true, so the load must really report the failure. The settings stay at their
        // defaults in that case.
        bool read = true;
        EXPECT_EQ(ReadGolden("no-such-file.ini", &read), defaults);
        EXPECT_FALSE(read);
    }
    EXPECT_TRUE(defaults.Columns.empty());
    EXPECT_EQ(defaults.SortIndex, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(defaults.SortAscending, (std::array<int32_t, 3>{1, 1, 1}));
    EXPECT_EQ(defaults.IndexTimeFliter, 1);
}

TEST(TradeListCtrlConfig, TheWholeStructureIsWrittenInItsOrderAsUtf16) {
    CTradeListCtrlConfig settings;
    // The values differ between the tabs, so slots written in the wrong order change the bytes
    // compared below.
    const STradeListColumnSetting nick = Column("BuyerNick", {1, 0, 1}, {1, 2, 3}, {80, 5, 90});
    // Two equal columns each get a section.
    settings.Columns = {nick, nick, Column("收货地址", {0, 1, 1}, {4, 0, 0}, {48, 48, 48})};
    settings.SortIndex = {2, 0, 1};
    settings.SortAscending = {0, 1, 1};
    settings.IndexTimeFliter = 5;
    const QString path = test::NewTempFolder() + QStringLiteral("/TradeListCtrl.ini");
    ASSERT_TRUE(SaveTradeListSettings(path, settings));
    // Comparing bytes pins the encoding, the order of sections and keys and the line ends, which
    // reading the file back would not show.
    EXPECT_EQ(test::ReadBytes(path), test::ReadBytes(test::DataFile(QStringLiteral("tradelist/written.ini"))));

    CTradeListCtrlConfig again;
    ASSERT_TRUE(LoadTradeListSettings(path, again));
    EXPECT_EQ(again, settings);
}

// A time filter naming no entry of the list gives the default entry; the first and the last are kept.
TEST(TradeListCtrlConfig, ATimeFilterOutOfTheListFallsBackToTheDefault) {
    // The valid entries run from 0 to kTimeFilterCount - 1, so the count itself is the first value
    // past the end and falls back like 42 and -1.
    const struct {
        int32_t written;
        int32_t read;
    } cases[] = {{42, kDefaultTimeFilter},
                 {-1, kDefaultTimeFilter},
                 {kTimeFilterCount, kDefaultTimeFilter},
                 {0, 0},
                 {kTimeFilterCount - 1, kTimeFilterCount - 1}};
    const QString path = test::NewTempFolder() + QStringLiteral("/TradeListCtrl.ini");
    for (const auto& item : cases) {
        SCOPED_TRACE(item.written);
        CTradeListCtrlConfig settings;
        settings.IndexTimeFliter = item.written;
        ASSERT_TRUE(SaveTradeListSettings(path, settings));
        CTradeListCtrlConfig read;
        // 3 stands for a value from before the load. It is none of the expected results, so a load
        // that left the field alone would fail.
        read.IndexTimeFliter = 3;
        ASSERT_TRUE(LoadTradeListSettings(path, read));
        EXPECT_EQ(read.IndexTimeFliter, item.read);
    }
}

TEST(TradeListCtrlConfig, TheHolderLoadsTheConfigurationsFileOnceAndWritesItBack) {
    const QString path = GetTradeListSettingsPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/TradeListCtrl.ini")));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file has to be in place before the holder is first used, because the holder loads it
    // only once.
    test::WriteBytes(path, test::ReadBytes(test::DataFile(QStringLiteral("tradelist/three-columns-then-sort.ini"))));
    CAutoLoadConfigIni<CTradeListCtrlConfig>& holder = CAutoLoadConfigIni<CTradeListCtrlConfig>::instance();
    ASSERT_EQ(holder.Get()->Columns.size(), 3u);

    // Changes are made on a copy, which Reset then hands to the holder. The test does not delete
    // it, as the holder takes it over.
    auto* changed = new CTradeListCtrlConfig(*holder.Get());
    changed->IndexTimeFliter = 0;
    changed->Columns.pop_back();
    holder.Reset(changed);
    ASSERT_TRUE(holder.SaveToFile(path));
    // Read back with the plain loader and not through the holder, which would show its own memory
    // instead of what reached the file.
    CTradeListCtrlConfig written;
    ASSERT_TRUE(LoadTradeListSettings(path, written));
    EXPECT_EQ(written.IndexTimeFliter, 0);
    EXPECT_EQ(written.Columns.size(), 2u);
    // The sort was not touched and must survive the save: the whole structure is written, not just
    // the changed fields.
    EXPECT_EQ(written.SortIndex, (std::array<int32_t, 3>{3, 1, 2}));
}

}  // namespace

namespace {

TEST(TradeListCtrlConfig, WithoutAFileTheHolderShowsTheShippedColumnsButAnUnreadableFileKeepsNone) {
    const QString folder = test::NewTempFolder();
    // A holder of its own, not the process-wide one, which may already have loaded a file in
    // another test.
    CDynamicConfig<CTradeListCtrlConfig> holder;
    EXPECT_EQ(holder.LoadFromFile(folder + QStringLiteral("/TradeListCtrl.ini")), ESettingsFileState::Missing);
    // The shipped columns come from the holder: LoadTradeListSettings alone leaves the columns
    // empty when there is no file.
    EXPECT_EQ(holder.Get()->Columns, ShippedTradeListColumns());
    // Without this an empty list would pass the loop below unchecked.
    ASSERT_FALSE(holder.Get()->Columns.empty());
    for (const STradeListColumnSetting& column : holder.Get()->Columns)
        EXPECT_EQ(BuiltInTradeListCells().count(column.ColumnField), 1u) << column.ColumnField.toStdString();
    // An existing file replaces the shipped columns instead of adding to them, so exactly its 3
    // remain.
    holder.LoadFromFile(test::DataFile(QStringLiteral("tradelist/three-columns-then-sort.ini")));
    EXPECT_EQ(holder.Get()->Columns.size(), 3u);
}

}  // namespace
