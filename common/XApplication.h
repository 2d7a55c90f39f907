#pragma once
// The application object and its handling of exceptions that escape an event handler.
//
// Exceptions never travel through Qt's frames. Every event the application delivers goes through one
// pumping step that catches what escapes the handler: a CXException is shown through the exception
// reporter and the program goes on, as it does for an exception a worker handed to the UI thread; a
// standard library exception gets the library exception report. The UI-thread call window runs its
// calls through the same step, so the report is the same whether or not the application object in use
// is a CXApplication.

#include "common/XException.h"

#include <QApplication>

#include <exception>
#include <functional>

class CXApplication : public QApplication {
public:
    // Also ties the end of the event loop to the call window's quitting state, so that workers waiting
    // for the UI thread are released when it stops answering.
    CXApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs one handler the way the message pump does and returns its result; a CXException or a standard
    // library exception that escapes it is reported (and the result is false). Other exceptions pass on.
    static bool RunPumpStep(const std::function<bool()>& handler);

    // The reports. The application installs the ones that show the product's message dialog; until then,
    // and after a reset with an empty function, they write the texts to stderr. Set them on the UI thread.
    using ExceptionReporter = std::function<void(const CXException&)>;
    using LibraryExceptionReporter = std::function<void(const std::exception&)>;
    static void SetExceptionReporter(ExceptionReporter reporter);
    static void SetLibraryExceptionReporter(LibraryExceptionReporter reporter);

    static void ReportException(const CXException& exception);
    static void ReportLibraryException(const std::exception& exception);
};
