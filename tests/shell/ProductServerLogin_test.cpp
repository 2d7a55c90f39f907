/*
 * Drives CProductServerLogin with a scripted login function and checks which texts reach the main
 * window's status sink, and on which thread. Each run installs a recording sink, sets the login
 * function, calls Start, and then processes Qt events so that a text meant for the UI thread can
 * be delivered. The sink holds a reference to a record on the test's stack, so a run ends with
 * Stop and an empty sink before that record goes away.
 */
#include "shell/ProductServerLogin.h"

#include "Network/MainWindowStatus.h"
#include "common/MainThreadCall.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

struct SStatusRecord {
    QStringList texts;
    bool offUiThread = false;
};

// Records the main window's status texts and whether any arrived off the UI thread.
void InstallRecordingStatusSink(SStatusRecord& record) {
    InstallMainWindowStatusSink([&record](const QString& text) {
        // The flag is only ever set, so a single text from another thread stays visible even if
        // later ones arrive on the UI thread.
        if (!CMainThreadCallWnd::instance().IsUIThread())
            record.offUiThread = true;
        record.texts.append(text);
    });
}

// Asks `done` once more after the loop, so a condition met by the last batch of events still
// counts even when the time is up. A condition that never holds turns this into a plain timed
// pump.
bool PumpUntil(const std::function<bool()>& done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(ProductServerLogin, TheOutcomeReachesTheMainWindowOnTheUiThreadAfterTheDelay) {
    CMainThreadCallWnd::instance().Create();
    struct SCase {
        int32_t result;
        bool throws;
        QString expected;
    };
    const SCase cases[] = {
        {0, false, QStringLiteral("登录成功")},
        {1, false, QStringLiteral("-")},
        {0, true, QStringLiteral("-")},  // a failing login only shows as "-"
    };
    for (const SCase& c : cases) {
        SStatusRecord record;
        InstallRecordingStatusSink(record);
        CProductServerLogin login;
        std::atomic<bool> called{false};
        QString seenHash;
        login.SetLoginFunction([&](const QString&, const QString& hash) -> int32_t {
            called = true;
            seenHash = hash;
            if (c.throws)
                throw std::runtime_error("connection refused");
            return c.result;
        });
        login.SetStatusDelay(50);
        login.Start(QStringLiteral("demoseller"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        EXPECT_TRUE(PumpUntil([&] { return !record.texts.isEmpty(); }, 5000));
        EXPECT_TRUE(called);
        EXPECT_EQ(seenHash, QStringLiteral("0123456789abcdef0123456789abcdef"));
        // Comparing the whole list also rules out a second text having arrived by now.
        EXPECT_EQ(record.texts, QStringList{c.expected});
        EXPECT_FALSE(record.offUiThread);
        login.Stop();
        InstallMainWindowStatusSink({});
    }
}

TEST(ProductServerLogin, StoppingCutsTheWaitShortAndShowsNothing) {
    CMainThreadCallWnd::instance().Create();
    SStatusRecord record;
    InstallRecordingStatusSink(record);
    CProductServerLogin login;
    login.SetLoginFunction([](const QString&, const QString&) -> int32_t { return 0; });
    // Started before Start, so the 2 s cover the login, the sleep and Stop together. A Stop that
    // sat out the 5 s delay would overrun them.
    const QDeadlineTimer deadline(2000);
    login.Start(QStringLiteral("demoseller"), QStringLiteral("hash"));  // the usual 5 s delay
    QThread::msleep(50);
    login.Stop();
    EXPECT_FALSE(deadline.hasExpired());
    // Pumps for the full 100 ms, so a text already queued for the UI thread would be delivered
    // before the list is checked for being empty.
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(record.texts.isEmpty());
    InstallMainWindowStatusSink({});
}

}  // namespace
