/*
 * Runs the product server's login on a worker thread and passes its outcome to the UI thread as
 * status text. The stop flag, guarded by the mutex, and the condition variable let the UI thread
 * cut the worker's delay short.
 */
#include "shell/ProductServerLogin.h"

#include "Network/MainWindowStatus.h"
#include "app/core/WebKissSession.h"
#include "common/MainThreadCall.h"

#include <chrono>
#include <exception>

namespace {

// Without a session the result is 1, which is shown like a failed login.
int32_t LoginThroughDataService(const QString& nick, const QString& passwordHash) {
    IWebKissSession* webKiss = GetWebKissSession();
    return webKiss ? webKiss->LoginProductServer(nick, passwordHash) : 1;
}

}  // namespace

CProductServerLogin::CProductServerLogin() : m_login(LoginThroughDataService) {}

CProductServerLogin::~CProductServerLogin() { Stop(); }

CProductServerLogin& CProductServerLogin::instance() {
    static CProductServerLogin login;
    return login;
}

void CProductServerLogin::Start(const QString& nick, const QString& passwordHash) {
    // The old worker must be joined first: assigning to a thread that is still joinable ends the
    // process.
    Stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = false;
    }
    m_thread = std::thread(&CProductServerLogin::Run, this, nick, passwordHash);
}

void CProductServerLogin::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Waits out a login call that is still running; only the delay after it can be interrupted.
    if (m_thread.joinable())
        m_thread.join();
}

void CProductServerLogin::Run(QString nick, QString passwordHash) {
    int32_t result = 1;
    try {
        result = m_login(nick, passwordHash);
    } catch (...) {
        // A failed product-server login only shows as "-"; the member works on over HTTP.
        result = 1;
    }
    passwordHash.fill(QChar(0));
    std::unique_lock<std::mutex> guard(m_lock);
    // True means stopped, at once if the flag was set during the login; false means the delay has
    // passed.
    if (m_wake.wait_for(guard, std::chrono::milliseconds(m_delayMs), [this] { return m_stop; }))
        return;
    guard.unlock();
    const QString text = result == 0 ? QStringLiteral("登录成功") : QStringLiteral("-");
    // Handed over without waiting: the UI thread may be the one stopping this worker.
    CMainThreadCallWnd::instance().Call([text] { SendMainWindowStatusText(text); }, kNoWait);
}
