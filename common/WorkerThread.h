#pragma once
// Worker threads that keep the UI alive, and the hand-over of a worker's exception to the UI thread.
//
// An exception never ends a worker silently and never crosses the thread boundary by itself: the worker
// hands it to the UI thread through the call window, and the UI thread raises it again there.

#include "common/XException.h"

#include <cstdint>
#include <exception>

// A worker's function: takes the caller's data and returns a result code of its own. Callers learn
// results through the data they pass.
using WorkerFunction = uint32_t (*)(void* data);

// Runs function(data) on a new worker thread and returns when the worker has ended. Call it on the UI
// thread: while it waits the UI thread keeps dispatching its events, so the worker may post progress and
// call into the UI thread with an unlimited wait. Such waits nest; the inner one ends first.
//
// An exception that ends the function is handed to the UI thread (a CXException is reported there while
// this call still waits; anything that is neither a CXException nor a standard library exception becomes
// the CXException "UNKNOWN_EXCEPTION_IN_THREAD"). A standard library exception handed over during the
// wait leaves this call, once the worker has ended, towards the UI code that started the worker.
//
// When the program quits during the wait, the UI thread stops dispatching and waits for the worker to
// end; the call window then answers no waiting call, so the worker must finish without the UI thread.
//
// A hand-over that could not be delivered (no call window, or the program quitting) is not lost: the
// exception is thrown from here, after the worker has ended.
void RunWorkerThread(WorkerFunction function, void* data);

// Has the UI thread throw a copy of the exception, to be reported there. Returns what
// CMainThreadCallWnd::Call returns: false when the copy was not taken in time or could not be delivered.
bool RethrowXExceptionOnMainThread(const CXException& exception, uint32_t waitMs);

// Has the UI thread throw the same standard library exception again. Returns what
// CMainThreadCallWnd::Call returns.
bool RethrowOnMainThread(std::exception_ptr exception, uint32_t waitMs);
