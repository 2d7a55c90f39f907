#include "app/shell/GoodsPreviewWindow.h"
#include "app/core/GoodsPreviewFile.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/WorkspaceMember.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs events until the condition holds or the time is up.
// The preview windows open now.
QWidgetList GoodsPreviewWindows() {
    QWidgetList windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QStringLiteral("宝贝预览"))
            windows << widget;
    }
    return windows;
}

template <class Condition>
bool GoodsPreviewWaitFor(Condition condition, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST(GoodsPreviewWindow, ThePageRunsNoScriptAndReachesNothingButLocalFiles) {
    // A server on the loopback that counts whoever comes.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            socket->close();
        }
    });
    const QString remote = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    const QString page = test::NewTempFolder() + QStringLiteral("/preview.htm");
    test::WriteBytes(page, QStringLiteral("<html><head><title>before</title>"
                                          "<link rel=\"stylesheet\" href=\"%1/style.css\"></head><body>"
                                          "<script>document.title = 'ran';</script>"
                                          "<img src=\"%1/pixel.png\"><iframe src=\"%1/frame.htm\"></iframe>"
                                          "<p onmouseover=\"document.title = 'moved'\">shown</p></body></html>")
                               .arg(remote)
                               .toUtf8());

    const std::unique_ptr<IGoodsPreviewWindow> window = CreateGoodsPreviewWindow();
    ASSERT_NE(window, nullptr);
    int loads = 0;
    bool loaded = false;
    window->SetLoadFinishedHandler([&](bool ok) {
        ++loads;
        loaded = ok;
    });
    window->ShowPage(page);
    ASSERT_TRUE(GoodsPreviewWaitFor([&] { return loads > 0; }, 30000));
    EXPECT_TRUE(loaded);
    GoodsPreviewWaitFor([] { return false; }, 500);

    EXPECT_TRUE(window->Window()->isVisible());
    EXPECT_EQ(window->PageUrl(), QUrl::fromLocalFile(page));
    EXPECT_EQ(window->PageTitle(), QStringLiteral("before"));
    EXPECT_EQ(connections, 0);
    // The frame's navigation at least was refused; the style sheet and the picture are not even asked for.
    EXPECT_GE(window->RefusedRequests(), 1);
}

class GoodsPreviewCommandTest : public testing::Test {
protected:
    void SetUp() override {
        store = test::OpenStore();
        member = std::make_unique<test::LoggedInWorkspaceMember>(store.get());
    }
    void TearDown() override {
        for (QWidget* widget : GoodsPreviewWindows())
            delete widget;
        member.reset();
        store.reset();
    }

    static SGoodsRecord Goods() {
        SGoodsRecord goods;
        goods.ClientId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        goods.Title = QStringLiteral("Preview <b>me</b>");
        goods.AuctionType = QStringLiteral("b");
        return goods;
    }

    test::CRecordingUiServices services;
    CScopedUiServices installed{&services};
    std::unique_ptr<CUserDB> store;
    std::unique_ptr<test::LoggedInWorkspaceMember> member;
};

TEST_F(GoodsPreviewCommandTest, AMissingTemplateIsToldOnceAndOpensNothing) {
    PreviewGoods(Goods());
    ASSERT_EQ(services.messageBoxes.size(), 1);
    EXPECT_EQ(services.messageBoxes[0].text, GetMainLanguage()->Messages.OpenHtmlTemplateFailed);
    EXPECT_TRUE(GoodsPreviewWindows().isEmpty());
}

TEST_F(GoodsPreviewCommandTest, TheGoodsPageOpensFromTheMembersFolderInOneWindow) {
    QDir().mkpath(QFileInfo(GetGoodsPreviewTemplateFile()).absolutePath());
    ASSERT_TRUE(QFile::copy(test::DataFile(QStringLiteral("preview/detail.htm")), GetGoodsPreviewTemplateFile()));
    PreviewGoods(Goods());
    PreviewGoods(Goods());
    EXPECT_TRUE(services.messageBoxes.isEmpty());
    const QWidgetList windows = GoodsPreviewWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(QFile::exists(GetMemberTemporaryFolder(test::TestNick()) + QStringLiteral("preview.htm")));

    // A closed window goes, and the next preview opens a new one.
    windows[0]->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(GoodsPreviewWindows().isEmpty());
    PreviewGoods(Goods());
    EXPECT_EQ(GoodsPreviewWindows().size(), 1);
}

}  // namespace
