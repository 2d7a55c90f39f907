// The main window and its tool panel as the seller sees them after the login.

#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/XStatusBar.h"
#include "common/AppPathes.h"
#include "common/ErrorMsgs.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/widgets/UiServices.h"
#include "database/RefetchMarks.h"
#include "database/UserDB.h"
#include "shell/ADSWnd.h"
#include "shell/MainFrame.h"
#include "shell/ProductServerLogin.h"
#include "shell/QuillmateGUIApp.h"
#include "shell/ToolDlg.h"
#include "shell/ToolbarFrameView.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/screens/ScreensSupport.h"
#include "tests/shell/FakeWebKiss.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <set>

namespace {

class MainWindowScreens : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        CMainThreadCallWnd::instance().Create();
        CAppPathes::instance().MakeSureAppFolders();
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        InstallWebKiss(&webKiss);
        const QString nick = QStringLiteral("茶香小铺");
        const QString password = QStringLiteral("Screens-0042");
        center->SaveUserPassword(nick, password, false);
        int32_t error = -1;
        ILoginedUser* user = center->Login(nick, password, true, error);
        ASSERT_NE(user, nullptr);
        user->OpenUserData();
    }
    void TearDown() override {
        InstallWebKiss(nullptr);
        InstallUserCenter(nullptr);
        center.reset();
    }

    // Draws a window at a fixed size and saves it.
    static void RenderAt(QWidget& window, const QSize& size, const QString& name) {
        window.resize(size);
        window.show();
        QApplication::processEvents();
        const QPixmap picture = window.grab();
        window.hide();
        EXPECT_EQ(picture.size(), size);
        EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // Runs the event loop for `milliseconds`; any modal window opening meanwhile is answered (rejected)
    // and counted, so that a window wrongly opened fails the test instead of holding it.
    static int ModalWindowsWithin(int milliseconds) {
        int opened = 0;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++opened;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        watch.start();
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return opened;
    }

    test::CFakeWebKiss webKiss;
    std::unique_ptr<CUserCenter> center;
};

// The pictures are of the window only: its data check after the login, whose update opens modal windows,
// stays off, however long the drawing takes.
TEST_F(MainWindowScreens, TheMainWindowAfterTheLogin) {
    SMainFrameSetup setup;
    setup.refreshAdvertisement = false;
    setup.dataCheck = false;
    CMainFrame window(std::move(setup));
    window.GetStatusPanes()->SetPaneText(1, QStringLiteral("您有 3 笔新订单"));
    // The advertisement as its alternative text, as when its picture cannot be shown.
    CADSWnd* strip = window.GetToolbarView()->GetStrip();
    strip->SetAdvertisement(
        {QString(), QStringLiteral("https://promo.zanvel.example/"), QStringLiteral("春季茶会 全场包邮")});
    EXPECT_TRUE(strip->ShowAdvertisement());
    RenderAt(window, QSize(1280, 800), QStringLiteral("main_window"));
    EXPECT_FALSE(window.GetToolbarView()->GetStrip()->isHidden());
    // And with the stand-in's picture, as `make run` shows it.
    strip->SetAdvertisement({QStringLiteral(QUILLMATE_SANDBOX_DATA_DIR "/pictures/ads-banner.png"),
                             QStringLiteral("https://promo.zanvel.example/"), QStringLiteral("卖家上新季")});
    EXPECT_TRUE(strip->ShowAdvertisement());
    RenderAt(window, QSize(1280, 800), QStringLiteral("main_window_advertisement"));
    EXPECT_EQ(ModalWindowsWithin(CMainFrame::kDataCheckDelayMs + 500), 0);
}

// After a first login: the product server's login result arrived while the first-login question held the
// window back; the window, maximised over the screen, shows it.
TEST_F(MainWindowScreens, TheMainWindowAfterAFirstLogin) {
    CProductServerLogin login;
    std::atomic<bool> called{false};
    login.SetLoginFunction([&](const QString&, const QString&) {
        called = true;
        return 0;
    });
    login.SetStatusDelay(0);
    login.Start(QStringLiteral("茶香小铺"), QStringLiteral("0123456789abcdef"));
    const QDeadlineTimer deadline(10000);
    while (!called && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(200);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    login.Stop();

    SMainFrameSetup setup;
    setup.refreshAdvertisement = false;
    setup.dataCheck = false;
    CMainFrame window(std::move(setup));
    ShowMaximizedOnScreen(window);
    QApplication::processEvents();
    EXPECT_EQ(window.GetStatusPanes()->GetPaneText(1), QStringLiteral("登录成功"));
    EXPECT_EQ(window.frameGeometry(), window.screen()->availableGeometry());
    EXPECT_TRUE(window.grab().save(ScreensFolder() + QStringLiteral("main_window_first_login.png")));
    window.hide();
}

// The notice after a login into a store whose repair left goods to be fetched again.
TEST_F(MainWindowScreens, TheNoticeOfGoodsWaitingForADownload) {
    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    ILoginedUser* user = center->GetLoginedUser();
    std::set<QString> marked;
    for (const int64_t number : {7101, 7102, 7103}) {
        SGoodsRecord goods;
        goods.Title = QStringLiteral("青瓷茶杯 %1").arg(number);
        goods.NumberId = number;
        goods.ServerId = QString::number(number);
        user->GetStockGroup()->InsertGoods(goods);
        marked.insert(goods.ClientId);
    }
    ASSERT_EQ(CRefetchMarks(user->GetUserDB()->GetThreadConnection()).MarkGoods(marked, false).Marked, 3);
    SMainFrameSetup setup;
    setup.refreshAdvertisement = false;
    setup.dataCheck = false;
    CMainFrame window(std::move(setup));
    window.TellGoodsToFetchAgain();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, FormatMessageText(&SMessageTexts::GoodsWaitForDownload, {3}));
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(ui.messageBoxes[0]);
    screens::Render(*box, QStringLiteral("main_window_goods_to_fetch_again"));
}

TEST_F(MainWindowScreens, TheToolPanelWithAndWithoutRoomForTheAdvertisement) {
    for (const int32_t userType : {0, 1}) {
        CToolbarFrameView view(userType, false);
        const int buttons = view.GetToolDlg()->GetPreferredSize().width();
        RenderAt(view, QSize(buttons + 200, view.GetToolDlg()->GetPreferredSize().height() + 1),
                 QStringLiteral("tool_panel_type%1").arg(userType));
        RenderAt(view, QSize(buttons + 20, view.GetToolDlg()->GetPreferredSize().height() + 1),
                 QStringLiteral("tool_panel_narrow_type%1").arg(userType));
    }
}

}  // namespace
