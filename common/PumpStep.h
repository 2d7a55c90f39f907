#pragma once
// The one step through which the UI thread runs a handler: an event the application delivers, or a call
// a worker handed to the UI thread (MainThreadCall.h).
//
// Exceptions never travel through Qt's frames. The step catches what escapes the handler: a CXException
// is shown through the exception reporter and the program goes on, as it does for an exception a worker
// handed to the UI thread; a standard library exception gets the library exception report. The
// application object (common/widgets/XApplication.h) runs every event through the same step, so the
// report is the same whether a handler ran as an event or as a handed-over call.

#include "common/XException.h"

#include <exception>
#include <functional>

class CPumpStep {
public:
    // Runs one handler the way the message pump does and returns its result; a CXException or a standard
    // library exception that escapes it is reported (and the result is false). Other exceptions pass on.
    static bool Run(const std::function<bool()>& handler);

    // The reports. The application installs the ones that show the product's message dialog; until then,
    // and after a reset with an empty function, they write the texts to stderr. Set them on the UI thread.
    using ExceptionReporter = std::function<void(const CXException&)>;
    using LibraryExceptionReporter = std::function<void(const std::exception&)>;
    static void SetExceptionReporter(ExceptionReporter reporter);
    static void SetLibraryExceptionReporter(LibraryExceptionReporter reporter);

    static void ReportException(const CXException& exception);
    static void ReportLibraryException(const std::exception& exception);
};
