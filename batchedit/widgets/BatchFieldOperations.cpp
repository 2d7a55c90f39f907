/*
 * Turns what the text, money, option and quantity pages hold into changes of the working goods,
 * with one class per kind of page. CreatePages makes the page and keeps the pointer that Apply
 * reads, so it has to run first. Apply has the input written into the working goods, or returns
 * false when it refuses, and fills the new value column only if the mode asks for it. Changes that
 * build on the old value first reset the working goods to the loaded ones, while absolute values
 * simply overwrite them. Storing is left to the base class.
 */
#include "batchedit/widgets/BatchFieldOperations.h"

#include "app/core/UserCenter.h"
#include "batchedit/BatchGoods.h"
#include "batchedit/FieldRules.h"
#include "batchedit/widgets/BatEditFieldPages.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatchEditHost.h"
#include "batchedit/widgets/BatchOperationPlugin.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/ServiceResult.h"
#include "common/widgets/UiServices.h"

namespace {

using batchedit::EOperation;

// The local reference keeps the catalogue alive while the text is copied out; without a catalogue
// the built-in texts serve.
QString MessageText(QString SMessageTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Messages.*key : CMainLanguage::BuiltIn().Messages.*key;
}

QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

// For a refusal of the input itself, where there is no single goods to name; RefuseGoods is for
// the others.
void Refuse(IBatchEditHost& host, const QString& text) {
    ShowMessageBox(host.Window(), text, IBatchEditHost::MessageCaption(), EMsgButtons::Ok, EMsgIcon::Warning);
}

// A rule's refusal, naming the goods (as loaded) it refused.
void RefuseGoods(IBatchEditHost& host, const QString& reason, int index) {
    // The title comes from the base goods because a title edit may already have overwritten the
    // working one. Both lists run in the same order, so one index fits both; an index outside the
    // list gives an empty title.
    const std::vector<SGoodsRecord>& base = host.BaseGoods();
    const QString title = index >= 0 && size_t(index) < base.size() ? base[size_t(index)].Title : QString();
    ShowMessageBox(host.Window(), FormatStringText(&SStringTexts::BatEditGoodsNamed, {reason, title}),
                   IBatchEditHost::MessageCaption(), EMsgButtons::Ok, EMsgIcon::Warning);
}

// The note of the price and quantity pages: why goods with sale properties were left out, how many and which.
// Their prices and quantities are their SKUs', which the seller sets in the goods editor.
QString LeftOutNote(const IBatchEditHost& host) {
    return FormatStringText(&SStringTexts::TxtDescr_PageNote_Quantity, {host.DroppedCount()}) + u'\n' +
           batchedit::NameLeftOutGoods(host.DroppedTitles());
}

// Title (text page 1, up to 4096 characters) and seller code (text page 2, up to 30).
class CTextOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        // The page belongs to the window as its child, so m_page only borrows it and nothing here
        // deletes it.
        m_page = new CBatEditLikeStringPage(host.Window());
        SetupPage(*m_page);
        m_page->SetTextLimit(Operation() == EOperation::SellerCode ? batchedit::kSellerCodeMaxChars : 4096);
        return {m_page};
    }

    bool Apply(IBatchEditHost& host, int mode) override {
        batchedit::STextChange change = m_page->GetChange();
        if (Operation() == EOperation::SellerCode)
            change = batchedit::SanitizeSellerCodeChange(change);
        // A prefix, a suffix or a replacement starts from the loaded text, so that Previews never add up.
        if (change.Mode != batchedit::STextChange::EMode::ReplaceAll)
            host.ResetWorkingGoods();
        // With the prefix "A" on a goods titled "Cup", a second Preview turns "Cup" into "ACup"
        // again, not "ACup" into "AACup".
        batchedit::ApplyTextChange(Operation(), change, host.WorkingGoods());

        // The check runs on the finished texts, because even a short prefix or suffix can make a
        // long text too long. A negative index means that no goods failed.
        if (Operation() == EOperation::SellerCode) {
            if (const int bad = batchedit::FindBadSellerCode(host.WorkingGoods()); bad >= 0) {
                RefuseGoods(host, MessageText(&SMessageTexts::InvalidBatSellerCodeLength), bad);
                return false;
            }
        } else {
            // This limit counts bytes and comes from the configuration, while the page's limit of
            // 4096 counts characters, so a title that the edit accepts can still be refused here.
            const int maxBytes = GetCommonConfigHolder().Get()->BizRules.TitleMaxBytes;
            if (const int bad = batchedit::FindBadTitle(host.WorkingGoods(), maxBytes); bad >= 0) {
                RefuseGoods(host, MessageText(&SMessageTexts::InvalidBatGoodsTitleLength), bad);
                return false;
            }
        }
        if (mode & batchedit::kShowNewValues)
            host.ShowColumnValues(IBatchEditHost::kNewColumn);
        return true;
    }

private:
    CBatEditLikeStringPage* m_page = nullptr;
};

// Price, the postage fees and the bid increment (money pages 1 to 5).
class CMoneyOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditLikePricePage(host.Window());
        SetupPage(*m_page);
        const int dropped = host.DroppedCount();
        // The price page explains which goods were left out and why, and the fee pages only give
        // their number. The increment page shows its own note whether or not goods were dropped.
        switch (Operation()) {
        case EOperation::Price:
            // With no goods left the page cannot be used.
            if (dropped > 0)
                m_page->SetNoteAndEnable(LeftOutNote(host), int(host.WorkingGoods().size()));
            break;
        case EOperation::Increment:
            m_page->SetNote(StringText(&SStringTexts::TxtDescr_PageNote_Increment));
            break;
        default:
            if (dropped > 0)
                m_page->SetNote(FormatStringText(&SStringTexts::TxtDescr_PageNote_PostFee, {dropped}));
            break;
        }
        return {m_page};
    }

    bool Apply(IBatchEditHost& host, int mode) override {
        const batchedit::SMoneyChange change = m_page->GetChange();
        // A formula starts from the loaded values, so that two Previews of "+1" add one, not two.
        if (change.Mode == batchedit::SMoneyChange::EMode::Formula)
            host.ResetWorkingGoods();
        // The result carries the reason for a refusal, with the typed text in Text or the index of
        // the refused goods in Goods.
        const batchedit::SMoneyResult result = batchedit::ApplyMoneyChange(Operation(), change, host.WorkingGoods());
        switch (result.Refusal) {
        case batchedit::EMoneyRefusal::None:
            break;
        // An operand that cannot be read or used is no goods' fault, so this refusal and the next
        // one name none.
        case batchedit::EMoneyRefusal::NotNumber:
            Refuse(host, FormatStringText(&SStringTexts::BatEditNotNumber, {result.Text.trimmed()}));
            return false;
        case batchedit::EMoneyRefusal::BadValue:
            Refuse(host, StringText(&SStringTexts::TxtDescr_PageErr_Operand));
            return false;
        // One goods failed, and others may already hold new values. The reset puts the loaded
        // values back, so no half-applied change remains. For example, lowering the prices 10 and
        // 3 by 5 would take the second below zero, and a 5 already written to the first becomes 10
        // again.
        case batchedit::EMoneyRefusal::PriceTooLow:
            host.ResetWorkingGoods();
            // The price and the bid increment share this refusal, each with its own wording.
            RefuseGoods(host,
                        StringText(Operation() == EOperation::Increment ? &SStringTexts::BatEditIncrementTooLow
                                                                        : &SStringTexts::BatEditPriceTooLow),
                        result.Goods);
            return false;
        case batchedit::EMoneyRefusal::FeeNegative:
            host.ResetWorkingGoods();
            RefuseGoods(host, StringText(&SStringTexts::BatEditFeeNegative), result.Goods);
            return false;
        case batchedit::EMoneyRefusal::TooHigh: {
            // Fixed notation with two decimals keeps a large limit from being printed with an
            // exponent.
            const QString text =
                FormatStringText(&SStringTexts::BatEditMoneyTooHigh, {QString::number(batchedit::kMaxMoney, 'f', 2)});
            // A negative index means that the refusal points to no goods, so the message goes out
            // without a title.
            if (result.Goods < 0) {
                Refuse(host, text);
                return false;
            }
            host.ResetWorkingGoods();
            RefuseGoods(host, text, result.Goods);
            return false;
        }
        }
        if (mode & batchedit::kShowNewValues)
            host.ShowColumnValues(IBatchEditHost::kNewColumn);
        return true;
    }

private:
    CBatEditLikePricePage* m_page = nullptr;
};

// Stuff status, shipping payer, auction type and duration (option pages 1 to 4).
class COptionOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditLikeOptionPage(host.Window());
        SetupPage(*m_page);
        // The second argument of AddOption is the number that Apply gets back from
        // GetSelectedData. For the stuff status and the shipping payer it must agree with the
        // codes that IBatchOperation::ShownValue turns into the same labels.
        switch (Operation()) {
        case EOperation::StuffStatus:
            m_page->AddOption(StringText(&SStringTexts::StuffStatusNew), 0);
            m_page->AddOption(StringText(&SStringTexts::StuffStatusOld), 1);
            m_page->AddOption(StringText(&SStringTexts::StuffStatusUnused), 2);
            break;
        case EOperation::ShippingPayer:
            m_page->AddOption(StringText(&SStringTexts::ShippingByBuyer), 0);
            m_page->AddOption(StringText(&SStringTexts::ShippingBySeller), 1);
            break;
        // Here 0 and 1 are only the page's numbers; the goods hold the auction type as a text,
        // which ShownValue compares with "a" and "b".
        case EOperation::AuctionType:
            m_page->AddOption(StringText(&SStringTexts::AuctionTypeA), 0);
            m_page->AddOption(StringText(&SStringTexts::AuctionTypeB), 1);
            break;
        default:
            // The data is the number of days itself, 7 or 14, not a place in the list.
            for (const int days : {7, 14})
                m_page->AddOption(FormatStringText(&SStringTexts::DurationFmt, {days}), days);
            break;
        }
        // Called after the options are added, so that the reset works on the full list.
        m_page->ResetControls();
        IUserCenter* center = GetUserCenter();
        // Without a logged-in user the reminder stays as the page made it.
        if (ILoginedUser* member = center ? center->GetLoginedUser() : nullptr) {
            const SUserInfo& info = member->GetUserInfo();
            // The mask covers two bits, and either one hides the reminder, as does a UserType
            // other than 0. A value of 0x10 gives 0x10 and hides it; 0x40 gives 0, so UserType
            // decides.
            m_page->SetReminderShown(!(info.Is_Service_W_Shop & 0x30) && info.UserType == 0);
        }
        return {m_page};
    }

    bool Apply(IBatchEditHost& host, int mode) override {
        const int data = m_page->GetSelectedData();
        // A negative number means that nothing is chosen. Apply then fails without a message and
        // before any goods is touched.
        if (data < 0)
            return false;
        // No reset is needed, since the chosen option does not depend on the old one. The callback
        // lets the rule ask about a category by its id.
        batchedit::ApplyOption(Operation(), data, host.WorkingGoods(),
                               [](int64_t categoryId) { return CheckPrepayCategory(&categoryId); });
        if (mode & batchedit::kShowNewValues)
            host.ShowColumnValues(IBatchEditHost::kNewColumn);
        return true;
    }

private:
    CBatEditLikeOptionPage* m_page = nullptr;
};

// Quantity: one absolute number for all working goods, so repeated Previews give the same result
// without a reset.
class CQuantityOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditQuantityPage(host.Window());
        SetupPage(*m_page);
        // SetupPage knows no caption key for the quantity, so the page's own window title serves
        // as the caption.
        m_page->SetCaption(m_page->windowTitle());
        if (host.DroppedCount() > 0)
            m_page->SetNote(LeftOutNote(host));
        return {m_page};
    }

    bool Apply(IBatchEditHost& host, int mode) override {
        // The text is parsed before any goods is written, so a refusal leaves them all as they
        // were.
        const std::optional<int32_t> quantity = batchedit::ParseQuantity(m_page->GetQuantityText());
        if (!quantity) {
            Refuse(host, StringText(&SStringTexts::TxtDescr_PageErr_Quantiry));
            return false;
        }
        for (SGoodsRecord& goods : host.WorkingGoods())
            goods.Quantity = *quantity;
        if (mode & batchedit::kShowNewValues)
            host.ShowColumnValues(IBatchEditHost::kNewColumn);
        return true;
    }

private:
    CBatEditQuantityPage* m_page = nullptr;
};

}  // namespace

// Pass only money operations: whatever is neither the price nor the increment gets the note of the
// postage fees.
std::unique_ptr<IBatchOperation> MakeMoneyOperation(EOperation operation) {
    return std::make_unique<CMoneyOperation>(operation);
}

// Pass only option operations: whatever is not stuff status, shipping payer or auction type is
// offered the durations.
std::unique_ptr<IBatchOperation> MakeOptionOperation(EOperation operation) {
    return std::make_unique<COptionOperation>(operation);
}

// The class does not branch on the operation, and Apply writes the quantity whatever is passed.
std::unique_ptr<IBatchOperation> MakeQuantityOperation(EOperation operation) {
    return std::make_unique<CQuantityOperation>(operation);
}

// Whatever is not the seller code is checked as a title.
std::unique_ptr<IBatchOperation> MakeTextOperation(EOperation operation) {
    return std::make_unique<CTextOperation>(operation);
}
