// The main window's face for features over its panes, and the program's features as the window and the
// goods list get them: the installed features' entries reach the list's services without being repeated.

#include "shell/MainFrameHost.h"

#include "shell/MainFrame.h"
#include "shell/MainFramePanes.h"
#include "tests/shell/MainFrameFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using test::MainFrameTest;

using MainFrameHostTest = MainFrameTest;

// Drives the host from a table: each row makes one call and gives the exact list of entries that
// call must leave in the panes' log. The three getters are checked afterwards against values
// planted in the panes.
TEST_F(MainFrameHostTest, EachCallOfTheFaceReachesThePanesOfTheWindow) {
    CMainFrame& window = MakeFrame();
    CMainFrameHost host(&window, [&window] { return window.GetPanes(); });
    struct SCase {
        const char* name;
        std::function<void()> call;
        QStringList paneLog;
    };
    const std::vector<SCase> cases = {
        {"busy", [&] { host.SetGoodsListBusy(true); }, {QStringLiteral("busy 1")}},
        {"not busy", [&] { host.SetGoodsListBusy(false); }, {QStringLiteral("busy 0")}},
        {"reload list",
         [&] { host.ReloadGoodsList(); },
         {QStringLiteral("reset count"), QStringLiteral("repaint tree")}},
        {"clear tree", [&] { host.ClearGroupTree(); }, {QStringLiteral("clear tree")}},
        {"load tree", [&] { host.LoadGroupTree(); }, {QStringLiteral("fill ") + user->GetNick()}},
        {"reload views",
         [&] { host.ReloadViews(); },
         {QStringLiteral("clear caches"), QStringLiteral("reset count"), QStringLiteral("drop cache")}},
    };
    for (const SCase& c : cases) {
        // Opening the window already writes to this log (the group tree is filled then), and the
        // comparison covers the whole list in order. Without the clear, entries from the opening
        // or from the row before would fail the row.
        panes->log.clear();
        c.call();
        EXPECT_EQ(panes->log, c.paneLog) << c.name;
    }

    EXPECT_EQ(host.GetParentWindow(), &window);
    IGoodsGroup* stock = user->GetStockGroup();
    IGoodsGroup* templates = user->GetTemplateGroup();
    // The selected and the shown group are given different values on purpose, so a getter that
    // reads the wrong one of the two fails here.
    panes->selectedGroup = templates;
    panes->currentGroup = stock;
    panes->selectedPositions = {1, 4};
    EXPECT_EQ(host.GetSelectedGroup(), templates);
    EXPECT_EQ(host.GetShownGroup(), stock);
    EXPECT_EQ(host.GetSelectedPositions(), (std::vector<int32_t>{1, 4}));
}

// With neither a window nor panes, the five actions must return without touching anything, and the
// getters must answer null or an empty list.
TEST_F(MainFrameHostTest, AWindowWithoutPanesIsAFaceThatDoesNothing) {
    CMainFrameHost host(nullptr, [] { return static_cast<IMainFramePanes*>(nullptr); });
    host.SetGoodsListBusy(true);
    host.ReloadGoodsList();
    host.ClearGroupTree();
    host.LoadGroupTree();
    host.ReloadViews();
    EXPECT_EQ(host.GetSelectedGroup(), nullptr);
    EXPECT_EQ(host.GetShownGroup(), nullptr);
    EXPECT_TRUE(host.GetSelectedPositions().empty());
}

TEST_F(MainFrameHostTest, TheListGetsTheProgramsInstalledFeaturesAndOnlyThose) {
    MakeFrame();  // the program's own features
    // The panes keep the services that the window handed them while it was made, so reading them
    // here shows what the goods list really received.
    const SMainFrameFeatures& features = panes->listServices.features;
    // The CSV transfer, data maintenance, the goods editor, the batch editor (with the pages that are
    // built) and goods synchronisation with the upload are installed.
    EXPECT_TRUE(bool(features.exportCsv));
    EXPECT_TRUE(bool(features.importCsv));
    EXPECT_TRUE(bool(features.userDataInOut));
    EXPECT_TRUE(bool(features.compressData));
    EXPECT_TRUE(bool(features.dataUpgrade));
    EXPECT_TRUE(bool(features.findGoods));
    EXPECT_TRUE(bool(features.aboutBox));
    EXPECT_TRUE(bool(features.editGoods));
    EXPECT_TRUE(bool(features.batchEdit));
    // An assertion that ends the test, because the next lines call the entry and calling an empty
    // std::function throws.
    ASSERT_TRUE(bool(features.batchEditOffers));
    EXPECT_TRUE(features.batchEditOffers(0));
    // The entry being installed is not enough: it answers for each page, here yes for 0 and no for
    // 22.
    EXPECT_FALSE(features.batchEditOffers(22));
    EXPECT_TRUE(bool(features.updateGoods));
    EXPECT_TRUE(bool(features.downloadGoods));
    EXPECT_TRUE(bool(features.updateData));
    EXPECT_TRUE(bool(features.uploadGoods));
}

TEST_F(MainFrameHostTest, TheListsFeatureEntriesAreTheWindowsOwn) {
    test::SRecordedFeatures recorded;
    MakeFrame(&recorded);
    SMainFrameFeatures& features = panes->listServices.features;
    ASSERT_TRUE(bool(features.userDataInOut));
    ASSERT_TRUE(bool(features.dataUpgrade));
    // Called from the list's side, these must land in the log of the very set given to the window,
    // in call order.
    features.userDataInOut(0);
    features.dataUpgrade();
    EXPECT_EQ(recorded.log, (QStringList{QStringLiteral("data in/out 0"), QStringLiteral("data upgrade")}));
    // The recorded set leaves this entry empty while the program's own set fills it, so a filled
    // one here would mean the list took its features from somewhere other than the window.
    EXPECT_FALSE(bool(features.exportCsv));
}

}  // namespace
