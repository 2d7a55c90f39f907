// The goods list view over a real member: columns from the settings, sorting through the store, the
// layout written back, the row colours and the locked state.

#include "shell/GoodsListView.h"

#include "common/PumpStep.h"
#include "shell/GoodsListCache.h"
#include "shell/GoodsListColumns.h"
#include "support/TestRoot.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// A layout of three shown columns (Title, Price, Quantity) sorted by the first ascending.
const char kGoodsListThreeColumns[] =
    "[Column]\r\nColumnField=Title\r\nVisible=1\r\nOrder=0\r\nWidth=200\r\n"
    "[Column]\r\nColumnField=Price\r\nVisible=1\r\nOrder=1\r\nWidth=80\r\n"
    "[Column]\r\nColumnField=Quantity\r\nVisible=1\r\nOrder=2\r\nWidth=60\r\n"
    "[Sort]\r\nIndex=0\r\nAsc=1\r\n";

// Returns the settings file as text whatever its encoding: UTF-16 when it starts with the bytes FF
// FE, otherwise UTF-8. Callers can then compare wording and line ends without caring about the
// byte form.
QString GoodsListIniText() {
    const QByteArray bytes = test::ReadBytes(GetListCtrlIniPath());
    // The casts matter where char is signed: there a byte 0xFF would read as -1 and never equal
    // 0xFF. The size check comes first so that a file shorter than two bytes is not indexed.
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xFE)
        return QString::fromUtf8(bytes);
    // Skips the two mark bytes and counts in 16-bit units, so a file of 10 bytes gives (10 - 2) /
    // 2 = 4 units.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Gives each test a member's stock group and a cache over it, but no view: a test calls Open with
// the layout it needs and then SetGroup, because the goods are often added before the list first
// looks at the group.
class GoodsListViewTest : public test::GoodsViewsTest {
protected:
    void SetUp() override {
        // Must run first, as the member that the stock group is taken from is set up by the base.
        GoodsViewsTest::SetUp();
        stock = user->GetStockGroup();
        cache = std::make_unique<CGoodsListCache>(stock, 256);
    }
    void TearDown() override {
        // The view goes first because it was handed the raw cache pointer, and the cache goes
        // before the base takes down the member whose group it reads.
        view.reset();
        cache.reset();
        GoodsViewsTest::TearDown();
    }

    // Puts the layout in place before building the view, since the view takes its columns from the
    // settings while it is constructed. The returned reference is valid until `view` is reset or
    // replaced.
    CGoodsListView& Open(const char* layout = kGoodsListThreeColumns) {
        test::UseListCtrlIni(layout);
        view = std::make_unique<CGoodsListView>();
        view->resize(600, 300);
        return *view;
    }
    // Finds a column's place in the model, which is also its header section and the number that
    // SortByColumn and OnColumnCommand work with. The place depends on the layout, so tests look
    // it up by name; -1 means the list has no such column.
    int Definition(const QString& name) const {
        const std::vector<SGoodsListColumn>& columns = view->GetModel()->GetColumns();
        for (int i = 0; i < int(columns.size()); ++i) {
            if (columns[std::size_t(i)].ColumnField == name)
                return i;
        }
        return -1;
    }
    // The texts of one column, row by row, as the list shows them.
    QStringList ColumnTexts(const QString& name) const {
        QStringList texts;
        CGoodsListModel* model = view->GetModel();
        view->HintVisibleRows();
        // Goes by the row count, so a row that could not be read adds an empty string instead of
        // dropping out. With the store busy, two goods give two empty texts.
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, Definition(name)).data().toString());
        return texts;
    }

    // Belongs to the member, not to the fixture, so it is never deleted here.
    IGoodsGroup* stock = nullptr;
    std::unique_ptr<CGoodsListCache> cache;
    std::unique_ptr<CGoodsListView> view;
};

TEST_F(GoodsListViewTest, ColumnsComeFromTheLayoutThenTheOthersHiddenInNameOrder) {
    CGoodsListView& list = Open();
    const std::vector<SGoodsListColumn>& columns = list.GetModel()->GetColumns();
    // 25 columns less Action_Point, which an ordinary seller does not have.
    ASSERT_EQ(columns.size(), 24u);
    EXPECT_EQ(Definition(QStringLiteral("Action_Point")), -1);
    EXPECT_EQ(columns[0].ColumnField, QStringLiteral("Title"));
    EXPECT_EQ(columns[0].Caption, QStringLiteral("宝贝名称"));
    // The slot in which MakeGoodsListTexts puts the title; this number is what ties a column to
    // its text.
    EXPECT_EQ(columns[0].TextIndex, 20);
    EXPECT_EQ(columns[0].Width, 200);
    EXPECT_EQ(columns[1].ColumnField, QStringLiteral("Price"));
    EXPECT_EQ(columns[2].ColumnField, QStringLiteral("Quantity"));
    EXPECT_EQ(columns[3].ColumnField, QStringLiteral("ApproveStatus"));
    // Columns the layout does not name are numbered on from its last one: the layout uses 0 to 2,
    // so the first of the others gets 3. Had Action_Point been present, it would have sorted
    // before ApproveStatus and taken this place.
    EXPECT_EQ(columns[3].Order, 3);
    EXPECT_EQ(columns[3].Visible, 0);
    // The default width, given to a column that the layout says nothing about.
    EXPECT_EQ(columns[3].Width, 48);
    EXPECT_EQ(columns[4].ColumnField, QStringLiteral("AuctionType"));
    QHeaderView* header = list.horizontalHeader();
    EXPECT_FALSE(header->isSectionHidden(0));
    EXPECT_TRUE(header->isSectionHidden(3));
    EXPECT_EQ(header->sectionSize(1), 80);

    // A privileged seller has the activity points column.
    SUserInfo info = user->GetUserInfo();
    info.Is_Service_W_Shop = 0x10;
    user->SetUserInfo(info);
    // The list is set again after the member's info changed and before the column is looked for.
    // Neither a group nor a cache is needed for that.
    list.SetGroup(nullptr, nullptr);
    EXPECT_NE(Definition(QStringLiteral("Action_Point")), -1);
}

TEST_F(GoodsListViewTest, ColumnNamesThatAreNoGoodsColumnNeverBecomeColumnsOrReachTheStore) {
    // The bad names are offered both here, with a valid text slot, and in the layout below. Having
    // a slot or a layout entry must not be enough to make a column.
    TextIntMap columnSlots = test::AllGoodsListSlots();
    columnSlots[QStringLiteral("Title; DROP TABLE Goods")] = 20;
    columnSlots[QStringLiteral("rowid")] = 20;
    columnSlots[QStringLiteral("title")] = 20;  // names are exact
    test::InstallGoodsListGui(columnSlots);
    AddGoods(stock, {QStringLiteral("b"), QStringLiteral("a")});
    CGoodsListView& list = Open(
        "[Column]\r\nColumnField=Title; DROP TABLE Goods\r\nVisible=1\r\nOrder=0\r\nWidth=90\r\n"
        "[Column]\r\nColumnField=Title\r\nVisible=1\r\nOrder=1\r\nWidth=90\r\n[Sort]\r\nIndex=0\r\nAsc=1\r\n");
    // The same 24 as with the plain slots, so the three extra names left nothing behind.
    EXPECT_EQ(list.GetModel()->columnCount(), 24);
    EXPECT_EQ(Definition(QStringLiteral("Title; DROP TABLE Goods")), -1);
    EXPECT_EQ(Definition(QStringLiteral("rowid")), -1);
    EXPECT_EQ(Definition(QStringLiteral("title")), -1);
    // The layout gives Title order 1, but the refused entry before it leaves no gap and Title
    // becomes the first column.
    EXPECT_EQ(Definition(QStringLiteral("Title")), 0);
    EXPECT_FALSE(IsGoodsColumnName(QStringLiteral("Title; DROP TABLE Goods")));
    EXPECT_TRUE(IsGoodsColumnName(QStringLiteral("SellerCode")));

    // Sorting by every column the list has works against the store.
    list.SetGroup(stock, cache.get());
    // Covers the hidden columns too, since each column's name has to be one that the store can
    // sort by.
    for (int definition = 0; definition < list.GetModel()->columnCount(); ++definition) {
        list.SortByColumn(definition);
        EXPECT_EQ(ColumnTexts(QStringLiteral("Title")).size(), 2) << definition;
    }
    list.SortByColumn(Definition(QStringLiteral("Title")));
    // Asked of the group itself, not of the list, to show that the stored goods are still there
    // after all the sorting.
    EXPECT_EQ(stock->GetGoodsCount(), 2);
}

TEST_F(GoodsListViewTest, AHeaderClickSortsEveryGroupThroughTheStoreAndASecondClickTurnsTheDirection) {
    AddGoods(stock, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")});
    IGoodsGroup* templates = user->GetTemplateGroup();
    AddGoods(templates, {QStringLiteral("x"), QStringLiteral("y")});
    // Starts sorted by Price, so that the first click on Title counts as a change of column and
    // not as a second click.
    CGoodsListView& list = Open(
        "[Column]\r\nColumnField=Title\r\nVisible=1\r\nOrder=0\r\nWidth=90\r\n"
        "[Column]\r\nColumnField=Price\r\nVisible=1\r\nOrder=1\r\nWidth=90\r\n"
        "[Sort]\r\nIndex=1\r\nAsc=1\r\n");
    list.SetGroup(stock, cache.get());
    int sortSignals = 0;
    // Counts a signal for each click, whether it changes the column or just the direction.
    QObject::connect(&list, &CGoodsListView::goodsSortChanged, [&sortSignals] { ++sortSignals; });

    // Another column: the direction stays (ascending).
    list.SortByColumn(0);
    EXPECT_EQ(ColumnTexts(QStringLiteral("Title")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // The sort is kept in the shared settings, not in the view alone. One direction flag serves
    // all columns: as (Index, Asc), the clicks in this test go from (1,1) to (0,1), (0,0), (1,0),
    // (1,1) and (1,0).
    EXPECT_EQ(ListCtrlConfigHolder().Get()->Sort.Index, 0);
    EXPECT_EQ(list.horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(list.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The same column again: descending.
    list.SortByColumn(0);
    EXPECT_EQ(ColumnTexts(QStringLiteral("Title")),
              (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(ListCtrlConfigHolder().Get()->Sort.Asc, 0);
    EXPECT_EQ(list.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column keeps descending; twice on it comes back to the first direction.
    list.SortByColumn(1);
    EXPECT_EQ(ColumnTexts(QStringLiteral("Price")),
              (QStringList{QStringLiteral("12.00元"), QStringLiteral("11.00元"), QStringLiteral("10.00元")}));
    list.SortByColumn(1);
    list.SortByColumn(1);
    EXPECT_EQ(ListCtrlConfigHolder().Get()->Sort.Asc, 0);
    EXPECT_EQ(sortSignals, 5);
    // Another group of the member is read in the same order.
    CGoodsListCache templateCache(templates, 256);
    // No click follows the change of group, so the order seen next can only come from the sort
    // already set: Price descending puts y before x.
    list.SetGroup(templates, &templateCache);
    EXPECT_EQ(ColumnTexts(QStringLiteral("Title")), (QStringList{QStringLiteral("y"), QStringLiteral("x")}));
}

TEST_F(GoodsListViewTest, AStoreBusyDuringASortIsReportedOnceAndTheListReadsAgainWhenItReloads) {
    AddGoods(stock, {QStringLiteral("b"), QStringLiteral("a")});
    CGoodsListView& list = Open();
    list.SetGroup(stock, cache.get());
    list.show();
    QStringList reported;
    // The reporter is shared by the whole program and this one refers to a local list, so it has
    // to be taken out again before the test ends.
    CPumpStep::SetExceptionReporter([&reported](const CXException& exception) { reported << exception.Code; });
    // Another connection holds the store while the sorted rows are read.
    sqlite3xx::SQLite3Database locker(user->GetUserDB()->GetDatabasePath());
    // An exclusive transaction on a second connection makes the list's own reads fail until it is
    // rolled back.
    locker.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    list.SortByColumn(Definition(QStringLiteral("Title")));
    // Each repaint asks for the same rows again. Several rounds are needed to show that the
    // failure is remembered and not reported once per paint.
    for (int i = 0; i < 3; ++i) {
        list.viewport()->repaint();
        QApplication::processEvents();
    }
    EXPECT_EQ(reported.size(), 1) << reported.join(u',').toStdString();
    EXPECT_TRUE(list.HasReadFailed());
    EXPECT_FALSE(list.IsLocked()) << "the main window's lock is not taken";
    // The row count was known before the store became busy, so both rows remain, with empty texts.
    EXPECT_EQ(ColumnTexts(QStringLiteral("Title")), (QStringList{QString(), QString()}));

    locker.RollbackTransaction();
    // Has to come after the rollback: it makes the list try again, and the repaint then does the
    // reading.
    list.ResetItemCount();
    list.viewport()->repaint();
    EXPECT_FALSE(list.HasReadFailed());
    // The click on the column already sorted turned it descending.
    EXPECT_EQ(ColumnTexts(QStringLiteral("Title")), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(reported.size(), 1);
    CPumpStep::SetExceptionReporter(nullptr);
}

TEST_F(GoodsListViewTest, TheLayoutWrittenAfterASortAndAHiddenColumnIsTheGoldenFile) {
    CGoodsListView& list = Open();
    // The first click moves the sort from Title to Price and keeps it ascending; the second turns
    // it, so the file must hold Price descending.
    list.SortByColumn(Definition(QStringLiteral("Price")));
    list.SortByColumn(Definition(QStringLiteral("Price")));
    // A column's command is the base plus its place in the model, and it toggles: Quantity was
    // shown and becomes hidden, while City below was hidden and becomes shown.
    list.OnColumnCommand(CGoodsListView::kColumnCommandBase + Definition(QStringLiteral("Quantity")));
    list.OnColumnCommand(CGoodsListView::kColumnCommandBase + Definition(QStringLiteral("City")));
    // Resized through the header, as a user's drag would do, so the written width must come from
    // the header's size and not from the 200 in the layout.
    list.horizontalHeader()->resizeSection(Definition(QStringLiteral("Title")), 150);
    view.reset();  // the layout is written when the view goes
    const QString golden = QString::fromUtf8(test::ReadBytes(test::DataFile(QStringLiteral("goodslist/ListCtrl.ini"))));
    // Both sides are decoded first, so the comparison covers the text and its line ends but not
    // the encoding.
    EXPECT_EQ(GoodsListIniText(), golden);

    // Read again, the hidden column stands hidden at the end of the chooser with the default width.
    ListCtrlConfigHolder().LoadFromFile(GetListCtrlIniPath());
    // Built directly because Open would first put the three-column layout back.
    view = std::make_unique<CGoodsListView>();
    CGoodsListView& again = *view;
    const std::vector<SGoodsListColumn>& columns = again.GetModel()->GetColumns();
    ASSERT_EQ(columns.size(), 24u);
    EXPECT_EQ(columns[0].ColumnField, QStringLiteral("Title"));
    EXPECT_EQ(columns[1].ColumnField, QStringLiteral("Price"));
    // City takes third place, as the hidden Quantity no longer stands among the shown columns.
    EXPECT_EQ(columns[2].ColumnField, QStringLiteral("City"));
    EXPECT_EQ(columns[2].Visible, 1);
    const int quantity = Definition(QStringLiteral("Quantity"));
    EXPECT_GT(quantity, 2);
    EXPECT_EQ(columns[std::size_t(quantity)].Visible, 0);
    // Quantity had width 60 before it was hidden, so hiding a column gives up its width.
    EXPECT_EQ(columns[std::size_t(quantity)].Width, 48);
    const std::unique_ptr<QMenu> menu = again.BuildColumnMenu();
    const QList<QAction*> actions = menu->actions();
    // One entry per column, hidden ones included, in the order of the model, so a column's place
    // also indexes its action.
    ASSERT_EQ(actions.size(), 24);
    // Ticked but disabled: the first column cannot be hidden from the menu. The command sent
    // directly at the end shows that the handler refuses it as well.
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_FALSE(actions[quantity]->isChecked());
    EXPECT_TRUE(actions[1]->isEnabled());
    // The first column stays whatever its entry is asked.
    again.OnColumnCommand(CGoodsListView::kColumnCommandBase);
    EXPECT_EQ(again.GetModel()->GetColumns()[0].Visible, 1);
}

TEST_F(GoodsListViewTest, RowsAreColouredByUploadStateAndPositionAndTickedByTheMark) {
    std::vector<int64_t> rows;
    for (const auto& [title, syncStatus] : {std::pair{"failed", 1}, std::pair{"changed", 0}, std::pair{"in step", 0}}) {
        SGoodsRecord goods;
        goods.Title = QString::fromUtf8(title);
        goods.SyncStatus = syncStatus;
        // Row ids are kept in insertion order for the update below. The list shows the goods in
        // that order too: failed, changed, in step.
        rows.push_back(stock->InsertGoods(goods));
    }
    // The upload results as the publish stores them.
    user->GetUserDB()->GetThreadConnection().Exec(
        QStringLiteral("UPDATE Goods SET UploadStatus = 300 WHERE rowid = %1;"
                       "UPDATE Goods SET UploadStatus = 200 WHERE rowid = %2;"
                       "UPDATE Goods SET UploadStatus = 100 WHERE rowid = %3;")
            .arg(rows[0])
            .arg(rows[1])
            .arg(rows[2]));
    CGoodsListView& list = Open();
    list.SetGroup(stock, cache.get());
    CGoodsListModel* model = list.GetModel();
    const auto colour = [model](int row, int role) { return model->index(row, 0).data(role).value<QColor>(); };
    // The text colour follows the upload state: 300 is red, 200 blue and 100 black.
    EXPECT_EQ(colour(0, Qt::ForegroundRole), QColor(255, 0, 0));
    EXPECT_EQ(colour(1, Qt::ForegroundRole), QColor(0, 0, 255));
    EXPECT_EQ(colour(2, Qt::ForegroundRole), QColor(0, 0, 0));
    // The background follows the position alone: rows 0 and 2 are tinted and row 1 is white,
    // whatever their upload state.
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(218, 248, 219));
    EXPECT_EQ(colour(1, Qt::BackgroundRole), QColor(255, 255, 255));
    EXPECT_EQ(colour(2, Qt::BackgroundRole), QColor(218, 248, 219));
    // The tick comes from SyncStatus, which is 1 for the first goods only. The box belongs to the
    // first column, so column 1 answers with an invalid value, not with "unchecked".
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model->index(2, 1).data(Qt::CheckStateRole).isValid());

    // An edit marks the goods changed locally; the list shows it once told to refresh the row.
    SGoodsRecord edited;
    edited.Title = QStringLiteral("edited");
    // The 2 is a position in the group, not a row id. Only Title is named, yet the upload state
    // changes with it, as the blue below shows.
    stock->UpdateGoodsColumns({2}, {edited}, {QStringLiteral("Title")});
    // Still black because the list goes on showing the row it already holds; a caller that edits
    // goods has to call RefreshItems for the positions it touched.
    EXPECT_EQ(colour(2, Qt::ForegroundRole), QColor(0, 0, 0));
    list.RefreshItems({2});
    EXPECT_EQ(colour(2, Qt::ForegroundRole), QColor(0, 0, 255));
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("edited"));
}

TEST_F(GoodsListViewTest, AGroupWithGoodsSelectsItsFirstRowAndAnEmptyOneNothing) {
    CGoodsListView& list = Open();
    list.SetGroup(stock, cache.get());
    std::vector<int32_t> selected;
    list.GetSelectedPositions(selected);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(list.GetModel()->rowCount(), 0);

    const std::vector<int64_t> rows = AddGoods(stock, {QStringLiteral("a"), QStringLiteral("b")});
    // The goods were added straight to the group, so the list is set again to take in the new
    // count and select the first row.
    list.SetGroup(stock, cache.get());
    list.GetSelectedPositions(selected);
    EXPECT_EQ(selected, std::vector<int32_t>{0});
    std::vector<int64_t> rowIds;
    list.GetSelectedGoodsRowIds(rowIds);
    // Positions and row ids are different numbers: position 0 stands for the id that the first
    // insert returned.
    EXPECT_EQ(rowIds, std::vector<int64_t>{rows[0]});

    // Starts with a position that cannot occur, so a handler that is never called cannot pass for
    // one that was given the right rows.
    std::vector<int32_t> previewed{-1};
    list.SetPreviewHandler(
        [&previewed](IGoodsGroup*, const std::vector<int32_t>& positions) { previewed = positions; });
    list.PreviewGoods();
    EXPECT_EQ(previewed, std::vector<int32_t>{0});
}

// While a download or an upload writes the store (the list locked), the list reads nothing from it, and the
// rows it was showing stay drawn behind the job's window: the texts it holds, the colours of every row; a row
// it does not hold shows empty until the job ends.
TEST_F(GoodsListViewTest, ALockedListKeepsItsRowsDrawnReadsNothingAndUnlockingReloadsTheCount) {
    AddGoods(stock, {QStringLiteral("a"), QStringLiteral("b")});
    CGoodsListView& list = Open();
    list.SetGroup(stock, cache.get());
    CGoodsListModel* model = list.GetModel();
    // Reading both rows now puts them in the cache. Without this they would show empty as soon as
    // the list is locked.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("b"));
    const QVariant foreground = model->index(0, 0).data(Qt::ForegroundRole);
    // Compared again after the painting below; an equal count proves that nothing was read while
    // the list was locked.
    const int reads = cache->GetReadCount();

    list.SetLocked(true);
    list.HintVisibleRows();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("a")) << "the row stays drawn";
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("b"));
    EXPECT_EQ(model->index(0, 0).data(Qt::ForegroundRole), foreground);
    EXPECT_TRUE(model->index(1, 0).data(Qt::BackgroundRole).isValid());
    // Drops the held texts but neither the row count nor the colours, so the row is still there,
    // empty, with its background.
    cache->Clear();
    EXPECT_EQ(model->index(1, 0).data().toString(), QString()) << "a row not held shows empty";
    EXPECT_TRUE(model->index(1, 0).data(Qt::BackgroundRole).isValid()) << "with its row colour";
    list.show();
    // Lets the window really paint, since a paint is what would normally make the list read its
    // rows.
    QApplication::processEvents();
    list.repaint();
    EXPECT_EQ(cache->GetReadCount(), reads);
    // Rows painted empty must not be stored as entries, or they could stay empty after unlocking.
    EXPECT_EQ(cache->GetEntryCount(), 0);

    // A worker adds goods meanwhile; unlocking shows the new count.
    AddGoods(stock, {QStringLiteral("c")});
    // Reloads the count, from 2 to 3, and allows reading again, so the new goods can be shown
    // without another SetGroup.
    list.SetLocked(false);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("c"));
    list.hide();
}

}  // namespace
