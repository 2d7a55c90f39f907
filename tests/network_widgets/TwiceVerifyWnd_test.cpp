// The second-verification window against the stand-in marketplace's verification page, offscreen in a
// real embedded browser: the member's visible step, the hidden automatic step, failures, and which pages
// the window hears.

#include "Network/widgets/TwiceVerifyWnd.h"
#include "Network/NetworkController.h"
#include "Network/ZopAppConfig.h"

#include "common/NetworkCfg.h"
#include "common/PasswordHash.h"
#include "support/SandboxProcess.h"
#include "support/widgets/WebEngineAsanOptions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The suite's application credentials, given to the stand-in and to the client.
const QString kVerifyAppKey = QStringLiteral("VERIFY_WINDOW_APP1");
const QString kVerifyAppSecret = QStringLiteral("{0A1b2C3d4E5f60718293A4b5C6d7E8f9}");

// The static local is built on the first call and shared by every caller, so the environment that
// starts the process and the fixture that resets it work on one object.
test::SandboxProcess& VerifySandbox() {
    static test::SandboxProcess sandbox;
    return sandbox;
}

// Starts the sandbox process once for the whole run. The fixture only checks that it is running
// and resets it before each test.
class VerifySandboxEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(VerifySandbox().Start(
            QString(), {QStringLiteral("--app-key"), kVerifyAppKey, QStringLiteral("--app-secret"), kVerifyAppSecret}))
            << VerifySandbox().Error().toStdString();
    }
    void TearDown() override { VerifySandbox().Stop(); }
};

// The initializer runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const g_sandbox =
    testing::AddGlobalTestEnvironment(new VerifySandboxEnvironment);

struct SVerifyEvent {
    ETwiceVerifyEvent code = TwiceVerifyAnswered;
    bool success = false;
    // The tests expect 1 after a wrong code in the visible step, and 0 after the automatic step
    // whether it passes or fails.
    int failureFlag = 0;
    QString token;
};

// The page, its signals and the timers need a running event loop on this thread, so the wait pumps
// events where a plain sleep would stall them.
bool WaitForVerifyState(const std::function<bool()>& done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met in the last round counts even though the
    // deadline has passed.
    return done();
}

// The condition never holds, so this runs for the full time. It gives unwanted events the chance
// to arrive before a test asserts that they did not.
void PumpVerifyEvents(int milliseconds) {
    WaitForVerifyState([] { return false; }, milliseconds);
}

// Runs script in the page and waits for its result.
QVariant RunPageScript(QWebEnginePage* page, const QString& script) {
    bool finished = false;
    QVariant value;
    page->runJavaScript(script, [&](const QVariant& result) {
        value = result;
        finished = true;
    });
    // runJavaScript delivers its result through the callback, which needs the event loop. Without
    // an answer in five seconds the value stays invalid, which callers read as false or as an
    // empty string.
    WaitForVerifyState([&] { return finished; }, 5000);
    return value;
}

// GoogleTest builds a new fixture object for each test, so m_events starts empty every time.
class TwiceVerifyWndTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(VerifySandbox().IsRunning()) << VerifySandbox().Error().toStdString();
        VerifySandbox().Reset();
        // The file has to be written before the holder loads it, or the settings would come from
        // whatever was there before.
        ASSERT_TRUE(VerifySandbox().WriteNetworkIni(GetNetworkIniPath()));
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        holder.LoadFromFile(GetNetworkIniPath());
        // The setting is changed on a copy that is then handed to the holder. This must follow the
        // load, which would otherwise replace it.
        auto* cfg = new CNetworkCfg(*holder.Get());
        cfg->CommunicateMode.NetworkType = QStringLiteral("2");
        holder.Reset(cfg);
        // These must equal the key and secret given to the sandbox on its command line, since both
        // sides are set up separately.
        auto* app = new CZopAppConfig();
        app->ZopApp.AppKey = kVerifyAppKey;
        app->ZopApp.AppSecret = kVerifyAppSecret;
        CAutoLoadConfigIni<CZopAppConfig>::instance().Reset(app);
    }

    // Copies the current settings so that only the address differs. The tests call it before they
    // create the window, and the next SetUp loads the file again.
    static void UseVerificationUrl(const QString& url) {
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        auto* cfg = new CNetworkCfg(*holder.Get());
        cfg->LoginServer.TwiceVerificationUrl = url;
        holder.Reset(cfg);
    }

    // Call it before Start, or the TwiceVerifyStarted event is missed, and once per window, or
    // each event is recorded twice. With the window as context, the connection ends when the
    // window is destroyed.
    void Record(CTwiceVerifyWnd& wnd) {
        QObject::connect(&wnd, &CTwiceVerifyWnd::fileSendEvent, &wnd,
                         [this](ETwiceVerifyEvent code, bool success, int failureFlag, const QString& token) {
                             m_events.push_back({code, success, failureFlag, token});
                         });
    }
    // Searches all recorded events, so an older one with the same code satisfies it at once. Clear
    // m_events before waiting for a second answer.
    bool WaitForCode(ETwiceVerifyEvent code, int milliseconds = 20000) {
        return WaitForVerifyState(
            [&] {
                for (const SVerifyEvent& e : m_events)
                    if (e.code == code)
                        return true;
                return false;
            },
            milliseconds);
    }

    // Waits until the page shows the form for the code.
    static bool WaitForForm(QWebEnginePage* page) {
        // Only an inline display of exactly 'block' counts as shown. A page still loading has no
        // such element and gives false, so polling simply goes on.
        const QString shown = QStringLiteral(
            "(function () { var form = document.getElementById('form');"
            "  return !!form && form.style.display === 'block'; })()");
        // The deadline is checked only between probes, and one probe may itself wait five seconds,
        // so the whole wait can last nearly 20 seconds.
        return WaitForVerifyState([&] { return RunPageScript(page, shown).toBool(); }, 15000);
    }

    // Types the code into the form and sends it, as the member would, once the form shows.
    static bool FillInCode(QWebEnginePage* page, const QString& code) {
        if (!WaitForForm(page))
            return false;
        // The code is pasted into a quoted script string unescaped, so it must hold no quote or
        // backslash. requestSubmit runs the form's submit handlers, which submit() would skip.
        // True means the form was sent, not that the code was accepted.
        const QString script = QStringLiteral(
                                   "(function () {"
                                   "  document.getElementById('code').value = '%1';"
                                   "  document.getElementById('form').requestSubmit();"
                                   "  return true;"
                                   "})()")
                                   .arg(code);
        return RunPageScript(page, script).toBool();
    }

    std::vector<SVerifyEvent> m_events;
};

TEST_F(TwiceVerifyWndTest, TheMemberCompletesTheVisibleStepAndTheTokenFinishesTheLogin) {
    const QString nick = QStringLiteral("protectedseller");
    CNetworkController controller;
    // For this member the password step ends in 13, and the same controller reaches 0 only through
    // SafeLogin with the window's token.
    ASSERT_EQ(controller.ValidateUser(nick, QStringLiteral("safe1234"), QString(), false, nullptr), 13);

    CTwiceVerifyWnd wnd;
    Record(wnd);
    wnd.SetRequest(nick, MakeLoginPasswordHash(QStringLiteral("safe1234")), 2);
    bool filled = false;
    // DoModalResult blocks, so the typing is queued first and runs inside the window's own event
    // loop.
    QTimer::singleShot(0, &wnd, [&] { filled = FillInCode(wnd.Page(), QStringLiteral("246810")); });
    QTimer::singleShot(30000, &wnd, [&] { wnd.reject(); });  // the bound of the test
    EXPECT_EQ(wnd.DoModalResult(), TwiceVerifyModalSuccess);
    EXPECT_TRUE(filled);

    // Other events may lie between the start and the answer, so only the first and the last are
    // checked.
    ASSERT_GE(m_events.size(), 2u);
    EXPECT_EQ(m_events.front().code, TwiceVerifyStarted);
    const SVerifyEvent& answered = m_events.back();
    EXPECT_EQ(answered.code, TwiceVerifyAnswered);
    EXPECT_TRUE(answered.success);
    EXPECT_FALSE(answered.token.isEmpty());
    EXPECT_EQ(wnd.GetToken(), answered.token);

    EXPECT_EQ(controller.SafeLogin(nick, answered.token, nullptr), 0);
    EXPECT_EQ(controller.GetLoginNick(), nick);
}

TEST_F(TwiceVerifyWndTest, AWrongCodeFailsTheVisibleStepAndClosingGivesFailure) {
    CTwiceVerifyWnd wnd;
    Record(wnd);
    wnd.SetRequest(QStringLiteral("protectedseller"), MakeLoginPasswordHash(QStringLiteral("safe1234")), 2);
    QTimer::singleShot(0, &wnd, [&] {
        FillInCode(wnd.Page(), QStringLiteral("111111"));
        // The answer has to be recorded before the window closes, because the checks below read it
        // from the last event.
        WaitForCode(TwiceVerifyAnswered, 10000);
        wnd.reject();  // the member closes the window
    });
    EXPECT_EQ(wnd.DoModalResult(), TwiceVerifyModalFailure);
    ASSERT_FALSE(m_events.empty());
    EXPECT_EQ(m_events.back().code, TwiceVerifyAnswered);
    EXPECT_FALSE(m_events.back().success);
    EXPECT_EQ(m_events.back().failureFlag, 1) << "the member's own attempt failed";
    EXPECT_TRUE(wnd.GetToken().isEmpty());
}

TEST_F(TwiceVerifyWndTest, TheHiddenAutomaticStepPassesWithACertificate) {
    const QString nick = QStringLiteral("certseller");
    CNetworkController controller;
    ASSERT_EQ(controller.ValidateUser(nick, QStringLiteral("cert1234"), QString(), false, nullptr), 13);

    CTwiceVerifyWnd wnd;  // never shown
    Record(wnd);
    wnd.SetRequest(nick, MakeLoginPasswordHash(QStringLiteral("cert1234")), 0);  // the default mode: 1
    EXPECT_EQ(wnd.Result().mode, 1);
    // Start runs the step without showing the window, so the test itself must pump events, which
    // WaitForCode does.
    wnd.Start();
    ASSERT_TRUE(WaitForCode(TwiceVerifyAnswered));
    EXPECT_FALSE(wnd.isVisible());
    const SVerifyEvent& answered = m_events.back();
    EXPECT_TRUE(answered.success);
    EXPECT_EQ(answered.failureFlag, 0);
    ASSERT_FALSE(answered.token.isEmpty());
    EXPECT_EQ(controller.SafeLogin(nick, answered.token, nullptr), 0);

    // A member without a certificate fails the automatic step, and the earlier token is gone.
    m_events.clear();
    // The same window takes a second request. With the list cleared above, the wait cannot be met
    // by the first member's answer.
    wnd.SetRequest(QStringLiteral("protectedseller"), MakeLoginPasswordHash(QStringLiteral("safe1234")), 1);
    wnd.Start();
    ASSERT_TRUE(WaitForCode(TwiceVerifyAnswered));
    EXPECT_FALSE(m_events.back().success);
    EXPECT_EQ(m_events.back().failureFlag, 0) << "the automatic step's failure is no failure of the member";
    EXPECT_TRUE(wnd.GetToken().isEmpty());
    // The limit was disarmed by the answer.
    PumpVerifyEvents(300);
    EXPECT_FALSE(wnd.IsShowingRetry());
}

TEST_F(TwiceVerifyWndTest, ThePageThatNeverAnswersRunsOutOfTimeOnce) {
    // A server that accepts and never answers.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, which then goes into the address.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    UseVerificationUrl(QStringLiteral("http://127.0.0.1:%1/member/safe/client_validate.htm").arg(silent.serverPort()));

    CTwiceVerifyWnd wnd;
    Record(wnd);
    wnd.SetTimeLimit(500);
    wnd.SetRequest(QStringLiteral("certseller"), MakeLoginPasswordHash(QStringLiteral("cert1234")), 1);
    wnd.Start();
    ASSERT_TRUE(WaitForCode(TwiceVerifyTimedOut, 10000));
    EXPECT_TRUE(wnd.IsShowingRetry());
    // The request asked for mode 1, and running out of time changed it to 2.
    EXPECT_EQ(wnd.Result().mode, 2) << "a retry runs without the limit";
    silent.close();
    PumpVerifyEvents(1000);
    int failures = 0;
    // Each comparison adds 0 or 1. A time-out alone gives 1, and a late navigation error from the
    // same run would make it 2.
    for (const SVerifyEvent& e : m_events)
        failures += e.code == TwiceVerifyTimedOut || e.code == TwiceVerifyNavigationError;
    EXPECT_EQ(failures, 1) << "one failure per run";
}

TEST_F(TwiceVerifyWndTest, APageThatCannotBeLoadedShowsTheRetryPanel) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read before closing, because a server that no longer listens reports port 0. Once closed,
    // the port refuses connections, so the load fails quickly.
    const quint16 port = closed.serverPort();
    closed.close();
    UseVerificationUrl(QStringLiteral("http://127.0.0.1:%1/member/safe/client_validate.htm").arg(port));

    CTwiceVerifyWnd wnd;
    Record(wnd);
    wnd.SetRequest(QStringLiteral("protectedseller"), MakeLoginPasswordHash(QStringLiteral("safe1234")), 2);
    wnd.Start();
    ASSERT_TRUE(WaitForCode(TwiceVerifyNavigationError, 15000));
    EXPECT_TRUE(wnd.IsShowingRetry());
    EXPECT_EQ(wnd.Result().mode, 2);
    PumpVerifyEvents(500);
    EXPECT_EQ(m_events.back().code, TwiceVerifyNavigationError) << "the retry panel does not fail again";
}

// The same two calls are made from a foreign page and then from the verification page. The second
// half shows that the calls do work, so the silence in the first half means something.
TEST_F(TwiceVerifyWndTest, OnlyTheVerificationPageIsHeard) {
    CTwiceVerifyWnd wnd;
    Record(wnd);
    wnd.SetRequest(QStringLiteral("protectedseller"), MakeLoginPasswordHash(QStringLiteral("safe1234")), 2);
    // What a page can try through the bridge: a made-up success, and a restart.
    const auto call = [&wnd](const char* what) {
        // The bridge is a promise, so 'sent' only says that the call was queued. A missing bridge
        // returns other text and fails the assertion, where it could otherwise pass for a page
        // being ignored.
        const QString script = QStringLiteral(
                                   "(function () {"
                                   "  if (!window.quillmateBridge) return 'no bridge';"
                                   "  window.quillmateBridge.then(function (b) { %1; });"
                                   "  return 'sent';"
                                   "})()")
                                   .arg(QLatin1String(what));
        return RunPageScript(wnd.Page(), script).toString();
    };
    const char* forge = R"(b.JS_VerifyInfo('{"success":true,"token":"forged"}'))";
    const char* restart = "b.JS_Refresh()";
    const auto count = [this](ETwiceVerifyEvent code) {
        int n = 0;
        for (const SVerifyEvent& e : m_events)
            n += e.code == code;
        return n;
    };

    // A page elsewhere gets the bridge like any page, but the window does not listen to it.
    wnd.Start();
    // Replaces the page that Start began to load. The content comes from the string, and the
    // second argument only gives it a foreign address.
    wnd.Page()->setHtml(QStringLiteral("<html><body>elsewhere</body></html>"),
                        QUrl(QStringLiteral("http://attacker.test/")));
    // setHtml works asynchronously, so the test waits for the new text. Otherwise the calls could
    // run in the earlier page.
    ASSERT_TRUE(WaitForVerifyState(
        [&] {
            return RunPageScript(wnd.Page(), QStringLiteral("document.body ? document.body.textContent : ''")) ==
                   QStringLiteral("elsewhere");
        },
        10000));
    ASSERT_EQ(call(forge), QStringLiteral("sent"));
    ASSERT_EQ(call(restart), QStringLiteral("sent"));
    // The calls reach the window asynchronously, so it gets time to react before the counts are
    // read.
    PumpVerifyEvents(1500);
    EXPECT_EQ(count(TwiceVerifyAnswered), 0) << "heard a page elsewhere";
    // The one start is the test's own call to Start. A restart through the bridge would make it 2.
    EXPECT_EQ(count(TwiceVerifyStarted), 1) << "restarted by a page elsewhere";
    EXPECT_TRUE(wnd.GetToken().isEmpty());

    // The same calls from the verification page are heard.
    m_events.clear();
    wnd.Start();
    ASSERT_TRUE(WaitForForm(wnd.Page()));
    ASSERT_EQ(call(forge), QStringLiteral("sent"));
    ASSERT_TRUE(WaitForCode(TwiceVerifyAnswered, 10000));
    EXPECT_TRUE(m_events.back().success);
    ASSERT_EQ(call(restart), QStringLiteral("sent"));
    // The list was cleared before the second Start, so that start counts 1 and the restart from
    // the page brings it to 2.
    EXPECT_TRUE(WaitForVerifyState([&] { return count(TwiceVerifyStarted) == 2; }, 10000));
}

}  // namespace
