// Renders every window the program can show today into build/screens/*.png, offscreen with the CJK font,
// for a person to look at (clipped or overlapping texts, boxes instead of Chinese glyphs). The checks here
// only make sure each picture was drawn at a readable size and saved.

#include "Network/widgets/TwiceVerifyWnd.h"
#include "app/core/UserCenter.h"
#include "app/widgets/ProcessDlg.h"
#include "app/widgets/XStatusBar.h"
#include "app/widgets/ZVMessageDlg.h"
#include "app/widgets/ZVQCComboBox.h"
#include "common/AppPathes.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "common/PasswordHash.h"
#include "common/XException.h"
#include "common/widgets/HtmlView.h"
#include "common/widgets/UiServices.h"
#include "shell/LoginState.h"
#include "shell/QuillmateGUIApp.h"
#include "shell/ValidateUserDlg.h"
#include "support/SandboxProcess.h"
#include "support/TestRoot.h"
#include "support/widgets/WebEngineAsanOptions.h"
#include "tests/screens/ScreensSupport.h"
#include "tests/shell/FakeWebKiss.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolTip>
#include <QTranslator>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace {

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

// A short notice under the program's caption: the box keeps room for the whole caption in a title bar
// (drawn by the window manager, so not in the picture).
TEST_F(Screens, ShortNoticeWithTheProgramsCaption) {
    SMessageBox request;
    request.caption = QStringLiteral("ZanvelQuillmate");
    request.text = QStringLiteral("没有找到文件！");
    request.icon = EMsgIcon::Information;
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(request);
    Render(*box, QStringLiteral("message-short-notice"));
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

// The shared progress dialog part-way through a paste.
TEST_F(Screens, ProgressDialog) {
    ProcessDlg dialog;
    dialog.SetTitle(QStringLiteral("正在粘贴宝贝（第 37 件，共 60 件），请稍候..."));
    dialog.OnProgressPercent(62);
    Render(dialog, QStringLiteral("progress-dialog"));
}

// The product message dialog with the long report of an error that escaped a command.
TEST_F(Screens, ProductMessageDialog) {
    QString report = FormatExceptionReport(SampleException());
    report += QStringLiteral("\n\n未能保存的宝贝：\n");
    for (int line = 1; line <= 8; ++line)
        report += QStringLiteral("%1. 夏季新款纯棉短袖T恤男士宽松圆领半袖体恤衫（商家编码 ZV-2026-%2）\n")
                      .arg(line)
                      .arg(line * 37, 4, 10, QLatin1Char('0'));
    report += QStringLiteral("请关闭其他正在使用该文件的程序后重试；如果问题仍然存在，请联系客服并附上本报告。");
    CZVMessageDlg dialog(report);
    Render(dialog, QStringLiteral("product-message-dialog"));
}

// The main window's status bar with a coloured notice pane.
TEST_F(Screens, StatusBar) {
    CXStatusBar bar;
    bar.AddPane(200);
    bar.AddPane(260, true);
    bar.AddPane(60);
    bar.SetPaneText(0, QStringLiteral("就绪"));
    bar.SetColoredPaneText(1, QStringLiteral("店铺有 3 笔新订单待发货，2 件宝贝即将下架"), QColor(200, 0, 0));
    bar.SetPaneText(2, QStringLiteral("数字"));
    bar.resize(640, 24);
    bar.show();
    QApplication::processEvents();
    EXPECT_TRUE(bar.grab().save(ScreensFolder() + QStringLiteral("status-bar.png")));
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

// The login dialog over a user centre of the test's data root and a data service of the test's own.
class LoginScreens : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        CMainThreadCallWnd::instance().Create();
        CAppPathes::instance().MakeSureAppFolders();
        QFile::remove(CAppPathes::instance().CommonDbFile);
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
        InstallWebKiss(&webKiss);
    }
    void TearDown() override {
        InstallWebKiss(nullptr);
        InstallUserCenter(nullptr);
        center.reset();
    }

    std::unique_ptr<CValidateUserDlg> OpenLogin(const QString& nick = QString()) {
        auto dialog = std::make_unique<CValidateUserDlg>();
        dialog->SetMemberName(nick);
        dialog->Prepare();
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    // A check-code picture as the login service draws one: four characters on a speckled ground.
    static QByteArray CheckCodePicture() {
        QImage picture(96, 32, QImage::Format_RGB32);
        picture.fill(QColor(236, 242, 250));
        QPainter painter(&picture);
        QRandomGenerator random(7);
        for (int dot = 0; dot < 160; ++dot)
            picture.setPixelColor(random.bounded(96), random.bounded(32), QColor(120, 140, 190));
        painter.setPen(QColor(30, 60, 150));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 16, QFont::Bold));
        painter.drawText(QRect(0, 0, 96, 32), Qt::AlignCenter, QStringLiteral("7K3Q"));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }

    test::CFakeWebKiss webKiss;
    std::unique_ptr<CUserCenter> center;
};

// Draws the dialog with the balloon the desktop shows over it, as one picture.
void RenderWithBalloon(QWidget& dialog, const QString& name) {
    QApplication::processEvents();
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    }
    ASSERT_NE(tip, nullptr) << name.toStdString();
    const QRect dialogRect(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
    const QRect tipRect(tip->mapToGlobal(QPoint(0, 0)), tip->size());
    const QRect whole = dialogRect.united(tipRect);
    QPixmap picture(whole.size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(dialogRect.topLeft() - whole.topLeft(), dialog.grab());
    painter.drawPixmap(tipRect.topLeft() - whole.topLeft(), tip->grab());
    painter.end();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
    QToolTip::hideText();
}

TEST_F(LoginScreens, LoginDialogEmpty) {
    auto dialog = OpenLogin();
    EXPECT_TRUE(dialog->GetNameBox()->currentText().isEmpty());
    EXPECT_FALSE(dialog->IsCheckCodeShown());
    Render(*dialog, QStringLiteral("login-dialog"));
}

TEST_F(LoginScreens, LoginDialogWithARememberedMember) {
    center->SaveUserPassword(QStringLiteral("demoseller"), QStringLiteral("demo1234"), false);
    center->SaveUserPassword(QStringLiteral("卖家小张"), QStringLiteral("xiaozhang88"), true);
    auto dialog = OpenLogin(QStringLiteral("卖家小张"));
    EXPECT_FALSE(dialog->GetPasswordEdit()->text().isEmpty());
    Render(*dialog, QStringLiteral("login-dialog-remembered"));
}

TEST_F(LoginScreens, LoginDialogWithACheckCodeAndABalloon) {
    webKiss.checkCodeNeeded = true;
    webKiss.checkCodePicture = CheckCodePicture();
    webKiss.validateResult = 4;
    auto dialog = OpenLogin();
    dialog->GetNameBox()->setEditText(QStringLiteral("codeseller"));
    dialog->GetPasswordEdit()->setText(QStringLiteral("code1234"));
    dialog->CheckCodeCheck();
    ASSERT_TRUE(dialog->IsCheckCodeShown());
    dialog->GetCheckCodeEdit()->setText(QStringLiteral("7k3o"));
    dialog->adjustSize();
    QApplication::processEvents();
    dialog->OnOK();
    RenderWithBalloon(*dialog, QStringLiteral("login-dialog-check-code"));
}

// The status line of the second verification under the buttons' row.
TEST_F(LoginScreens, LoginDialogDuringTheSecondVerification) {
    auto dialog = OpenLogin();
    dialog->GetNameBox()->setEditText(QStringLiteral("protectedseller"));
    dialog->GetPasswordEdit()->setText(QStringLiteral("safe1234"));
    dialog->GetStatusLine()->setText(GetMainLanguage()->Strings.TwiceVerifyDigestValidationTimeout);
    dialog->GetStatusLine()->show();
    Render(*dialog, QStringLiteral("login-dialog-verification"));
}

}  // namespace
