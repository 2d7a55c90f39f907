#pragma once
// The second-verification window: shows the marketplace's verification page in an embedded browser and
// reports the outcome to the login dialog, which then finishes the login with the token
// (CNetworkController::SafeLogin).
//
// Two uses: a hidden instance runs the automatic certificate step (mode 1) with a limit of
// kTimeLimitMs, started by the login dialog with SetRequest and Start; when that step does not succeed,
// a visible modal instance (mode 2, DoModalResult) lets the member complete the page.
//
// The page reaches the window through a web channel: the window injects Qt's qwebchannel.js and a small
// script at document creation that defines window.quillmateBridge, a promise of the bridge object with
// JS_VerifyInfo(answer), JS_LoadFinished() and JS_Refresh(). A call is heard only while the page shown
// is on the verification address's scheme, host and port; anything else the browser lands on is ignored.
//
// When the page cannot be loaded, or the limit strikes, the window shows its own retry panel in place
// of the page (the mode becomes 2, so a retry runs without limit). Every change of state is reported
// through fileSendEvent. UI thread only.

#include "Network/TwiceVerifyRequest.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWebChannel;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;
class CTwiceVerifyBridge;

class CTwiceVerifyWnd : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimeLimitMs = 10000;

    explicit CTwiceVerifyWnd(QWidget* parent = nullptr);
    ~CTwiceVerifyWnd() override;

    // The member, the login password hash (only its digest is kept) and the mode; mode 0 takes network.ini
    // TwiceVerificationDefaultMode.
    void SetRequest(const QString& nick, const QString& passwordHash, int32_t mode);
    // Starts a verification: clears the outcome (the failure flag stays), reports TwiceVerifyStarted, arms
    // the limit in mode 1 and loads the page.
    void Start();
    // Starts and runs the window as a modal dialog; TwiceVerifyModalSuccess when the page reported success,
    // else TwiceVerifyModalFailure (also when the member closes the window).
    ETwiceVerifyModal DoModalResult();
    // The token of a successful verification; empty otherwise, also after an earlier success.
    QString GetToken() const;
    const SVerifyResult& Result() const { return m_result; }
    bool IsShowingRetry() const;

    // The browser page, for a caller that drives the page as the member would.
    QWebEnginePage* Page() const;
    // Replaces kTimeLimitMs for the next starts (tests).
    void SetTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }

signals:
    // A change of the verification's state: what changed, whether it succeeded, the failure flag and, with
    // success, the token.
    void fileSendEvent(ETwiceVerifyEvent code, bool success, int failureFlag, const QString& token);

private:
    friend class CTwiceVerifyBridge;
    // The bridge's calls, already checked against the verification address.
    void OnVerifyInfo(const QString& answer);
    void OnRefresh();
    bool IsHeard() const;

    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnTimeLimit();
    // Shows the retry panel, reports the code and continues in mode 2.
    void Fail(ETwiceVerifyEvent code);
    void NotifyOwner(ETwiceVerifyEvent code);

    SVerifyResult m_result;
    QString m_nick;
    QString m_passwordDigest;
    bool m_timedOut = false;
    bool m_modalRunning = false;
    int m_timeLimitMs = kTimeLimitMs;

    QStackedWidget* m_stack = nullptr;
    QWebEngineView* m_view = nullptr;
    QWidget* m_retryPanel = nullptr;
    QTimer* m_timer = nullptr;
    QWebChannel* m_channel = nullptr;
    CTwiceVerifyBridge* m_bridge = nullptr;
};
