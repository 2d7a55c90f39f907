#include "common/WorkerThread.h"

#include "common/CatalogueError.h"
#include "common/MainThreadCall.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A RunWorkerThread wait in progress on the UI thread. A standard library exception handed over while
// it runs is kept here and leaves RunWorkerThread once its worker has ended.
struct SPumpingWait {
    std::exception_ptr libraryException;
};

// The waits in progress, innermost last. Touched on the UI thread only.
std::vector<SPumpingWait*>& ActiveWaits() {
    static std::vector<SPumpingWait*> waits;
    return waits;
}

class CActiveWait {
public:
    explicit CActiveWait(SPumpingWait& wait) { ActiveWaits().push_back(&wait); }
    ~CActiveWait() { ActiveWaits().pop_back(); }
    CActiveWait(const CActiveWait&) = delete;
    CActiveWait& operator=(const CActiveWait&) = delete;
};

// Runs on the UI thread: the heap copy is freed with the call, and the copy thrown here is reported by
// the application's pumping step around the call window's calls. It is not logged again.
void ThrowXExceptionCopy(const std::shared_ptr<const CXException>& copy) {
    CXException local(*copy);
    throw local;
}

// Runs on the UI thread. Inside a RunWorkerThread wait the exception leaves that wait towards the code
// that started the worker; elsewhere it goes to the pumping step's library exception report.
void ThrowClassLibraryException(const std::exception_ptr& exception) {
    if (!ActiveWaits().empty()) {
        SPumpingWait* innermost = ActiveWaits().back();
        if (!innermost->libraryException)
            innermost->libraryException = exception;
        return;
    }
    std::rethrow_exception(exception);
}

struct SWorkerStart {
    WorkerFunction function = nullptr;
    void* data = nullptr;
    // An exception the worker could not hand over; RunWorkerThread throws it after the worker ended.
    std::exception_ptr undelivered;
};

void HandOver(SWorkerStart& start, const CXException& exception) {
    if (!RethrowXExceptionOnMainThread(exception, kInfiniteWait))
        start.undelivered = std::make_exception_ptr(exception);
}

constexpr uint32_t kEndedByException = 0xFFFFFFFFu;

uint32_t WorkerThreadEntry(SWorkerStart& start) {
    try {
        return start.function(start.data);
    } catch (const CXException& e) {
        HandOver(start, e);
    } catch (const std::exception&) {
        if (!RethrowOnMainThread(std::current_exception(), kInfiniteWait))
            start.undelivered = std::current_exception();
    } catch (...) {
        // The report shows the position of this handler, as the member has always seen it.
        try {
            RaiseCatalogueError(QStringLiteral("..\\common\\Utils"), 314, QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD"),
                                QString(), &CErrorMsgs::Thread, &CErrorMsgs::SThread::UnknownExceptionInThread, {});
        } catch (const CXException& e) {
            HandOver(start, e);
        }
    }
    return kEndedByException;
}

}  // namespace

void RunWorkerThread(WorkerFunction function, void* data) {
    SWorkerStart start;
    start.function = function;
    start.data = data;

    SPumpingWait wait;
    CActiveWait active(wait);
    QEventLoop loop;
    std::atomic<bool> finished{false};
    {
        // Joined when this block ends, also when an exception leaves the wait.
        std::jthread worker([&] {
            WorkerThreadEntry(start);
            finished.store(true);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // The loop also ends when the program quits (or had already been told to): from here on the UI
        // thread dispatches nothing, so workers must not wait for it any more.
        if (!finished.load())
            CMainThreadCallWnd::instance().BeginQuit();
    }
    if (wait.libraryException)
        std::rethrow_exception(wait.libraryException);
    if (start.undelivered)
        std::rethrow_exception(start.undelivered);
}

bool RethrowXExceptionOnMainThread(const CXException& exception, uint32_t waitMs) {
    auto copy = std::make_shared<const CXException>(exception);
    return CMainThreadCallWnd::instance().Call([copy] { ThrowXExceptionCopy(copy); }, waitMs);
}

bool RethrowOnMainThread(std::exception_ptr exception, uint32_t waitMs) {
    return CMainThreadCallWnd::instance().Call(
        [exception = std::move(exception)] { ThrowClassLibraryException(exception); }, waitMs);
}
