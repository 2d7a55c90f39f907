#pragma once
// The product server's login in the background, started by every OK of the login dialog: a worker logs
// in with the member name and the login password hash, waits kStatusDelayMs and then has the main
// window show "登录成功" or "-" in its status bar. Its failure changes nothing but that text.
//
// The worker never touches a window: the status text is handed to the UI thread without waiting for it.
// One login runs at a time; a new Start, Stop and the destructor end the one before (its wait is cut
// short and it shows nothing). Start and Stop belong to the UI thread.

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CProductServerLogin {
public:
    static constexpr int kStatusDelayMs = 5000;

    // The login itself: 0 logged in. Tests give their own; the default calls the installed data service.
    using LoginFunction = std::function<int32_t(const QString& nick, const QString& passwordHash)>;

    CProductServerLogin();
    ~CProductServerLogin();
    CProductServerLogin(const CProductServerLogin&) = delete;
    CProductServerLogin& operator=(const CProductServerLogin&) = delete;

    void SetLoginFunction(LoginFunction login) { m_login = std::move(login); }
    void SetStatusDelay(int milliseconds) { m_delayMs = milliseconds; }

    void Start(const QString& nick, const QString& passwordHash);
    void Stop();

    // The process-wide one.
    static CProductServerLogin& instance();

private:
    void Run(QString nick, QString passwordHash);

    LoginFunction m_login;
    int m_delayMs = kStatusDelayMs;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
};
