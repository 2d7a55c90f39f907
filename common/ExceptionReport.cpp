/*
 * Turns a caught or escaped exception into text to show. Both functions first ask whether a
 * CXException stands for a store fault, whose own wording then replaces code and description;
 * otherwise its fields fill a format text in the order given in the braces.
 */
#include "common/ExceptionReport.h"

#include "common/ErrorMsgs.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/TextFormat.h"

QString FormatExceptionReport(const CXException& exception) {
    // A damaged store or a full disk is the seller's to act on, not a developer's: its own words only.
    if (const EStoreFault fault = StoreFaultOf(exception); fault != EStoreFault::None)
        return StoreFaultText(fault);
    return FormatStringText(&SStringTexts::ErrMessage, {exception.Code, exception.Desc, exception.ExtraDesc,
                                                        exception.SourceFile, exception.Line});
}

QString ExceptionMessageText(const std::exception_ptr& exception) {
    constexpr qsizetype kLibraryTextLimit = 256;
    try {
        // Rethrowing lets the handlers below sort the exception by type, tried from top to bottom.
        // The pointer must not be null, since rethrowing a null one is undefined.
        std::rethrow_exception(exception);
    } catch (const CXException& e) {
        if (const EStoreFault fault = StoreFaultOf(e); fault != EStoreFault::None)
            return StoreFaultText(fault);
        return FormatMessageText(&SMessageTexts::XErrorMsgFmt, {e.Code, e.Desc, e.ExtraDesc});
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what()).left(kLibraryTextLimit);
    } catch (...) {
        return GetErrorMsgs()->Thread.UnknownExceptionInThread;
    }
}
