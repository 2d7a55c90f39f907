#include "shell/GoodsPreviewWindow.h"
#include "app/core/GoodsPreviewFile.h"
#include "app/core/GoodsPreviewPage.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "shell/BrowserSandbox.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app/WorkspaceMember.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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
        // A template a test put in place would answer the next test's preview, which may expect none.
        QFile::remove(GetGoodsPreviewTemplateFile());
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

// The first row, from below the site's bar down, where the column x shows the sections' orange rule.
int FirstSectionRule(const QImage& page, int x) {
    for (int y = 60; y < page.height(); ++y) {
        const QColor seen = page.pixelColor(x, y);
        if (seen.red() > 230 && seen.green() > 70 && seen.green() < 110 && seen.blue() < 40)
            return y;
    }
    return -1;
}

// A new goods has neither pictures nor sale values. Its page has no empty picture address (which names
// the page itself and shows a broken picture) but the no-picture mark, and its sections run across the
// page below the booth, where they stand for a goods with a picture, instead of collapsing into columns.
TEST(GoodsPreviewWindow, AGoodsWithoutPicturesOrSaleValuesKeepsThePagesLayout) {
    const QString folder = test::NewTempFolder() + QStringLiteral("/");
    QImage picture(310, 310, QImage::Format_RGB32);
    picture.fill(QColor(70, 120, 180));
    ASSERT_TRUE(picture.save(folder + QStringLiteral("main.zvi"), "PNG"));
    std::map<bool, int> ruleAt;
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture);
        SGoodsPreviewData data;
        data.Goods.Title = QStringLiteral("纯棉短袖T恤");
        data.Goods.Price = 59;
        data.Goods.Description = QStringLiteral("<p>柔软透气</p>");
        if (withPicture)
            data.PictureFiles = {folder + QStringLiteral("main.zvi")};
        const QString page = folder + QStringLiteral("preview%1.htm").arg(int(withPicture));
        ASSERT_EQ(WriteGoodsPreviewFile(test::DataFile(QStringLiteral("../../shell/Htemplate/detail.htm")), page, data,
                                        CMainLanguage::BuiltIn()),
                  EGoodsPreviewResult::Written);
        QFile written(page);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_FALSE(written.readAll().contains("src=\"\""));

        const std::unique_ptr<IGoodsPreviewWindow> window = CreateGoodsPreviewWindow();
        ASSERT_NE(window, nullptr);
        bool loaded = false;
        window->SetLoadFinishedHandler([&](bool ok) { loaded = ok; });
        window->Window()->resize(900, 640);
        window->ShowPage(page);
        ASSERT_TRUE(GoodsPreviewWaitFor([&] { return loaded; }, 30000));
        GoodsPreviewWaitFor([] { return false; }, 1000);
        const QImage shown = window->Window()->grab().toImage();
        window->Window()->hide();
        // Under the booth (310 pixels of main picture below the crumbs), across the page's width: from the
        // gap between the booth and the goods' facts to the right edge.
        const int left = FirstSectionRule(shown, 346);
        EXPECT_GT(left, 380);
        EXPECT_EQ(FirstSectionRule(shown, 860), left);
        ruleAt[withPicture] = left;
    }
    EXPECT_EQ(ruleAt[false], ruleAt[true]);
}
// The embedded browser as root. The engine refuses its sandbox as root and ends the whole process, so the
// program switches the sandbox off itself there. The test environment sets that switch for every test:
// the test program runs itself again as a child without it, which opens the goods preview with only
// what the program sets.

const char* const kSandboxChildTest = "BrowserSandbox.ChildOpensThePreviewWithOnlyTheProgramsSwitch";
const char kSandboxSwitch[] = "QTWEBENGINE_DISABLE_SANDBOX";

// Puts the switch back as it was when the scope ends.
class CSandboxSwitchScope {
public:
    CSandboxSwitchScope() : m_was(qEnvironmentVariableIsSet(kSandboxSwitch)), m_value(qgetenv(kSandboxSwitch)) {}
    ~CSandboxSwitchScope() {
        if (m_was)
            qputenv(kSandboxSwitch, m_value);
        else
            qunsetenv(kSandboxSwitch);
    }

private:
    bool m_was;
    QByteArray m_value;
};

TEST(BrowserSandbox, OnlyRootGetsTheSwitchAndASwitchGivenByTheEnvironmentStays) {
    const CSandboxSwitchScope scope;
    struct SCase {
        bool root;
        const char* given;  // null: the environment has none
        bool setNow;
        const char* after;  // null: still none
    };
    const SCase cases[] = {
        {false, nullptr, false, nullptr},
        {true, nullptr, true, "1"},
        {true, "0", false, "0"},  // the environment decides
        {false, "1", false, "1"},
    };
    for (const SCase& row : cases) {
        if (row.given)
            qputenv(kSandboxSwitch, row.given);
        else
            qunsetenv(kSandboxSwitch);
        EXPECT_EQ(PrepareBrowserSandbox(row.root), row.setNow) << row.root << " " << (row.given ? row.given : "-");
        if (row.after) {
            EXPECT_EQ(qgetenv(kSandboxSwitch), QByteArray(row.after));
        } else {
            EXPECT_FALSE(qEnvironmentVariableIsSet(kSandboxSwitch));
        }
    }
}

TEST(BrowserSandbox, ChildOpensThePreviewWithOnlyTheProgramsSwitch) {
    if (!qEnvironmentVariableIsSet("QM_SANDBOX_CHILD"))
        GTEST_SKIP() << "only run as the child of ThePreviewOpensAsRoot";
    // What the test environment set goes; what the program sets for itself comes instead.
    qunsetenv(kSandboxSwitch);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PrepareBrowserSandbox();

    const QString page = test::NewTempFolder() + QStringLiteral("/preview.htm");
    test::WriteBytes(page, "<html><head><title>as root</title></head><body><p>shown</p></body></html>");
    const std::unique_ptr<IGoodsPreviewWindow> window = CreateGoodsPreviewWindow();
    ASSERT_NE(window, nullptr);
    int loads = 0;
    bool loaded = false;
    window->SetLoadFinishedHandler([&](bool ok) {
        ++loads;
        loaded = ok;
    });
    window->ShowPage(page);
    const QDeadlineTimer deadline(60000);
    while (loads == 0 && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(loads, 0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(window->PageTitle(), QStringLiteral("as root"));
}

TEST(BrowserSandbox, ThePreviewOpensAsRoot) {
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        GTEST_SKIP() << "the engine refuses its sandbox only as root";
#else
    GTEST_SKIP() << "no root here";
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_SANDBOX_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1").arg(QString::fromLatin1(kSandboxChildTest))});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_NE(output.find("Running as root: the embedded browser runs without its process sandbox"), std::string::npos)
        << output;
}

}  // namespace
