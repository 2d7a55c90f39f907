#include "common/XException.h"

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
    throw CXException(*this);
}
