// The login against the stand-in marketplace: the real data service and user centre of the application
// core, the login dialog offscreen, one stand-in for the whole program.

#include "Network/ZopAppConfig.h"
#include "Network/widgets/TwiceVerifyWnd.h"
#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/WebKiss.h"
#include "app/widgets/ZVQCComboBox.h"
#include "common/AppPathes.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/MainThreadCall.h"
#include "common/NetworkCfg.h"
#include "common/PasswordHash.h"
#include "common/StoreFault.h"
#include "database/DatabaseCfg.h"
#include "database/PicturesDB.h"
#include "database/TradeDB.h"
#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageCodec.h"
#include "dbcommon/Sqlite3Database.h"
#include "goodssync/widgets/DownloadGoodsDlg.h"
#include "shell/ADSWnd.h"
#include "shell/AppCore.h"
#include "shell/BlockedCloseBox.h"
#include "shell/LoginState.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameIds.h"
#include "shell/ProductServerLogin.h"
#include "shell/QuillmateGUIApp.h"
#include "shell/StoreOpenFailure.h"
#include "shell/ToolbarFrameView.h"
#include "shell/ValidateUserDlg.h"
#include "support/SandboxProcess.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
// The suite reaches the verification window's class, which the program loads from its own module: the class
// is then in this program and in the module, one definition twice, which AddressSanitizer would report.
#define QUILLMATE_TEST_ASAN_EXTRA_OPTIONS ":detect_odr_violation=0"
#include "support/OwnProcess.h"
#include "support/widgets/WebEngineAsanOptions.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kLiveAppKey = QStringLiteral("SHELL_LIVE_APP_KEY1");
const QString kLiveAppSecret = QStringLiteral("{5E11A0B1C2D3E4F5061728394A5B6C7D}");

[[maybe_unused]] testing::Environment* const g_loginSandbox =
    testing::AddGlobalTestEnvironment(new test::SandboxEnvironment(
        {QStringLiteral("--app-key"), kLiveAppKey, QStringLiteral("--app-secret"), kLiveAppSecret}));

test::SandboxProcess& LiveSandbox() { return test::SandboxEnvironment::Sandbox(); }

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QVariant RunPageScript(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool answered = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    WaitFor([&] { return answered; }, 5000);
    return result;
}

// Runs `act` on the first modal window of type T once it is up.
template <class T>
void OnModal(std::function<void(T&)> act, int attemptsLeft = 1500) {
    QTimer::singleShot(20, [act, attemptsLeft] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(*window);
            return;
        }
        if (attemptsLeft > 0)
            OnModal<T>(act, attemptsLeft - 1);
    });
}

class LoginLiveTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LiveSandbox().IsRunning()) << LiveSandbox().Error().toStdString();
        LiveSandbox().Reset();
        CMainThreadCallWnd::instance().Create();
        CAppPathes::instance().MakeSureAppFolders();
        QFile::remove(CAppPathes::instance().CommonDbFile);
        ASSERT_TRUE(LiveSandbox().WriteNetworkIni(GetNetworkIniPath()));
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        holder.LoadFromFile(GetNetworkIniPath());
        auto* cfg = new CNetworkCfg(*holder.Get());
        cfg->CommunicateMode.NetworkType = QStringLiteral("2");  // HTTP only: no product server here
        cfg->AuctionWSServer.UpdateDataMinDelay = 0;             // the reference-data update unpaced
        holder.Reset(cfg);
        auto* app = new CZopAppConfig();
        app->ZopApp.AppKey = kLiveAppKey;
        app->ZopApp.AppSecret = kLiveAppSecret;
        CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);
        SLoginState& state = GetLoginState();
        state.MemberLock.Release();
        state.LoggedInBefore = false;
        state.TwiceVerifyPending = false;
    }
    void TearDown() override {
        CProductServerLogin::instance().Stop();
        GetLoginState().MemberLock.Release();
        ReleaseHiddenTwiceVerifyWnd();
        DestroyAppCore();
    }

    // The dialog of a login at start-up, with the application core made.
    std::unique_ptr<CValidateUserDlg> OpenLogin() {
        CreateAppCore();
        auto dialog = std::make_unique<CValidateUserDlg>();
        dialog->Prepare();
        dialog->show();
        return dialog;
    }

    // The texts of the balloons shown so far, for a failure message.
    std::string Balloons() const {
        std::string all;
        for (const SBalloonTip& tip : ui.balloons)
            all += tip.text.toStdString() + "; ";
        return all;
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
};

TEST_F(LoginLiveTest, DemosellerLogsInWithoutACheckCode) {
    auto dialog = OpenLogin();
    dialog->GetNameBox()->setEditText(QStringLiteral("demoseller"));
    dialog->CheckCodeCheck();
    EXPECT_FALSE(dialog->IsCheckCodeShown());
    dialog->GetPasswordEdit()->setText(QStringLiteral("demo1234"));
    dialog->OnOK();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Balloons();

    ILoginedUser* user = GetUserCenter()->GetLoginedUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetNick(), QStringLiteral("demoseller"));
    EXPECT_FALSE(user->GetUserInfo().UserId.isEmpty());
    EXPECT_EQ(user->GetPasswordHash(), MakeLoginPasswordHash(QStringLiteral("demo1234")));
    EXPECT_EQ(GetCommonConfigHolder().Get()->Login.LastLoginUser, QStringLiteral("demoseller"));
}

TEST_F(LoginLiveTest, AWrongPasswordIsShownAtThePasswordField) {
    auto dialog = OpenLogin();
    dialog->GetNameBox()->setEditText(QStringLiteral("demoseller"));
    dialog->GetPasswordEdit()->setText(QStringLiteral("not-the-password"));
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), 0);
    ASSERT_FALSE(ui.balloons.isEmpty());
    EXPECT_EQ(ui.balloons.back().control, dialog->GetPasswordEdit()) << Balloons();
    EXPECT_EQ(GetUserCenter()->GetLoginedUser(), nullptr);
}

TEST_F(LoginLiveTest, CodesellerLogsInWithTheCheckCodeOfThePicture) {
    auto dialog = OpenLogin();
    dialog->GetNameBox()->setEditText(QStringLiteral("codeseller"));
    dialog->CheckCodeCheck();
    ASSERT_TRUE(dialog->IsCheckCodeShown());
    EXPECT_FALSE(dialog->GetCheckCodePicture()->pixmap().isNull());
    dialog->GetPasswordEdit()->setText(QStringLiteral("code1234"));

    // A wrong code first: a new picture, the balloon at the code.
    dialog->GetCheckCodeEdit()->setText(QStringLiteral("zzzz"));
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), 0);
    ASSERT_FALSE(ui.balloons.isEmpty());
    EXPECT_EQ(ui.balloons.back().control, dialog->GetCheckCodeEdit()) << Balloons();

    dialog->GetCheckCodeEdit()->setText(QString::fromStdString(LiveSandbox().LastCheckCode()));
    dialog->OnOK();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << Balloons();
    ASSERT_NE(GetUserCenter()->GetLoginedUser(), nullptr);
    EXPECT_EQ(GetUserCenter()->GetLoginedUser()->GetNick(), QStringLiteral("codeseller"));
}

// The embedded browser keeps what the verification pages of the process's earlier logins left (a certified
// seller's pass among it) for the rest of the process: the protected seller's login runs in a process of
// its own, where its page asks for the code.
TEST_F(LoginLiveTest, AProtectedSellerLogsInThroughTheVerificationWindow) {
    if (!test::InOwnProcess())
        return;
    auto dialog = OpenLogin();
    bool filled = false;
    OnModal<CTwiceVerifyWnd>([&](CTwiceVerifyWnd& window) {
        const QString shown = QStringLiteral(
            "(function () { var form = document.getElementById('form');"
            "  return !!form && form.style.display === 'block'; })()");
        if (!WaitFor([&] { return RunPageScript(window.Page(), shown).toBool(); }, 20000))
            return;
        RunPageScript(window.Page(), QStringLiteral("(function () {"
                                                    "  document.getElementById('code').value = '246810';"
                                                    "  document.getElementById('form').requestSubmit();"
                                                    "  return true; })()"));
        filled = true;
    });
    dialog->GetNameBox()->setEditText(QStringLiteral("protectedseller"));
    dialog->GetPasswordEdit()->setText(QStringLiteral("safe1234"));
    dialog->OnOK();
    EXPECT_EQ(ui.balloons.back().text, GetMainLanguage()->Messages.NeedChkDoubleStatusCode);
    EXPECT_TRUE(GetLoginState().TwiceVerifyPending);
    // The automatic step fails for this member; the member completes the visible window.
    ASSERT_TRUE(WaitFor([&] { return dialog->result() == QDialog::Accepted; }, 60000)) << Balloons();
    EXPECT_TRUE(filled);
    EXPECT_FALSE(GetLoginState().TwiceVerifyPending);
    ASSERT_NE(GetUserCenter()->GetLoginedUser(), nullptr);
    EXPECT_EQ(GetUserCenter()->GetLoginedUser()->GetNick(), QStringLiteral("protectedseller"));
}

TEST_F(LoginLiveTest, ACertifiedSellerPassesTheAutomaticStepWithoutAWindow) {
    auto dialog = OpenLogin();
    bool windowShown = false;
    OnModal<CTwiceVerifyWnd>([&](CTwiceVerifyWnd& window) {
        windowShown = true;
        window.reject();
    });
    dialog->GetNameBox()->setEditText(QStringLiteral("certseller"));
    dialog->GetPasswordEdit()->setText(QStringLiteral("cert1234"));
    dialog->OnOK();
    ASSERT_TRUE(WaitFor([&] { return dialog->result() == QDialog::Accepted; }, 30000)) << Balloons();
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(dialog->GetStatusLine()->text(), GetMainLanguage()->Strings.TwiceVerifyDigestValidationSuccess);
    ASSERT_NE(GetUserCenter()->GetLoginedUser(), nullptr);
    EXPECT_EQ(GetUserCenter()->GetLoginedUser()->GetNick(), QStringLiteral("certseller"));
}

// A member store file that is no database at all: the damaged store's text, which names the repair, with
// the offer to start it; declined, the program ends without starting anything.
TEST_F(LoginLiveTest, AStoreFileThatIsNoDatabaseIsToldAsDamagedWithTheRepairOfferedAndTheProgramEnds) {
    const QString nick = QStringLiteral("demoseller");
    const QString folder = CAppPathes::instance().GetUserFolder(nick);
    test::RemoveFolder(folder);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile store(folder + QStringLiteral("User4.db"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(QByteArray(8192, '\x5a'));
    store.close();

    OnModal<CValidateUserDlg>([&](CValidateUserDlg& dialog) {
        dialog.GetNameBox()->setEditText(nick);
        dialog.GetPasswordEdit()->setText(QStringLiteral("demo1234"));
        dialog.GetOkButton()->click();
    });
    // The member never logged in on this computer: yes to checking with the server, no to the repair.
    ui.messageBoxAnswers.push_back(EMsgAnswer::Yes);
    ui.messageBoxAnswers.push_back(EMsgAnswer::No);
    CQuillmateGUIApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    ASSERT_FALSE(ui.messageBoxes.isEmpty());
    const SMessageBox& box = ui.messageBoxes.back();
    EXPECT_EQ(box.text, QString::fromUtf16(kDamagedStoreText) + QStringLiteral("\n\n") +
                            QString::fromUtf16(kStartMendoraQuestion));
    EXPECT_EQ(box.buttons, EMsgButtons::YesNo);
    EXPECT_EQ(box.icon, EMsgIcon::Error);
    EXPECT_TRUE(ui.startedProcesses.isEmpty());
    EXPECT_EQ(app.ExitInstance(), 0);
    QDir(folder).removeRecursively();
}

// A store of the member whose page the login reads was zeroed on the disk: the login tells the damaged store
// in the seller's words and offers the repair, never the catalogue's "format error" nor a developer's report.
TEST_F(LoginLiveTest, AZeroedPageOfTheGoodsStoreAtTheLoginIsToldAsDamagedWithTheRepairOffered) {
    const QString nick = QStringLiteral("demoseller");
    const QString folder = CAppPathes::instance().GetUserFolder(nick);
    QDir(folder).removeRecursively();
    const auto login = [&] {
        OnModal<CValidateUserDlg>([&](CValidateUserDlg& dialog) {
            dialog.GetNameBox()->setEditText(nick);
            dialog.GetPasswordEdit()->setText(QStringLiteral("demo1234"));
            dialog.GetOkButton()->click();
        });
    };
    login();
    {
        CQuillmateGUIApp first;
        ASSERT_TRUE(first.InitInstance()) << Balloons();
        EXPECT_EQ(first.ExitInstance(0), 0);
    }
    // The root page of the goods groups, which the login reads to build the tree, zeroed as a lost write
    // leaves it.
    const QString path = folder + QStringLiteral("User4.db");
    int64_t page = 0;
    int64_t pageSize = 0;
    {
        SetPageCodec(GetDatabaseCfg()->Misc.Encrypted.load() != 0 ? ScrambleDbPage : nullptr);
        sqlite3xx::SQLite3Database db(path);
        page = db.Query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'GoodsGroup'"))
                   .FieldAt(0)
                   .AsInt64();
        pageSize = db.Query(QStringLiteral("PRAGMA page_size")).FieldAt(0).AsInt64();
        db.Close();
    }
    ASSERT_GT(page, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    ASSERT_EQ(file.write(QByteArray(int(pageSize), '\0')), pageSize);
    file.close();

    ui.messageBoxes.clear();
    login();
    ui.messageBoxAnswers.push_back(EMsgAnswer::Yes);
    CQuillmateGUIApp app;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_FALSE(ui.messageBoxes.isEmpty());
    const SMessageBox& box = ui.messageBoxes.front();
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf16(kDamagedStoreText))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Mendora")));
    EXPECT_EQ(box.buttons, EMsgButtons::YesNo);
    // Asked to, the program starts Mendora from its own folder, or says that it is not there.
    const bool started = !ui.startedProcesses.isEmpty() &&
                         QFileInfo(ui.startedProcesses.front().program).baseName() == QStringLiteral("Mendora");
    const bool missing =
        ui.messageBoxes.size() == 2 && ui.messageBoxes.back().text == GetMainLanguage()->Messages.MendoraNotFound;
    EXPECT_TRUE(started || missing);
    EXPECT_EQ(app.ExitInstance(), 0);
    test::RemoveFolder(folder);
}

// A first start cut between the making of a store file and its first commit left the file empty. The next
// start logs the member in and makes that store anew, instead of taking the empty file for a store and
// ending the program at every start.
TEST_F(LoginLiveTest, AStoreFileAFirstStartLeftEmptyIsMadeAnewAtTheNextLogin) {
    const QString nick = QStringLiteral("demoseller");
    const QString folder = CAppPathes::instance().GetUserFolder(nick);
    for (const char* file : {"Trade.db", "User4.db", "Pictures.db"}) {
        SCOPED_TRACE(file);
        test::RemoveFolder(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile empty(folder + QLatin1String(file));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        ui.messageBoxes.clear();

        OnModal<CValidateUserDlg>([&](CValidateUserDlg& dialog) {
            dialog.GetNameBox()->setEditText(nick);
            dialog.GetPasswordEdit()->setText(QStringLiteral("demo1234"));
            dialog.GetOkButton()->click();
        });
        {
            CQuillmateGUIApp app;
            EXPECT_TRUE(app.InitInstance()) << Balloons();
            for (const SMessageBox& box : ui.messageBoxes)
                EXPECT_NE(box.text, GetMainLanguage()->Messages.DBFormatError);
            ILoginedUser* user = GetUserCenter() ? GetUserCenter()->GetLoginedUser() : nullptr;
            ASSERT_NE(user, nullptr);
            ASSERT_NE(user->GetTradeDB(), nullptr);
            std::vector<int64_t> trades;
            user->GetTradeDB()->GetAllTradeRowIds(trades);
            EXPECT_TRUE(trades.empty());
            ASSERT_NE(user->GetPicturesDB(), nullptr);
            SPictureRecord picture;
            EXPECT_FALSE(
                user->GetPicturesDB()->GetPicFromMd5(QStringLiteral("0123456789abcdef0123456789abcdef"), picture));
            EXPECT_GT(QFileInfo(folder + QLatin1String(file)).size(), 0);
            EXPECT_EQ(app.ExitInstance(0), 0);
        }
        CProductServerLogin::instance().Stop();
        GetLoginState().MemberLock.Release();
        DestroyAppCore();
    }
    test::RemoveFolder(folder);
}

// What `make run` does offscreen: the program starts, shows the login dialog, demoseller / demo1234
// logs in and the main window opens and runs its start-up checks; closing it ends the program.
TEST_F(LoginLiveTest, TheProgramStartsLogsTheDemoSellerInAndStops) {
    bool dialogShown = false;
    OnModal<CValidateUserDlg>([&](CValidateUserDlg& dialog) {
        dialogShown = dialog.isVisible();
        dialog.GetNameBox()->setEditText(QStringLiteral("demoseller"));
        dialog.GetPasswordEdit()->setText(QStringLiteral("demo1234"));
        dialog.GetOkButton()->click();
    });
    int exitCode = -1;
    {
        CQuillmateGUIApp app;
        ASSERT_TRUE(app.InitInstance()) << Balloons();
        EXPECT_TRUE(dialogShown);
        ASSERT_NE(app.GetMainWindow(), nullptr);
        EXPECT_TRUE(app.GetMainWindow()->isVisible());
        EXPECT_TRUE(app.GetMainWindow()->windowTitle().endsWith(QStringLiteral("demoseller")));
        ILoginedUser* user = GetUserCenter()->GetLoginedUser();
        ASSERT_NE(user, nullptr);
        EXPECT_NE(user->GetUserDB(), nullptr);  // the member's data are open
        // The question whether to ask the service for a member new on this computer, answered Yes.
        ASSERT_EQ(ui.messageBoxes.size(), 1);
        EXPECT_EQ(ui.messageBoxes.front().text, GetMainLanguage()->Messages.UserNickNotSaved);

        // Long enough for the start-up checks (half a second), the member's first reference-data update
        // (a forced one: it never updated; its dialog runs over the window) and the stand-in's
        // advertisement, which the strip then holds (it shows where the tool panel leaves room); nothing is
        // asked or shown.
        QElapsedTimer started;
        started.start();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, app.GetMainWindow(), [&] {
            if (started.elapsed() >= CMainFrame::kDataCheckDelayMs + 1500 && !QApplication::activeModalWidget() &&
                !app.GetMainWindow()->IsDataCheckTimerActive())
                app.GetMainWindow()->close();
        });
        closer.start(100);
        const int loopResult = QApplication::exec();
        closer.stop();
        // The update reached the marketplace.
        EXPECT_NE(LiveSandbox().Requests().dump().find("zanvel.itemcats.get"), std::string::npos);
        EXPECT_FALSE(app.GetMainWindow()->IsDataCheckTimerActive());
        EXPECT_FALSE(user->GetUserConfig().UpdateDataOp.LastTime.isEmpty());
        EXPECT_EQ(user->GetUserConfig().UpdateDataOp.desc, QStringLiteral("卖家上新季：新品发布享流量扶持"));
        EXPECT_TRUE(user->GetUserConfig().UpdateDataOp.picurl.endsWith(QStringLiteral("/go/rgn/zvq/ads-banner.png")));
        EXPECT_FALSE(app.GetMainWindow()->GetToolbarView()->GetStrip()->GetAdvertisement().PicturePath.isEmpty());
        EXPECT_EQ(ui.messageBoxes.size(), 1);
        exitCode = app.ExitInstance(loopResult);
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(GetAppCore(), nullptr);
    EXPECT_TRUE(QFile::exists(GetCommonIniPath()));
}

// The main window's close box during a download: the window system's request, which Qt drops for a window a
// modal window blocks, reaches the main window through the program's filter; the download asks as its own
// close box does, and agreed, the download stops, its window closes without a summary to read and the
// program ends. Declined, everything goes on: the download runs on and the program stays.
TEST_F(LoginLiveTest, TheMainWindowsCloseBoxDuringADownloadAsksAndEndsTheProgramWhenTold) {
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agreed" : "declined");
        LiveSandbox().Reset();
        ui.messageBoxes.clear();
        ui.messageBoxAnswers.clear();
        OnModal<CValidateUserDlg>([&](CValidateUserDlg& dialog) {
            dialog.GetNameBox()->setEditText(QStringLiteral("demoseller"));
            dialog.GetPasswordEdit()->setText(QStringLiteral("demo1234"));
            dialog.GetOkButton()->click();
        });
        CQuillmateGUIApp app;
        ASSERT_TRUE(app.InitInstance()) << Balloons();
        CMainFrame* window = app.GetMainWindow();
        ASSERT_NE(window, nullptr);
        // The close request as the X server hands it to the program: WM_PROTOCOLS / WM_DELETE_WINDOW for the
        // main window, here with atoms of the test's own numbering.
        constexpr uint32_t kProtocols = 301;
        constexpr uint32_t kDeleteWindow = 302;
        CBlockedCloseBox closeBox(window, kProtocols, kDeleteWindow, [window] { window->OnCloseBoxWhileBlocked(); });
        const auto pressCloseBox = [&] {
            xcb_client_message_event_t request{};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = uint32_t(window->windowHandle()->winId());
            request.type = kProtocols;
            request.data.data32[0] = kDeleteWindow;
            return closeBox.nativeEventFilter("xcb_generic_event_t", &request, nullptr);
        };

        QElapsedTimer started;
        started.start();
        CDownloadGoodsDlg* download = nullptr;
        bool downloadStarted = false;
        bool filtered = false;
        int asked = 0;
        bool ranOnAfterDecline = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, window, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (download == nullptr) {
                // Once the start-up checks are done, the seller opens the download.
                if (started.elapsed() >= CMainFrame::kDataCheckDelayMs + 1500 && modal == nullptr &&
                    !window->IsDataCheckTimerActive())
                    QTimer::singleShot(0, window, [window] { window->RunCommand(mainframe::kDownloadGoodsCmd); });
                if (auto* opened = qobject_cast<CDownloadGoodsDlg*>(modal))
                    download = opened;
                return;
            }
            if (!downloadStarted) {
                if (modal != download)
                    return;
                downloadStarted = true;
                QTimer::singleShot(0, download, [download] { download->OnOK(); });
                return;
            }
            if (asked == 0 && download->IsRunning() && download->Run().Processed > 0) {
                ui.messageBoxes.clear();
                ui.messageBoxAnswers.push_back(agree ? EMsgAnswer::Ok : EMsgAnswer::Cancel);
                filtered = pressCloseBox();
                asked = 1;
                return;
            }
            if (asked == 1 && !ui.messageBoxes.isEmpty()) {
                asked = 2;
                if (!agree) {
                    // Declined: the download runs on and the program stays; the seller then closes it again
                    // and agrees.
                    QTimer::singleShot(200, window, [&] {
                        ranOnAfterDecline = window->isVisible() && download->isVisible() &&
                                            !window->IsClosingWhenFree() && !download->Run().Cancel;
                        ui.messageBoxAnswers.push_back(EMsgAnswer::Ok);
                        pressCloseBox();
                    });
                }
            }
            if (started.elapsed() > 180000) {
                ADD_FAILURE() << "the program did not end";
                driver.stop();
                QApplication::closeAllWindows();
            }
        });
        driver.start(20);
        const int loopResult = QApplication::exec();
        driver.stop();

        EXPECT_TRUE(downloadStarted);
        EXPECT_TRUE(filtered) << "the filter took the request while the download blocked the window";
        EXPECT_FALSE(window->isVisible()) << "the program ended";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        bool askedToCancel = false;
        for (const SMessageBox& box : ui.messageBoxes)
            askedToCancel |= box.text == GetMainLanguage()->Strings.ConfirmCancellingDownloading;
        EXPECT_TRUE(askedToCancel) << "the download's own question";
        if (agree) {
            EXPECT_EQ(ui.messageBoxes.back().text, GetMainLanguage()->Strings.ConfirmCancellingDownloading)
                << "no summary is left to read after it";
        } else {
            EXPECT_TRUE(ranOnAfterDecline);
        }
        EXPECT_EQ(app.ExitInstance(loopResult), 0);
        CProductServerLogin::instance().Stop();
        GetLoginState().MemberLock.Release();
    }
}

}  // namespace
