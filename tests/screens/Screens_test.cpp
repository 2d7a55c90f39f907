// Renders every window the program can show today into build/screens/*.png, offscreen with the CJK font,
// for a person to look at (clipped or overlapping texts, boxes instead of Chinese glyphs). The checks here
// only make sure each picture was drawn at a readable size and saved.

#include "Network/widgets/TwiceVerifyWnd.h"

#include "common/ExceptionReport.h"
#include "common/NetworkCfg.h"
#include "common/PasswordHash.h"
#include "common/XException.h"
#include "common/widgets/HtmlView.h"
#include "common/widgets/UiServices.h"
#include "support/SandboxProcess.h"
#include "support/widgets/WebEngineAsanOptions.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmap>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString ScreensFolder() {
    const QString folder = QStringLiteral(QUILLMATE_SCREENS_DIR "/");
    QDir().mkpath(folder);
    return folder;
}

// Draws the window as the seller would see it and saves it as <name>.png.
void Render(QWidget& window, const QString& name) {
    window.adjustSize();
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    window.hide();
    EXPECT_GE(picture.width(), 120) << name.toStdString();
    EXPECT_GE(picture.height(), 60) << name.toStdString();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

class Screens : public testing::Test {
protected:
    void SetUp() override {
        // The CJK font the program relies on (fonts-wqy-microhei): without it Chinese prints as boxes.
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        ASSERT_FALSE(families.isEmpty()) << "no font with Chinese glyphs is installed";
        if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
    }
};

CXException SampleException() {
    CXException exception(QStringLiteral("database/UserDB.cpp"), 412);
    exception.Code = QStringLiteral("DB_OPEN_FAILED");
    exception.Desc = QStringLiteral("打开商品数据库失败：文件已损坏或被其他程序占用。");
    exception.ExtraDesc = QStringLiteral("/home/卖家/Quillmate/Users/demoseller/User4.db");
    return exception;
}

// The report of an error that escaped a command, as the application shows it.
TEST_F(Screens, ExceptionReport) {
    SMessageBox request;
    request.text = FormatExceptionReport(SampleException());
    request.icon = EMsgIcon::Error;
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(request);
    Render(*box, QStringLiteral("message-exception-report"));
}

// A question with three answers and a long Chinese text that has to wrap.
TEST_F(Screens, QuestionWithThreeAnswers) {
    SMessageBox request;
    request.caption = QStringLiteral("Quillmate");
    request.text = QStringLiteral(
        "有 12 件宝贝已修改但尚未上传到店铺。退出前是否上传这些宝贝？"
        "选择“否”将保留本地修改，下次登录时仍可上传。");
    request.buttons = EMsgButtons::YesNoCancel;
    request.icon = EMsgIcon::Question;
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(request);
    Render(*box, QStringLiteral("message-question"));
}

// The HTML view of the dialogs with a Chinese page.
TEST_F(Screens, HtmlView) {
    CHtmlView view;
    view.setHtml(
        QStringLiteral("<h3>宝贝详情</h3><p>纯棉短袖T恤，夏季新款，<b>包邮</b>。</p>"
                       "<ul><li>颜色：白色、黑色</li><li>尺码：S、M、L、XL</li></ul>"));
    view.resize(360, 200);
    view.show();
    QApplication::processEvents();
    const QPixmap picture = view.grab();
    EXPECT_TRUE(picture.save(ScreensFolder() + QStringLiteral("html-view.png")));
}

// The second-verification window with the stand-in marketplace's page asking for the code.
TEST_F(Screens, TwiceVerifyWindow) {
    test::SandboxProcess sandbox;
    ASSERT_TRUE(sandbox.Start()) << sandbox.Error().toStdString();
    ASSERT_TRUE(sandbox.WriteNetworkIni(GetNetworkIniPath()));
    CAutoLoadConfigIni<CNetworkCfg>::instance().LoadFromFile(GetNetworkIniPath());

    CTwiceVerifyWnd wnd;
    wnd.SetRequest(QStringLiteral("protectedseller"), MakeLoginPasswordHash(QStringLiteral("safe1234")), 2);
    wnd.show();
    wnd.Start();
    // Waits until the page shows its form and the browser has painted it.
    bool shown = false;
    const QDeadlineTimer deadline(20000);
    while (!shown && !deadline.hasExpired()) {
        bool answered = false;
        wnd.Page()->runJavaScript(QStringLiteral("(function () { var f = document.getElementById('form'); return !!f "
                                                 "&& f.style.display === 'block'; })()"),
                                  [&](const QVariant& result) {
                                      shown = result.toBool();
                                      answered = true;
                                  });
        const QDeadlineTimer step(2000);
        while (!answered && !step.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(shown);
    const QDeadlineTimer paint(1500);
    while (!paint.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPixmap picture = wnd.grab();
    EXPECT_GE(picture.width(), 120);
    EXPECT_TRUE(picture.save(ScreensFolder() + QStringLiteral("twice-verify-window.png")));
    wnd.hide();
    sandbox.Stop();
}

// The same window when its page could not be loaded: the retry panel in place of the page.
TEST_F(Screens, TwiceVerifyWindowRetry) {
    auto* cfg = new CNetworkCfg();
    // A port nothing listens on: the page cannot be loaded.
    cfg->LoginServer.TwiceVerificationUrl = QStringLiteral("http://127.0.0.1:1/member/safe/client_validate.htm");
    CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(cfg);

    CTwiceVerifyWnd wnd;
    wnd.SetRequest(QStringLiteral("protectedseller"), MakeLoginPasswordHash(QStringLiteral("safe1234")), 2);
    wnd.show();
    wnd.Start();
    const QDeadlineTimer deadline(15000);
    while (!wnd.IsShowingRetry() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(wnd.IsShowingRetry());
    QApplication::processEvents();
    const QPixmap picture = wnd.grab();
    EXPECT_TRUE(picture.save(ScreensFolder() + QStringLiteral("twice-verify-window-retry.png")));
    wnd.hide();
}

}  // namespace
