// The result rows of a download: conflicts above failures with the newest conflict first, row indexes
// from 0, and the ticking of rows and header with its count.

#include "goodssync/DownloadResults.h"

#include <gtest/gtest.h>

namespace {

// Fills a CDownloadResults with made-up rows and checks the order it hands them out in and how
// ticks are counted. Titles reads the rows back from index 0 up to RowCount, so a whole order can
// be compared at once. In the second test the steps depend on each other, because each toggle
// starts from the state the one before left.
SDownloadResultEntry Row(const char* title, int32_t state) {
    SDownloadResultEntry entry;
    entry.Title = QString::fromUtf8(title);
    entry.State = state;
    return entry;
}

std::vector<QString> Titles(const CDownloadResults& results) {
    std::vector<QString> titles;
    for (int32_t row = 0; row < results.RowCount(); ++row) {
        SDownloadResultEntry entry;
        EXPECT_TRUE(results.EntryAtRow(row, entry));
        titles.push_back(entry.Title);
    }
    return titles;
}

TEST(DownloadResults, ConflictsComeFirstNewestOnTopThenFailuresInTheOrderTheyHappened) {
    CDownloadResults results;
    results.AddFailure(Row("失败一", DownloadRowPlain));
    results.AddConflict(Row("冲突一", DownloadRowUnticked));
    results.AddFailure(Row("失败二", DownloadRowPlain));
    const int32_t key = results.AddConflict(Row("冲突二", DownloadRowUnticked));
    EXPECT_EQ(Titles(results), (std::vector<QString>{QStringLiteral("冲突二"), QStringLiteral("冲突一"),
                                                     QStringLiteral("失败一"), QStringLiteral("失败二")}));
    // A later conflict pushes the earlier one down, here 冲突一 from row 0 to row 1, so an entry is
    // found again by its key and not by a remembered row.
    EXPECT_EQ(results.RowOfKey(key), 0);
    results.Clear();
    EXPECT_EQ(results.RowCount(), 0);
    EXPECT_EQ(results.LowestKey(), 0);
}

TEST(DownloadResults, RowsAndTheHeaderTickOnlyConflictsAndTheCountFollows) {
    CDownloadResults results;
    results.AddConflict(Row("冲突一", DownloadRowUnticked));
    results.AddConflict(Row("冲突二", DownloadRowUnticked));
    results.AddFailure(Row("失败", DownloadRowPlain));
    EXPECT_FALSE(results.ToggleHeader());  // no box yet
    EXPECT_TRUE(results.ToggleRow(0));
    EXPECT_EQ(results.TickedCount(), 1);
    EXPECT_FALSE(results.ToggleRow(2));  // a failure has no box
    EXPECT_TRUE(results.ToggleRow(0));
    EXPECT_EQ(results.TickedCount(), 0);

    results.SetHeaderCheck(DownloadHeaderUnchecked);
    // No row is ticked at this point, so the header ticks both conflicts. The failure in row 2 is
    // left out, which makes the count 2 and not 3.
    EXPECT_TRUE(results.ToggleHeader());
    EXPECT_EQ(results.HeaderCheck(), DownloadHeaderChecked);
    EXPECT_EQ(results.TickedCount(), 2);
    // The lowest key is that of row 0, as the checks below show. Its tick goes together with its
    // box, so the count falls from 2 to 1, and unticking the header then brings it to 0.
    results.SetState(results.LowestKey(), DownloadRowPlain);  // resolved by a forced download
    EXPECT_EQ(results.TickedCount(), 1);
    EXPECT_TRUE(results.ToggleHeader());
    EXPECT_EQ(results.TickedCount(), 0);
    SDownloadResultEntry resolved;
    ASSERT_TRUE(results.EntryAtRow(0, resolved));
    EXPECT_EQ(resolved.State, DownloadRowPlain);
    EXPECT_FALSE(results.ToggleRow(0));
}

}  // namespace
