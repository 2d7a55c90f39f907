#pragma once
// The report that shows an exception that escaped to the application: the catalogue's "ErrMessage"
// text filled with the exception's code, description, extra description, source file and line.

#include "common/XException.h"

#include <QString>

QString FormatExceptionReport(const CXException& exception);
