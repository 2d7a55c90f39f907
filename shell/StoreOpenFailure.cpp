/*
 * Turns the exception of a failed store opening into a message box: rethrowing it finds its kind,
 * which picks the text and decides whether the question about Mendora is added. An unrecognised
 * exception keeps the catalogue's general text.
 */
#include "shell/StoreOpenFailure.h"

#include "common/InterruptedRepair.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "common/widgets/UiServices.h"
#include "shell/ExternalPrograms.h"

const char16_t kStartMendoraQuestion[] = u"现在启动 Mendora 修复该数据库吗？（程序将关闭）";

void TellStoreOpenFailure(QWidget* parent, const std::exception_ptr& failure, const QString& caption,
                          const QString& programFolder) {
    const auto catalogue = GetMainLanguage();
    QString text = catalogue->Messages.DBFormatError;
    bool offerRepair = false;
    try {
        // Needs a non-null pointer. The text and flag set above are the fallback, so a CXException
        // with another code, or another type, ends in the plain OK box.
        std::rethrow_exception(failure);
    } catch (const CXException& error) {
        const EStoreFault fault = StoreFaultOf(error);
        if (fault != EStoreFault::None) {
            text = StoreFaultText(fault);
            offerRepair = fault == EStoreFault::Damaged;
        } else if (error.Code == QLatin1String(kRepairInterruptedCode)) {
            text = error.Desc;
            offerRepair = true;
        }
    } catch (...) {
    }
    if (!offerRepair) {
        ShowMessageBox(parent, text, caption, EMsgButtons::Ok, EMsgIcon::Error);
        return;
    }
    const EMsgAnswer answer =
        ShowMessageBox(parent, text + QStringLiteral("\n\n") + QString::fromUtf16(kStartMendoraQuestion), caption,
                       EMsgButtons::YesNo, EMsgIcon::Error);
    // The && starts Mendora only after Yes, and the second box appears only when that start fails.
    if (answer == EMsgAnswer::Yes && !StartMendora(programFolder))
        ShowMessageBox(parent, catalogue->Messages.MendoraNotFound, caption, EMsgButtons::Ok, EMsgIcon::Information);
}
