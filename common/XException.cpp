#include "common/XException.h"

#include "common/DebugLog.h"

void CXException::Throw(const QString& code, const QString& extraDesc, const QString& format,
                        const QString& builtInFormat, XArgs values) {
    Raise(code, extraDesc, FormatText(format, builtInFormat, values));
}

void CXException::Throw(const QString& code, const QString& extraDesc, const QString& description) {
    Raise(code, extraDesc, description);
}

void CXException::Raise(const QString& code, const QString& extraDesc, const QString& description) {
    Code = code;
    ExtraDesc = extraDesc;
    Desc = description;
    // Only raising logs: copies handed to another thread and thrown there again are not logged twice.
    // The source position is part of the exception, not of the entry; the call stack shows the place.
    CDebugLog::instance().Error(
        QStringLiteral("xException Occur! Exception Code: %s, Exception Desc: %s, Extra Desc: %s."),
        {Code, Desc, ExtraDesc});
    throw CXException(*this);
}
