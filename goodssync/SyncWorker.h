#pragma once
// The worker frame of every synchronisation run (download, forced download, reference-data update,
// upload, picture move): the run's body goes to a worker thread while the UI thread keeps dispatching,
// so the dialog repaints, takes its cancel button and serves the calls the worker hands it.
//
// An exception that leaves the body never ends the program and never skips the caller's end-of-run
// steps: a CXException or a standard library exception is reported on the UI thread (the pump step's
// reports), anything else first becomes the CXException "UNKNOWN_EXCEPTION_IN_THREAD" that names the
// run's source file. The call returns once the worker has ended, in every case.
//
// Call it on the UI thread. The body never touches a widget: it hands UI work to the UI thread through
// CMainThreadCallWnd and emits the application notifier's signals.

#include <QString>

#include <cstdint>
#include <functional>

// Runs the body on a worker and returns when it has ended: true when the body returned, false when an
// exception ended it (it has been reported).
bool RunSyncWorker(const QString& sourceFile, const std::function<void()>& body);

// Runs a data-service operation as every synchronisation run does (RunServiceOperation: one repeat after a
// renewed session, a second session error is a lost session); the failure text is the service's message
// for a lost session too. The result is 0, 1 or 3.
int32_t RunSyncOperation(QString& failure, const std::function<void(QString& code, QString& message)>& operation,
                         const std::function<void()>& beforeRepeat = {});
