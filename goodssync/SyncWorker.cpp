#include "goodssync/SyncWorker.h"

#include "common/CatalogueError.h"
#include "common/ErrorMsgs.h"
#include "common/PumpStep.h"
#include "common/ServiceResult.h"
#include "common/WorkerThread.h"
#include "common/XException.h"

namespace {

struct SSyncStart {
    const std::function<void()>* Body = nullptr;
    QString SourceFile;
    bool Returned = false;
};

uint32_t SyncWorkerEntry(void* data) {
    SSyncStart& start = *static_cast<SSyncStart*>(data);
    try {
        (*start.Body)();
        start.Returned = true;
        return 0;
    } catch (const CXException&) {
        throw;  // the worker runner reports it on the UI thread
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        // Named after the run, so that the report says which worker ended.
        RaiseCatalogueError(start.SourceFile, __LINE__, QStringLiteral("UNKNOWN_EXCEPTION_IN_THREAD"), QString(),
                            &CErrorMsgs::Thread, &CErrorMsgs::SThread::UnknownExceptionInThread, {});
    }
}

}  // namespace

bool RunSyncWorker(const QString& sourceFile, const std::function<void()>& body) {
    SSyncStart start;
    start.Body = &body;
    start.SourceFile = sourceFile;
    try {
        RunWorkerThread(&SyncWorkerEntry, &start);
    } catch (const CXException& e) {
        // Handed over too late to be shown during the wait: shown now, before the end-of-run steps.
        CPumpStep::ReportException(e);
    } catch (const std::exception& e) {
        CPumpStep::ReportLibraryException(e);
    }
    return start.Returned;
}

int32_t RunSyncOperation(QString& failure, const std::function<void(QString& code, QString& message)>& operation,
                         const std::function<void()>& beforeRepeat) {
    QString lastMessage;
    const int32_t result = RunServiceOperation(
        failure,
        [&](QString& code, QString& message) {
            operation(code, message);
            lastMessage = message;
        },
        beforeRepeat);
    if (result != ServiceResultSuccess && failure.isEmpty())
        failure = lastMessage;
    return result;
}
