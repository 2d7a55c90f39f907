/*
 * Runs a handler and turns the exceptions that escape it into reports. Run catches them and passes
 * them to the matching report function, which calls the installed reporter or, without one, writes
 * to stderr. One mutex guards both reporters and is held only while they are set or copied.
 */
#include "common/PumpStep.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_reportersLock;
CPumpStep::ExceptionReporter g_exceptionReporter;
CPumpStep::LibraryExceptionReporter g_libraryExceptionReporter;

void WriteExceptionToStderr(const CXException& e) {
    // The buffers behind qPrintable live until the end of the full expression, so they may be used
    // only inside the call.
    std::fprintf(stderr, "%s: %s", qPrintable(e.Code), qPrintable(e.Desc));
    if (!e.ExtraDesc.isEmpty())
        std::fprintf(stderr, " (%s)", qPrintable(e.ExtraDesc));
    std::fprintf(stderr, " [%s:%d]\n", qPrintable(e.SourceFile), int(e.Line));
}

void WriteLibraryExceptionToStderr(const std::exception& e) { std::fprintf(stderr, "%s\n", e.what()); }

}  // namespace

bool CPumpStep::Run(const std::function<bool()>& handler) {
    try {
        return handler();
    } catch (const CXException& e) {
        ReportException(e);
    } catch (const std::exception& e) {
        ReportLibraryException(e);
    }
    // Reached only after a report. A reporter should not throw: an exception raised inside a catch
    // block is not caught by its sibling and leaves Run.
    return false;
}

void CPumpStep::SetExceptionReporter(ExceptionReporter reporter) {
    std::lock_guard<std::mutex> guard(g_reportersLock);
    g_exceptionReporter = std::move(reporter);
}

void CPumpStep::SetLibraryExceptionReporter(LibraryExceptionReporter reporter) {
    std::lock_guard<std::mutex> guard(g_reportersLock);
    g_libraryExceptionReporter = std::move(reporter);
}

void CPumpStep::ReportException(const CXException& exception) {
    ExceptionReporter reporter;
    {
        std::lock_guard<std::mutex> guard(g_reportersLock);
        // Calling a copy lets a reporter install another one while it runs; the mutex is not
        // recursive.
        reporter = g_exceptionReporter;
    }
    // The report may run a modal dialog, and with it more events: never under the lock.
    if (reporter)
        reporter(exception);
    else
        WriteExceptionToStderr(exception);
}

void CPumpStep::ReportLibraryException(const std::exception& exception) {
    LibraryExceptionReporter reporter;
    {
        std::lock_guard<std::mutex> guard(g_reportersLock);
        reporter = g_libraryExceptionReporter;
    }
    if (reporter)
        reporter(exception);
    else
        WriteLibraryExceptionToStderr(exception);
}
