#include "Network/widgets/TwiceVerifyWnd.h"

#include "Network/widgets/TwiceVerifyBridge.h"

#include "common/NetworkCfg.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// The name the bridge object has on the channel.
constexpr char kBridgeName[] = "quillmate";

// The chromium code of a load that was stopped because another navigation replaced it: always one of the
// window's own navigations, never a failure of the page.
constexpr int kAbortedLoad = -3;

// Runs at document creation in every page of the window, before the page's own scripts: Qt's client of
// the web channel and the promise of the bridge object that the verification page waits for.
QString BridgeScript() {
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelScript.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelScript.readAll());
    source += QStringLiteral(
                  "\n(function () {\n"
                  "  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') "
                  "return;\n"
                  "  var transport = qt.webChannelTransport;\n"
                  "  window.quillmateBridge = new Promise(function (resolve) {\n"
                  "    new QWebChannel(transport, function (channel) { resolve(channel.objects.%1); });\n"
                  "  });\n"
                  "})();\n")
                  .arg(QLatin1String(kBridgeName));
    return source;
}

}  // namespace

CTwiceVerifyWnd::CTwiceVerifyWnd(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("二次验证"));
    resize(420, 300);

    // A profile of its own that keeps nothing on disk: the page's cookies end with the window.
    auto* profile = new QWebEngineProfile(this);
    m_view = new QWebEngineView();
    m_view->setPage(new QWebEnginePage(profile, m_view));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);

    m_channel = new QWebChannel(this);
    m_bridge = new CTwiceVerifyBridge(this);
    m_channel->registerObject(QLatin1String(kBridgeName), m_bridge);
    m_view->page()->setWebChannel(m_channel);

    QWebEngineScript script;
    script.setName(QStringLiteral("quillmate-bridge"));
    script.setSourceCode(BridgeScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    m_view->page()->scripts().insert(script);

    connect(m_view->page(), &QWebEnginePage::loadingChanged, this, &CTwiceVerifyWnd::OnLoadingChanged);

    // Shown in place of the page when it could not be loaded or the automatic step ran out of time.
    m_retryPanel = new QWidget();
    auto* retryLayout = new QVBoxLayout(m_retryPanel);
    auto* retryText = new QLabel(QStringLiteral("验证页面未能完成，请重试。"), m_retryPanel);
    retryText->setAlignment(Qt::AlignCenter);
    retryText->setWordWrap(true);
    auto* retryButton = new QPushButton(QStringLiteral("重新验证"), m_retryPanel);
    connect(retryButton, &QPushButton::clicked, this, &CTwiceVerifyWnd::OnRefresh);
    retryLayout->addStretch();
    retryLayout->addWidget(retryText);
    retryLayout->addWidget(retryButton, 0, Qt::AlignHCenter);
    retryLayout->addStretch();

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_retryPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CTwiceVerifyWnd::OnTimeLimit);

    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
}

CTwiceVerifyWnd::~CTwiceVerifyWnd() {
    // The page must go before its profile.
    delete m_view;
    m_view = nullptr;
}

void CTwiceVerifyWnd::SetRequest(const QString& nick, const QString& passwordHash, int32_t mode) {
    if (mode == 0)
        mode = GetNetworkCfg()->LoginServer.TwiceVerificationDefaultMode;
    m_result.mode = mode;
    m_nick = nick;
    m_passwordDigest = TwiceVerifyPasswordDigest(passwordHash);
}

void CTwiceVerifyWnd::Start() {
    m_timedOut = false;
    m_result.success = false;
    m_result.token.clear();
    m_stack->setCurrentWidget(m_view);
    NotifyOwner(TwiceVerifyStarted);
    if (m_result.mode == 1)
        m_timer->start(m_timeLimitMs);
    m_view->load(
        QUrl(BuildTwiceVerifyUrl(m_nick, m_result.mode, m_passwordDigest, QDateTime::currentSecsSinceEpoch())));
}

ETwiceVerifyModal CTwiceVerifyWnd::DoModalResult() {
    m_modalRunning = true;
    Start();
    exec();
    m_modalRunning = false;
    return m_result.success ? TwiceVerifyModalSuccess : TwiceVerifyModalFailure;
}

QString CTwiceVerifyWnd::GetToken() const { return m_result.success ? m_result.token : QString(); }

bool CTwiceVerifyWnd::IsShowingRetry() const { return m_stack->currentWidget() == m_retryPanel; }

QWebEnginePage* CTwiceVerifyWnd::Page() const { return m_view->page(); }

bool CTwiceVerifyWnd::IsHeard() const {
    return !IsShowingRetry() &&
           IsTwiceVerifyPage(m_view->page()->url(), GetNetworkCfg()->LoginServer.TwiceVerificationUrl);
}

void CTwiceVerifyWnd::OnVerifyInfo(const QString& answer) {
    ParseVerifyResult(answer, m_result);
    m_timer->stop();
    NotifyOwner(TwiceVerifyAnswered);
}

void CTwiceVerifyWnd::OnRefresh() { Start(); }

void CTwiceVerifyWnd::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    // After the limit struck the page is gone already; a stopped load is the window's own doing; and
    // while the retry panel shows there is nothing more to fail, so the panel never reloads itself.
    if (m_timedOut || IsShowingRetry() || info.errorCode() == kAbortedLoad || info.url().scheme() == u"about")
        return;
    Fail(TwiceVerifyNavigationError);
}

void CTwiceVerifyWnd::OnTimeLimit() {
    m_timedOut = true;
    Fail(TwiceVerifyTimedOut);
}

void CTwiceVerifyWnd::Fail(ETwiceVerifyEvent code) {
    m_timer->stop();
    m_stack->setCurrentWidget(m_retryPanel);
    // Leaves the page, so that it cannot answer after the failure was reported.
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    NotifyOwner(code);
    m_result.mode = 2;
}

void CTwiceVerifyWnd::NotifyOwner(ETwiceVerifyEvent code) {
    emit fileSendEvent(code, m_result.success, m_result.failureFlag, GetToken());
    if (m_result.success && m_modalRunning)
        done(TwiceVerifyModalSuccess);
}
