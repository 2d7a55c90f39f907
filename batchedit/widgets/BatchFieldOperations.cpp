#include "batchedit/widgets/BatchFieldOperations.h"

#include "batchedit/FieldRules.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "batchedit/widgets/BatchOperationPlugin.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/widgets/UiServices.h"

namespace {

using batchedit::EOperation;

QString MessageText(QString SMessageTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Messages.*key : CMainLanguage::BuiltIn().Messages.*key;
}

// A rule's refusal, naming the goods (as loaded) it refused.
void RefuseGoods(CBatEditMainDlg& dialog, const QString& reason, int index) {
    const std::vector<SGoodsRecord>& base = dialog.BaseGoods();
    const QString title = index >= 0 && size_t(index) < base.size() ? base[size_t(index)].Title : QString();
    ShowMessageBox(&dialog, FormatStringText(&SStringTexts::BatEditGoodsNamed, {reason, title}),
                   CBatEditMainDlg::MessageCaption(), EMsgButtons::Ok, EMsgIcon::Warning);
}

// Title (text page 1, up to 4096 characters) and seller code (text page 2, up to 30).
class CTextOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(CBatEditMainDlg& dialog) override {
        m_page = new CBatEditLikeStringPage(&dialog);
        SetupPage(*m_page);
        m_page->SetTextLimit(Operation() == EOperation::SellerCode ? batchedit::kSellerCodeMaxChars : 4096);
        return {m_page};
    }

    bool Apply(CBatEditMainDlg& dialog, int mode) override {
        batchedit::STextChange change = m_page->GetChange();
        if (Operation() == EOperation::SellerCode)
            change = batchedit::SanitizeSellerCodeChange(change);
        // A prefix, a suffix or a replacement starts from the loaded text, so that Previews never add up.
        if (change.Mode != batchedit::STextChange::EMode::ReplaceAll)
            dialog.ResetWorkingGoods();
        batchedit::ApplyTextChange(Operation(), change, dialog.WorkingGoods());

        if (Operation() == EOperation::SellerCode) {
            if (const int bad = batchedit::FindBadSellerCode(dialog.WorkingGoods()); bad >= 0) {
                RefuseGoods(dialog, MessageText(&SMessageTexts::InvalidBatSellerCodeLength), bad);
                return false;
            }
        } else {
            const int maxBytes = GetCommonConfigHolder().Get()->BizRules.TitleMaxBytes;
            if (const int bad = batchedit::FindBadTitle(dialog.WorkingGoods(), maxBytes); bad >= 0) {
                RefuseGoods(dialog, MessageText(&SMessageTexts::InvalidBatGoodsTitleLength), bad);
                return false;
            }
        }
        if (mode & batchedit::kShowNewValues)
            dialog.ShowColumnValues(CBatEditMainDlg::kNewColumn);
        return true;
    }

private:
    CBatEditLikeStringPage* m_page = nullptr;
};

}  // namespace

std::unique_ptr<IBatchOperation> MakeTextOperation(EOperation operation) {
    return std::make_unique<CTextOperation>(operation);
}
