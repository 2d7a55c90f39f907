#pragma once
// The UI thread's call window: the one way worker threads have work done on the UI thread.
//
// Any thread may hand the window a function; the UI thread runs it while it dispatches its events. A
// worker may wait until the function has run. The window is a hidden object that lives on the UI thread
// and receives the calls as queued Qt calls, which keep the order in which they were posted.

#include <cstdint>
#include <functional>

// The function a caller hands over with its one pointer-sized argument.
using MainThreadFunction = void (*)(void* argument);

// Wait times of CMainThreadCallWnd::Call, in milliseconds.
constexpr uint32_t kNoWait = 0;
constexpr uint32_t kInfiniteWait = 0xFFFFFFFFu;

class CMainThreadCallWnd {
public:
    static CMainThreadCallWnd& instance();

    // Makes the window. The calling thread becomes the UI thread: call it on the thread that runs the
    // event loop, before any worker starts. Does nothing when the window exists.
    void Create();

    // Destroys the window, on the UI thread, while the program ends. Calls still posted are not run,
    // and workers waiting for them are released with false; later calls return false.
    void Destroy();

    bool Exists() const;
    bool IsUIThread() const;

    // Has the UI thread run function(argument). True only when it ran within the wait time.
    //
    // - From a worker with a wait time other than kNoWait: waits at most that long (kInfiniteWait: no
    //   limit). A call that does not finish in time still runs once, later, so its argument must stay
    //   valid until then unless the wait is unlimited.
    // - With kNoWait, or from the UI thread itself: posts the call and returns false at once; the
    //   function runs when the UI thread next dispatches its events, never at once.
    // - Without a window, nothing runs and the result is false.
    // - Once the program quits (BeginQuit), a waiting call is not run and returns false, so that no
    //   worker blocks on a UI thread that no longer answers.
    //
    // An exception that leaves the function still releases the waiting caller (whose call then returns
    // true); the exception goes on to the application's handling of escaped exceptions on the UI thread.
    bool Call(MainThreadFunction function, void* argument, uint32_t waitMs);
    bool Call(std::function<void()> function, uint32_t waitMs);

    // The program is quitting: the UI thread may no longer dispatch events. Waiting calls that have not
    // started to run are released with false and will not run; later waiting calls return false at once.
    // Any thread may call it; it lasts for the rest of the process.
    void BeginQuit();
    bool IsQuitting() const;

private:
    CMainThreadCallWnd() = default;
};
