// The group tree and the goods list over the demo shop, downloaded from the stand-in marketplace through
// the data service into a fresh member store, rendered into build/screens/.

#include "Network/ZopAppConfig.h"
#include "app/core/dataservice/WebKiss.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "common/widgets/UiServices.h"
#include "goodssync/widgets/DownloadGoodsDlg.h"
#include "shell/GoodsGroupCountDelegate.h"
#include "shell/GoodsGroupTreeView.h"
#include "shell/GoodsListCache.h"
#include "shell/GoodsListView.h"
#include "shell/MainFrame.h"
#include "shell/MainFramePanes.h"
#include "support/SandboxProcess.h"
#include "support/ScopedHooks.h"
#include "tests/screens/ScreensSupport.h"
#include "tests/shell/GoodsViewsFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <memory>
#include <set>

namespace {

const QString kViewsSeller = QStringLiteral("demoseller");
const QString kViewsSellerPassword = QStringLiteral("demo1234");
const QString kViewsAppKey = QStringLiteral("SCREENS_VIEWS_KEY1");
const QString kViewsAppSecret = QStringLiteral("{5C4EE115000011112222333344445555}");
constexpr int kViewsGoodsCount = 48;

// Saves the window as it stands at its own size (the list and the tree have no natural size to adjust to).
void SaveGoodsViewsPicture(QWidget& window, const QString& name) {
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    window.hide();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

// Runs the events until `done` holds or the deadline passes; whether it held.
bool ProcessEventsUntil(const std::function<bool()>& done, int deadlineMs = 60000) {
    QDeadlineTimer deadline(deadlineMs);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Saves the window with the modal window over it where it stands, as the seller sees the two.
void SaveWindowWithModal(QWidget& window, QWidget& modal, const QString& name) {
    QApplication::processEvents();
    QPixmap picture = window.grab();
    const QPixmap top = modal.grab();
    QPoint at = window.mapFromGlobal(modal.mapToGlobal(QPoint(0, 0)));
    at.setX(std::clamp(at.x(), 0, std::max(0, picture.width() - top.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, picture.height() - top.height())));
    {
        QPainter painter(&picture);
        painter.drawPixmap(at, top);
        painter.setPen(Qt::darkGray);
        painter.drawRect(QRect(at, top.size()).adjusted(0, 0, -1, -1));
    }
    EXPECT_GE(picture.width(), top.width()) << name.toStdString();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

class GoodsViewsScreens : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        ASSERT_TRUE(sandbox.Start(
            QString(), {QStringLiteral("--app-key"), kViewsAppKey, QStringLiteral("--app-secret"), kViewsAppSecret}))
            << sandbox.Error().toStdString();
        // The member store an earlier test of the process downloaded into would add its goods to this one's.
        test::RemoveEarlierMembers();
        CAppPathes::instance().MakeSureAppFolders();
        ASSERT_TRUE(sandbox.WriteNetworkIni(GetNetworkIniPath()));
        CAutoLoadConfigIni<CNetworkCfg>& network = CAutoLoadConfigIni<CNetworkCfg>::instance();
        network.LoadFromFile(GetNetworkIniPath());
        auto* cfg = new CNetworkCfg(*network.Get());
        cfg->AuctionWSServer.DownloadMinDelay = 0;
        network.Reset(cfg);
        auto* app = new CZopAppConfig();
        app->ZopApp.AppKey = kViewsAppKey;
        app->ZopApp.AppSecret = kViewsAppSecret;
        CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);

        // The program's own column captions and group names, as the seller sees them.
        test::InstallGoodsListGui(test::AllGoodsListSlots());
        CAutoLoadConfigIni<CMainLanguage>::instance().Reset(CreateMainLanguage());
        test::UseListCtrlIni(
            "[Column]\r\nColumnField=Title\r\nVisible=1\r\nOrder=0\r\nWidth=330\r\n"
            "[Column]\r\nColumnField=Price\r\nVisible=1\r\nOrder=1\r\nWidth=90\r\n"
            "[Column]\r\nColumnField=Quantity\r\nVisible=1\r\nOrder=2\r\nWidth=70\r\n"
            "[Column]\r\nColumnField=StuffStatus\r\nVisible=1\r\nOrder=3\r\nWidth=70\r\n"
            "[Column]\r\nColumnField=UploadStatus\r\nVisible=1\r\nOrder=4\r\nWidth=100\r\n"
            "[Column]\r\nColumnField=SellerCode\r\nVisible=1\r\nOrder=5\r\nWidth=90\r\n"
            "[Sort]\r\nIndex=0\r\nAsc=1\r\n");

        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        center->SaveUserPassword(kViewsSeller, kViewsSellerPassword, false);
        int32_t error = -1;
        user = center->Login(kViewsSeller, kViewsSellerPassword, true, error);
        ASSERT_NE(user, nullptr) << error;
        user->OpenUserData();
        SUserInfo info;
        info.UserName = kViewsSeller;
        user->SetUserInfo(info);

        webKiss = std::make_unique<CWebKiss>();
        InstallWebKiss(webKiss.get());
        QString message;
        ASSERT_EQ(webKiss->ValidateUser(kViewsSeller, kViewsSellerPassword, QString(), false, &message), 0)
            << message.toStdString();
    }
    void TearDown() override {
        InstallWebKiss(nullptr);
        InstallUserCenter(nullptr);
        center.reset();
        webKiss.reset();
        sandbox.Stop();
    }

    // Downloads the first goods of the demo shop into OnlineSelling; their titles.
    std::set<QString> DownloadDemoGoods() {
        std::vector<ZopItemIdRecord> items;
        int32_t total = 0;
        QString code, message;
        webKiss->GetGoodsList(QString(), QString(), 5, 0, 4102444800, QString(), items, total, code, message);
        EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        std::set<QString> titles;
        IGoodsGroup* selling = user->GetOnlineSellingGroup();
        user->GetUserDB()->BeginTransaction();
        for (std::size_t i = 0; i < items.size() && int(titles.size()) < kViewsGoodsCount; ++i) {
            SGoodsRecord goods;
            std::vector<SPicUnit> pictures;
            std::vector<SSkuUnit> skus;
            std::vector<SVideoUnit> videos;
            QString title;
            webKiss->DownloadGoods(items[i].iid, items[i].num_iid, goods, pictures, skus, videos, title, code, message,
                                   false);
            EXPECT_EQ(code, QStringLiteral("1000")) << message.toStdString();
            if (code != QStringLiteral("1000"))
                continue;
            goods.SyncStatus = titles.size() % 4 == 0 ? 1 : 0;
            selling->InsertGoods(goods);
            titles.insert(goods.Title);
        }
        user->GetUserDB()->CommitTransaction();
        return titles;
    }

    // The main window shown at 1280x800 over the demo shop's goods on sale, its list holding every goods.
    struct SDemoShopWindow {
        std::unique_ptr<CMainFrame> window;
        CGoodsGroupTreeView* tree = nullptr;
        CGoodsListView* list = nullptr;
        CGoodsListModel* model = nullptr;
    };
    void ShowMainWindowOverTheDemoShop(SMainFrameSetup setup, SDemoShopWindow& shown) {
        test::InstallGoodsListGui({});
        test::UseListCtrlIni(nullptr);
        setup.refreshAdvertisement = false;
        shown.window = std::make_unique<CMainFrame>(std::move(setup));
        shown.tree = qobject_cast<CGoodsGroupTreeView*>(shown.window->GetPanes()->GetGroupTreeWidget());
        shown.list = qobject_cast<CGoodsListView*>(shown.window->GetPanes()->GetGoodsListWidget());
        ASSERT_NE(shown.tree, nullptr);
        ASSERT_NE(shown.list, nullptr);
        shown.tree->setCurrentItem(shown.tree->FindItemOfGroup(user->GetOnlineSellingGroup()));
        shown.window->resize(1280, 800);
        shown.window->show();
        QApplication::processEvents();
        shown.model = shown.list->GetModel();
        ASSERT_EQ(shown.model->rowCount(), kViewsGoodsCount);
        shown.list->HintVisibleRows();
    }

    test::SandboxProcess sandbox;
    std::unique_ptr<CUserCenter> center;
    std::unique_ptr<CWebKiss> webKiss;
    ILoginedUser* user = nullptr;
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

TEST_F(GoodsViewsScreens, GroupTreeAndGoodsListOverTheDemoShop) {
    const std::set<QString> titles = DownloadDemoGoods();
    ASSERT_EQ(int(titles.size()), kViewsGoodsCount);
    IGoodsGroup* stock = user->GetStockGroup();
    stock->AddChildGroup(QStringLiteral("春季新品"), QString());
    user->GetTemplateGroup()->AddChildGroup(QStringLiteral("杯子模版"), QString());

    QSplitter window;
    window.resize(1000, 460);
    auto* tree = new CGoodsGroupTreeView(&window);
    auto* list = new CGoodsListView(&window);
    window.addWidget(tree);
    window.addWidget(list);
    window.setSizes({230, 770});
    tree->SetGoodsListView(list);
    tree->LoadUserGroups(user);
    tree->expandAll();
    tree->setCurrentItem(tree->FindItemOfGroup(user->GetOnlineSellingGroup()));

    // The list shows the demo shop's titles, in title order.
    CGoodsListModel* model = list->GetModel();
    ASSERT_EQ(model->rowCount(), kViewsGoodsCount);
    list->HintVisibleRows();
    for (int row = 0; row < 10; ++row)
        EXPECT_TRUE(titles.count(model->index(row, 0).data().toString())) << row;
    EXPECT_EQ(
        tree->FindItemOfGroup(user->GetOnlineSellingGroup())->data(0, CGoodsGroupCountDelegate::kCountsRole).toString(),
        QStringLiteral("[%1/%1]").arg(kViewsGoodsCount));

    SaveGoodsViewsPicture(window, QStringLiteral("GoodsViews"));

    // The tree and the list each on their own, as wide as their contents.
    QWidget treeHost;
    tree->setParent(&treeHost);
    treeHost.resize(260, 300);
    tree->resize(260, 300);
    SaveGoodsViewsPicture(treeHost, QStringLiteral("GoodsGroupTreeView"));
    list->setParent(nullptr);
    list->resize(760, 420);
    SaveGoodsViewsPicture(*list, QStringLiteral("GoodsListView"));

    // Locked (a download or an upload writes the store): the rows it was showing stay drawn.
    list->SetLocked(true);
    SaveGoodsViewsPicture(*list, QStringLiteral("GoodsListViewBusy"));
    list->SetLocked(false);
    tree->SetGoodsListView(nullptr);
    delete list;
}

// The main window as the seller meets it after the login: the demo shop's goods on sale, with the settings
// and the language pack's built-in texts (no sections installed for the columns or the groups).
TEST_F(GoodsViewsScreens, TheMainWindowOverTheDemoShop) {
    const std::set<QString> titles = DownloadDemoGoods();
    ASSERT_EQ(int(titles.size()), kViewsGoodsCount);
    SDemoShopWindow frame;
    ASSERT_NO_FATAL_FAILURE(ShowMainWindowOverTheDemoShop({}, frame));
    CMainFrame& window = *frame.window;
    CGoodsGroupTreeView* tree = frame.tree;
    CGoodsListModel* model = frame.model;
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("宝贝名称"));
    for (int row = 0; row < 10; ++row)
        EXPECT_TRUE(titles.count(model->index(row, 0).data().toString())) << row;
    EXPECT_EQ(tree->FindItemOfGroup(user->GetOnlineSellingGroup())->text(0), QStringLiteral("出售中的宝贝"));
    SaveGoodsViewsPicture(window, QStringLiteral("main_window_demo_shop"));
}

// The main window as the seller meets it during a download of the goods: the download window over it, its bar
// and its status line counting the goods, and the goods list behind it still showing its rows (it reads nothing
// from the store the download writes, and shows the rows it holds).
TEST_F(GoodsViewsScreens, TheDownloadInProgressOverTheMainWindow) {
    const std::set<QString> titles = DownloadDemoGoods();
    ASSERT_EQ(int(titles.size()), kViewsGoodsCount);
    SMainFrameSetup setup;
    setup.dataCheck = false;
    SDemoShopWindow frame;
    ASSERT_NO_FATAL_FAILURE(ShowMainWindowOverTheDemoShop(std::move(setup), frame));
    CMainFrame& window = *frame.window;
    CGoodsListView* list = frame.list;
    CGoodsListModel* model = frame.model;

    // The session the fixture logged in stands (the program's check would ask for the password again).
    test::ScopedSessionValidator session([] { return true; });
    // The shop's other goods come one by one, slowly enough to be seen coming.
    sandbox.AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", 150}, {"count", -1}});
    bool shown = false;
    bool inProgress = false;
    bool rowsDrawn = false;
    QString status;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDownloadGoodsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        shown = true;
        dialog->TimeFromCheck()->setChecked(true);
        dialog->TimeToCheck()->setChecked(true);
        dialog->TimeFromEdit()->setDate(QDate(2000, 1, 1));
        dialog->TimeToEdit()->setDate(QDate(2055, 12, 31));
        QTimer::singleShot(0, [&, dialog] {
            // Past the goods found unchanged and the first goods fetched, so that the time left shows.
            inProgress = ProcessEventsUntil([&] {
                return dialog->IsRunning() && dialog->Run().Processed >= 3 && dialog->Run().SecondsLeft() >= 0;
            });
            dialog->OnProgressTimer();
            status = dialog->StatusText();
            rowsDrawn = list->IsLocked() && model->rowCount() == kViewsGoodsCount &&
                        titles.count(model->index(0, 0).data().toString()) == 1;
            SaveWindowWithModal(window, *dialog, QStringLiteral("main_window_download_running"));
            dialog->AskToQuit();  // the seller stops it: the window closes once the run has stopped
        });
        dialog->OnOK();
    });
    window.OnDownloadGoods();
    sandbox.ClearFaults();
    EXPECT_TRUE(shown) << "no download window";
    EXPECT_TRUE(inProgress) << "the download never got going";
    EXPECT_TRUE(status.contains(QStringLiteral("正在下载"))) << status.toStdString();
    // More than a thousand goods left at 150 ms a fetch are minutes away, whatever the goods found unchanged.
    EXPECT_TRUE(status.contains(QStringLiteral("预计还需"))) << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("预计还需0分"))) << status.toStdString();
    EXPECT_TRUE(rowsDrawn) << "the goods list behind the download lost its rows";
    EXPECT_FALSE(list->IsLocked()) << "the list is free again once the download window has closed";
}

// Hands each message box to the test while it stands, then records it.
class CMessageBoxWatcher : public test::CRecordingUiServices {
public:
    std::function<void(const SMessageBox&)> whileShown;
    EMsgAnswer ShowMessageBox(const SMessageBox& box) override {
        if (whileShown)
            whileShown(box);
        return CRecordingUiServices::ShowMessageBox(box);
    }
};

// The download's summary over the main window: nothing writes the goods any more, so the goods list behind it
// shows its rows while the seller reads it, not blank rows until it is closed.
TEST_F(GoodsViewsScreens, TheDownloadsSummaryOverTheMainWindowWithTheGoodsListDrawnBehindIt) {
    const std::set<QString> titles = DownloadDemoGoods();
    ASSERT_EQ(int(titles.size()), kViewsGoodsCount);
    SMainFrameSetup setup;
    setup.dataCheck = false;
    SDemoShopWindow frame;
    ASSERT_NO_FATAL_FAILURE(ShowMainWindowOverTheDemoShop(std::move(setup), frame));
    CMainFrame& window = *frame.window;
    CGoodsListView* list = frame.list;
    CGoodsListModel* model = frame.model;

    test::ScopedSessionValidator session([] { return true; });
    sandbox.AddFault({{"kind", "delay"}, {"method", "zanvel.item.get"}, {"ms", 150}, {"count", -1}});
    CMessageBoxWatcher watcher;
    CScopedUiServices watched{&watcher};
    bool summaryShown = false;
    bool listFree = false;
    bool rowsDrawn = false;
    watcher.whileShown = [&](const SMessageBox& box) {
        if (!box.text.startsWith(QStringLiteral("下载已取消")))
            return;
        summaryShown = true;
        QApplication::processEvents();
        listFree = !list->IsLocked();
        list->HintVisibleRows();
        // The goods the run stored before it was cancelled are among the rows now.
        rowsDrawn = model->rowCount() >= kViewsGoodsCount && !model->index(0, 0).data().toString().isEmpty();
        const std::unique_ptr<QMessageBox> shown = CreateMessageBox(box);
        shown->show();
        SaveWindowWithModal(window, *shown, QStringLiteral("main_window_download_summary"));
        shown->hide();
    };
    bool started = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDownloadGoodsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog->TimeFromCheck()->setChecked(true);
        dialog->TimeToCheck()->setChecked(true);
        dialog->TimeFromEdit()->setDate(QDate(2000, 1, 1));
        dialog->TimeToEdit()->setDate(QDate(2055, 12, 31));
        QTimer::singleShot(0, [&, dialog] {
            started = ProcessEventsUntil([&] { return dialog->IsRunning() && dialog->Run().Processed >= 3; });
            dialog->Run().Cancel = true;  // the run ends before its next goods and shows its summary
        });
        dialog->OnOK();
        dialog->reject();
    });
    window.OnDownloadGoods();
    sandbox.ClearFaults();
    EXPECT_TRUE(started) << "the download never got going";
    EXPECT_TRUE(summaryShown) << "no summary of the cancelled download";
    EXPECT_TRUE(listFree) << "the goods list stayed locked behind the summary";
    EXPECT_TRUE(rowsDrawn) << "the goods list behind the summary lost its rows";
}

}  // namespace
