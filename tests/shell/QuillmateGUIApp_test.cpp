#include "shell/QuillmateGUIApp.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKiss.h"
#include "app/widgets/ZVMessageDlg.h"
#include "app/widgets/ZVQCComboBox.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/ExceptionReport.h"
#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "common/XException.h"
#include "common/widgets/QtTranslations.h"
#include "shell/AppCore.h"
#include "shell/ValidateUserDlg.h"
#include "support/OwnProcess.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs `act` on the first modal window of type T once it is up (polling, as a member would wait). The
// polling ends with the returned timer, which the test keeps below what `act` refers to, so that a window
// that never came leaves nothing to fire into a later test.
template <class T>
std::unique_ptr<QTimer> WhenModal(std::function<void(T&)> act, int attempts = 500) {
    auto timer = std::make_unique<QTimer>();
    QTimer* poll = timer.get();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), attemptsLeft = attempts]() mutable {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            act(*window);
            return;
        }
        if (--attemptsLeft <= 0)
            poll->stop();
    });
    poll->start();
    return timer;
}

// The program's start and end happen once per process: they load the settings and catalogues, and the end
// releases the process-wide auto-login server for good.
TEST(QuillmateGUIApp, CancellingTheLoginEndsTheProgramAndStillWritesTheSettingsAndCatalogues) {
    if (!test::InOwnProcess())
        return;
    CMainThreadCallWnd::instance().Create();
    test::CRecordingUiServices ui;
    CScopedUiServices scoped(&ui);
    const CAppPathes& pathes = CAppPathes::instance();
    const QString commonIni = GetCommonIniPath();
    const QString mainLang = pathes.TemporaryFolder + QStringLiteral("MainLang.ini");
    const QString errorMsg = pathes.TemporaryFolder + QStringLiteral("ErrorMsg.ini");
    ASSERT_FALSE(QFile::exists(commonIni));

    bool dialogSeen = false;
    bool coreWhileLoggingIn = false;
    const auto watch = WhenModal<CValidateUserDlg>([&](CValidateUserDlg& dialog) {
        dialogSeen = true;
        coreWhileLoggingIn = GetAppCore() && GetWebKiss() && GetUserCenter();
        EXPECT_TRUE(dialog.GetNameBox()->isEnabled());
        EXPECT_TRUE(dialog.GetNameBox()->currentText().isEmpty());  // no common.ini: nobody logged in before
        // The built-in texts are Chinese, and so are Qt's standard buttons.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        dialog.GetCancelButton()->click();
    });
    CQuillmateGUIApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(coreWhileLoggingIn);
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    EXPECT_EQ(app.ExitInstance(), 0);

    EXPECT_EQ(GetAppCore(), nullptr);
    EXPECT_EQ(GetWebKiss(), nullptr);
    EXPECT_EQ(GetUserCenter(), nullptr);
    EXPECT_TRUE(QFile::exists(commonIni));
    EXPECT_GT(QFileInfo(mainLang).size(), 1000);
    EXPECT_GT(QFileInfo(errorMsg).size(), 100);
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST(QuillmateGUIApp, AHandlerThrowingShowsTheFormattedReportAndTheProgramGoesOn) {
    CMainThreadCallWnd::instance().Create();
    CQuillmateGUIApp::InstallExceptionReport();
    CXException raised(QStringLiteral("GoodsListView.cpp"), 412);
    raised.Code = QStringLiteral("DBERR_QUERY_GOODS");
    raised.Desc = QStringLiteral("查询宝贝失败");
    raised.ExtraDesc = QStringLiteral("分组 7F3A");

    QString shown;
    const auto watch = WhenModal<CZVMessageDlg>([&](CZVMessageDlg& dialog) {
        shown = dialog.GetText();
        dialog.accept();
    });
    const bool result = CPumpStep::Run([&]() -> bool { throw raised; });
    EXPECT_FALSE(result);
    EXPECT_EQ(shown, FormatExceptionReport(raised));
    for (const QString& part : {raised.Code, raised.Desc, raised.ExtraDesc, raised.SourceFile, QStringLiteral("412")})
        EXPECT_TRUE(shown.contains(part)) << part.toStdString();
    // The pump goes on: the next handler runs.
    EXPECT_TRUE(CPumpStep::Run([] { return true; }));
    CPumpStep::SetExceptionReporter({});
}

TEST(QuillmateGUIApp, ChineseLanguagesGetTheQtTranslationOfTheStandardButtons) {
    EXPECT_EQ(QtTranslationLocale(2052), QStringLiteral("zh_CN"));
    EXPECT_EQ(QtTranslationLocale(1028), QStringLiteral("zh_TW"));
    EXPECT_EQ(QtTranslationLocale(1033), QString());
    EXPECT_EQ(QtTranslationLocale(0), QString());

    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        << "the Qt translations (qt6-translations-l10n) are missing";
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace
