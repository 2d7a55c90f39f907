#include "common/MainThreadCall.h"

#include "common/PumpStep.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A posted call runs at most once: a waiter that gives up because the program quits cancels a call
// that has not started, so that a function whose argument lived on the waiter's stack never runs late.
enum class ECallState { Pending, Running, Done, Cancelled };

struct SMainThreadCall {
    explicit SMainThreadCall(std::function<void()> f) : function(std::move(f)) {}
    std::function<void()> function;
    ECallState state = ECallState::Pending;  // guarded by SCallWindow::stateLock
};

struct SCallWindow {
    // Guards the window pointer and the UI thread id. Held while posting, so that Destroy cannot
    // delete the window under a worker's post.
    mutable std::mutex windowLock;
    std::unique_ptr<QObject> window;
    std::thread::id uiThread;

    // Guards the states of the calls and the quitting flag; one condition for every waiter.
    std::mutex stateLock;
    std::condition_variable stateChanged;
    bool quitting = false;
};

SCallWindow& Shared() {
    static SCallWindow shared;
    return shared;
}

void SetState(SMainThreadCall& call, ECallState state) {
    SCallWindow& shared = Shared();
    {
        std::lock_guard<std::mutex> guard(shared.stateLock);
        call.state = state;
    }
    shared.stateChanged.notify_all();
}

// Runs on the UI thread. The waiter is released as soon as the function ends, also when an exception
// leaves it; the exception then goes to the application's handling, as any escaped exception does.
void RunMainThreadCall(const std::shared_ptr<SMainThreadCall>& call) {
    {
        std::lock_guard<std::mutex> guard(Shared().stateLock);
        if (call->state != ECallState::Pending)
            return;
        call->state = ECallState::Running;
    }
    CPumpStep::Run([&call] {
        struct SReleaseWaiter {
            SMainThreadCall& call;
            ~SReleaseWaiter() {
                call.function = nullptr;  // what the function captured is freed here, on the UI thread
                SetState(call, ECallState::Done);
            }
        } release{*call};
        call->function();
        return true;
    });
}

// The queued call as Qt holds it. When Qt discards it unrun (the window or the application went away),
// its destructor cancels the call so that a waiter does not wait for it for ever.
class CPostedCall {
public:
    explicit CPostedCall(std::shared_ptr<SMainThreadCall> call) : m_call(std::move(call)) {}
    CPostedCall(CPostedCall&& other) noexcept = default;
    CPostedCall(const CPostedCall&) = delete;
    CPostedCall& operator=(const CPostedCall&) = delete;
    CPostedCall& operator=(CPostedCall&&) = delete;

    ~CPostedCall() {
        if (!m_call)
            return;
        SCallWindow& shared = Shared();
        {
            std::lock_guard<std::mutex> guard(shared.stateLock);
            if (m_call->state == ECallState::Pending)
                m_call->state = ECallState::Cancelled;
        }
        shared.stateChanged.notify_all();
    }

    void operator()() {
        std::shared_ptr<SMainThreadCall> call = std::move(m_call);
        RunMainThreadCall(call);
    }

private:
    std::shared_ptr<SMainThreadCall> m_call;
};

// Posts the call to the window; false when there is no window.
bool Post(const std::shared_ptr<SMainThreadCall>& call) {
    SCallWindow& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.windowLock);
    if (!shared.window)
        return false;
    QMetaObject::invokeMethod(shared.window.get(), CPostedCall(call), Qt::QueuedConnection);
    return true;
}

// Waits until the call has run, the time is up or the program quits. True only when it ran.
bool WaitForCall(const std::shared_ptr<SMainThreadCall>& call, uint32_t waitMs) {
    SCallWindow& shared = Shared();
    std::unique_lock<std::mutex> lock(shared.stateLock);
    const auto settled = [&] {
        return call->state == ECallState::Done || call->state == ECallState::Cancelled ||
               (shared.quitting && call->state == ECallState::Pending);
    };
    if (waitMs == kInfiniteWait)
        shared.stateChanged.wait(lock, settled);
    else
        shared.stateChanged.wait_for(lock, std::chrono::milliseconds(waitMs), settled);
    if (shared.quitting && call->state == ECallState::Pending)
        call->state = ECallState::Cancelled;
    return call->state == ECallState::Done;
}

}  // namespace

CMainThreadCallWnd& CMainThreadCallWnd::instance() {
    static CMainThreadCallWnd wnd;
    return wnd;
}

void CMainThreadCallWnd::Create() {
    SCallWindow& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.windowLock);
    if (shared.window)
        return;
    shared.uiThread = std::this_thread::get_id();
    shared.window = std::make_unique<QObject>();
    shared.window->setObjectName(QStringLiteral("MainThreadCallWnd{AAA942E7-ABBC-4a6f-8344-05C7D49A5BA6}"));
}

void CMainThreadCallWnd::Destroy() {
    std::unique_ptr<QObject> window;
    {
        SCallWindow& shared = Shared();
        std::lock_guard<std::mutex> guard(shared.windowLock);
        window = std::move(shared.window);
    }
    // Deleting the window discards its posted calls, whose cancellation takes the state lock: done
    // outside the window lock.
    window.reset();
}

bool CMainThreadCallWnd::Exists() const {
    SCallWindow& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.windowLock);
    return shared.window != nullptr;
}

bool CMainThreadCallWnd::IsUIThread() const {
    SCallWindow& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.windowLock);
    return shared.window && shared.uiThread == std::this_thread::get_id();
}

bool CMainThreadCallWnd::Call(MainThreadFunction function, void* argument, uint32_t waitMs) {
    return Call(std::function<void()>([function, argument] {
                    if (function)
                        function(argument);
                }),
                waitMs);
}

bool CMainThreadCallWnd::Call(std::function<void()> function, uint32_t waitMs) {
    auto call = std::make_shared<SMainThreadCall>(std::move(function));
    if (waitMs == kNoWait || IsUIThread()) {
        Post(call);
        return false;
    }
    if (IsQuitting())
        return false;
    if (!Post(call))
        return false;
    return WaitForCall(call, waitMs);
}

void CMainThreadCallWnd::BeginQuit() {
    SCallWindow& shared = Shared();
    {
        std::lock_guard<std::mutex> guard(shared.stateLock);
        shared.quitting = true;
    }
    shared.stateChanged.notify_all();
}

bool CMainThreadCallWnd::IsQuitting() const {
    SCallWindow& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.stateLock);
    return shared.quitting;
}
