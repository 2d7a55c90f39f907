#include "common/ExceptionReport.h"

#include "common/MainLanguage.h"

QString FormatExceptionReport(const CXException& exception) {
    return FormatStringText(&SStringTexts::ErrMessage, {exception.Code, exception.Desc, exception.ExtraDesc,
                                                        exception.SourceFile, exception.Line});
}
