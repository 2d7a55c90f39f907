#pragma once
// The report that shows an exception that escaped to the application: the catalogue's "ErrMessage"
// text filled with the exception's code, description, extra description, source file and line. A damaged
// store or a full disk (common/StoreFault.h) is told in the seller's words alone, here and in the one-line
// text below.

#include "common/XException.h"

#include <QString>

#include <exception>

QString FormatExceptionReport(const CXException& exception);

// The one-line text of an exception a run caught and reports in its list or summary: a CXException's
// code, description and extra description in the catalogue's format; a library exception's own text (at
// most 256 characters); the catalogue's text for an unknown exception otherwise.
QString ExceptionMessageText(const std::exception_ptr& exception);
