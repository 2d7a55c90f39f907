// The main window's notice of the goods a repair of the store marked to be fetched again: once after the
// login, with how many goods of the store wait for a download; nothing when none does.

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/ErrorMsgs.h"
#include "common/MainLanguage.h"
#include "database/RefetchMarks.h"
#include "database/UserDB.h"
#include "shell/MainFrame.h"
#include "tests/shell/MainFrameFixture.h"

#include <QEventLoop>
#include <QTimer>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

using test::MainFrameTest;
using test::SRecordedFeatures;

// Runs the event loop until the window's data check is certainly over, and then as long again.
void RefetchNoticeWait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class GoodsRefetchNoticeTest : public MainFrameTest {
protected:
    // A goods with an item in the stock group; its ClientId.
    QString AddItemGoods(int64_t numberId) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("修复后待下载 %1").arg(numberId);
        goods.NumberId = numberId;
        goods.ServerId = QString::number(numberId);
        rowIds[goods.ClientId] = user->GetStockGroup()->InsertGoods(goods);
        return goods.ClientId;
    }
    SRefetchMarking Mark(const std::set<QString>& clientIds) {
        return CRefetchMarks(user->GetUserDB()->GetThreadConnection()).MarkGoods(clientIds, false);
    }
    QString Notice(int count) { return FormatMessageText(&SMessageTexts::GoodsWaitForDownload, {count}); }

    std::map<QString, int64_t> rowIds;
};

TEST_F(GoodsRefetchNoticeTest, TheWindowTellsOnceAfterTheLoginHowManyGoodsWaitForADownload) {
    const QString first = AddItemGoods(9101);
    const QString second = AddItemGoods(9102);
    AddItemGoods(9103);
    const QString deleted = AddItemGoods(9104);
    ASSERT_EQ(Mark({first, second, deleted}).Marked, 3);
    // A marked goods the seller deleted since waits for nothing.
    user->GetUserDB()->DeleteGoods({rowIds.at(deleted)});

    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    RefetchNoticeWait(CMainFrame::kDataCheckDelayMs + 300);
    ASSERT_FALSE(window.IsDataCheckTimerActive());
    EXPECT_EQ(MessageBoxTexts(), QStringList{Notice(2)});
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].icon, EMsgIcon::Information);
    // Before the update, whose windows would hide it.
    EXPECT_EQ(features.log, (QStringList{QStringLiteral("data upgrade"), QStringLiteral("update forced=1 ask=0")}));
    // Once per login: the window says nothing more while it stays open.
    RefetchNoticeWait(CMainFrame::kDataCheckDelayMs + 300);
    EXPECT_EQ(ui.messageBoxes.size(), 1);
}

TEST_F(GoodsRefetchNoticeTest, NoGoodsWaitingMeansNoNotice) {
    AddItemGoods(9201);
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    window.OnDataCheckTimer();
    EXPECT_TRUE(MessageBoxTexts().isEmpty());
}

TEST_F(GoodsRefetchNoticeTest, AGoodsWithoutAnItemIsNeverMarkedNorCounted) {
    SGoodsRecord local;
    local.Title = QStringLiteral("还没有上传的宝贝");
    user->GetStockGroup()->InsertGoods(local);
    const QString withItem = AddItemGoods(9301);
    const SRefetchMarking marking = Mark({local.ClientId, withItem});
    EXPECT_EQ(marking.Marked, 1);
    EXPECT_EQ(marking.MarkedTitles, QStringList{QStringLiteral("修复后待下载 9301")});
    EXPECT_EQ(marking.WithoutItem, 1);
    EXPECT_EQ(marking.WithoutItemTitles, QStringList{local.Title});
    SRecordedFeatures features;
    CMainFrame& window = MakeFrame(&features);
    window.OnDataCheckTimer();
    EXPECT_EQ(MessageBoxTexts(), QStringList{Notice(1)});
}

}  // namespace
