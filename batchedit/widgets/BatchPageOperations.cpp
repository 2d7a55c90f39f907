/*
 * Lets the user change one kind of goods data for a whole batch, with one class per kind.
 * CreatePages builds the page and keeps a plain pointer to it; Apply then reads the page and puts
 * the input on the host's working goods, or, for pictures, gathers the changed slots. CreatePages
 * has to come first, because Apply uses the page pointer without a test. Apply returns false when
 * the input is refused or nothing was chosen. The category and picture operations override Store
 * and carry state to it from the last Apply; the others keep the base class's Store.
 */
#include "batchedit/widgets/BatchPageOperations.h"

#include "app/core/InputProps.h"
#include "app/core/MemberGoodsStore.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "batchedit/CategoryChange.h"
#include "batchedit/PageRules.h"
#include "batchedit/PictureSlots.h"
#include "batchedit/ReleaseTime.h"
#include "batchedit/widgets/BatEditActionPointPage.h"
#include "batchedit/widgets/BatEditAutoFillPage.h"
#include "batchedit/widgets/BatEditCategoryPage.h"
#include "batchedit/widgets/BatEditInStoreCategoryPage.h"
#include "batchedit/widgets/BatEditLocationPage.h"
#include "batchedit/widgets/BatEditPicturePage.h"
#include "batchedit/widgets/BatEditPostPages.h"
#include "batchedit/widgets/BatEditPropertyPage.h"
#include "batchedit/widgets/BatEditTimingReleasePage.h"
#include "batchedit/widgets/BatchEditHost.h"
#include "batchedit/widgets/BatchOperationPlugin.h"
#include "batchedit/widgets/BatchPageSupport.h"
#include "common/PictureFiles.h"
#include "common/XException.h"
#include "common/widgets/UiServices.h"
#include "database/UserDB.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

using batchedit::EOperation;

// The mode is a set of bits, so it is tested with a mask rather than compared. Without the bit the
// goods are still changed by the caller, and just the list's column of new values is left as it
// is.
void ShowNewValues(IBatchEditHost& host, int mode) {
    if (mode & batchedit::kShowNewValues)
        host.ShowColumnValues(IBatchEditHost::kNewColumn);
}

// Shows the reason and nothing more: the caller still has to return false from Apply itself, or
// the refused input would count as accepted.
void Refuse(IBatchEditHost& host, const QString& text, const QString& caption = IBatchEditHost::MessageCaption(),
            EMsgIcon icon = EMsgIcon::Warning) {
    ShowMessageBox(host.Window(), text, caption, EMsgButtons::Ok, icon);
}

QString DroppedNote(QString SStringTexts::*key, int count) { return FormatStringText(key, {count}); }

// Category (2): the goods move to the chosen category with what of their properties the new one has.
class CCategoryOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    // The old category comes from the first goods alone, and Apply makes one change from a single
    // old id for the whole batch, so the goods of a batch have to share their category. An empty
    // batch leaves the page without an old category.
    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditCategoryPage(host.Window());
        SetupPage(*m_page);
        if (host.DroppedCount() > 0)
            m_page->SetNote(DroppedNote(&SStringTexts::TxtDescr_PageNote_CategoryAndProperty, host.DroppedCount()));
        if (!host.WorkingGoods().empty())
            m_page->SetOldCategory(host.WorkingGoods().front().CategoryId);
        return {m_page};
    }

    // Can run more than once, for example for a preview and then for the save. It therefore resets
    // the working goods and the list of goods that lose their sale data before it looks at the
    // chosen category.
    bool Apply(IBatchEditHost& host, int mode) override {
        int64_t oldId = 0;
        int64_t newId = 0;
        m_page->GetCategoryIds(oldId, newId);
        host.ResetWorkingGoods();
        // Ids left from an earlier run must not stay: if a first choice lost the sale data and the
        // second one keeps it, Store would otherwise clear the SKUs of goods that still need them.
        m_saleLostGoods.clear();
        // The same category, or 0 for none chosen, converts nothing. The goods stay as the reset
        // left them and the call still succeeds.
        if (newId != oldId && newId != 0) {
            // Read once before the loop, since the old and new ids are the same for the whole
            // batch; each goods is then converted with the same mapping.
            const batchedit::SCategoryChange change =
                batchedit::ReadCategoryChange(GetMemberGoodsStore(), oldId, newId);
            for (SGoodsRecord& goods : host.WorkingGoods()) {
                // The flag belongs to the mapping and not to the goods, so the list ends up with
                // either every working goods or none.
                if (change.Mapping.SaleLost)
                    m_saleLostGoods << goods.ClientId;
                batchedit::ConvertToCategory(change, goods);
            }
        }
        ShowNewValues(host, mode);
        return true;
    }

    // The goods are stored by the base class first. If that throws, the sale data is not touched,
    // because the clearing below is not reached.
    void Store(IBatchEditHost& host, IGoodsGroup& group) override {
        IBatchOperation::Store(host, group);
        // Inside Save's transaction: the goods' SKUs and sale pictures go only when the new category is
        // stored with them.
        if (!m_saleLostGoods.isEmpty())
            GetMemberGoodsStore().ClearSaleData(m_saleLostGoods);
    }

private:
    CBatEditCategoryPage* m_page = nullptr;
    // Client ids of the goods whose sale data the new category cannot keep: filled by Apply, used
    // by Store.
    QStringList m_saleLostGoods;
};

// Properties (3): the edited properties of the category replace the goods' own.
class CPropertyOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    // The page shows the properties of one category, taken from the first goods, and Apply later
    // gives the same edit to the whole batch.
    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditPropertyPage(host.Window());
        SetupPage(*m_page);
        m_page->SetNote(host.DroppedCount() > 0
                            ? DroppedNote(&SStringTexts::TxtDescr_PageNote_CategoryAndProperty, host.DroppedCount())
                            : QString());
        if (!host.WorkingGoods().empty())
            m_page->SetCategory(host.WorkingGoods().front().CategoryId);
        return {m_page};
    }

    // Collects the page's whole state into one edit, checks it, and only then touches the goods.
    // The order matters: a refusal returns before the reset, so the working goods stay as they
    // were.
    bool Apply(IBatchEditHost& host, int mode) override {
        batchedit::SPropertyEdit edit;
        m_page->GetEditedProperties(edit.Edited);
        edit.PropertyParents = m_page->GetCategoryProperties();
        edit.WindowInputValues = m_page->GetInputValues();
        edit.RelationDescription = m_page->GetRelationDescription();
        QString ids;
        QString text;
        m_page->GetInputProperties(ids, text);
        QString isbn;
        // The check applies just when the typed-in properties hold an ISBN. For a category without
        // one the lookup fails and the edit goes on.
        if (FindInputPropValueByAlias(ids, text, isbn) && !IsValidIsbn(isbn)) {
            Refuse(host, batchedit::StringText(&SStringTexts::TxtDescr_PageErr_ISBN));
            return false;
        }
        // The edit is laid on freshly reset goods, so properties from an earlier preview do not
        // mix with the ones chosen now.
        host.ResetWorkingGoods();
        batchedit::ApplyProperties(edit, host.WorkingGoods());
        ShowNewValues(host, mode);
        return true;
    }

private:
    CBatEditPropertyPage* m_page = nullptr;
};

// Main pictures (4): the changed slots go to every goods; new local files are taken into the member's
// picture folder before Save's transaction writes the rows.
class CPictureOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditPicturePage(host.Window());
        SetupPage(*m_page);
        m_page->LoadGoodsPictures(host.WorkingGoods());
        // Nothing to preview: the list shows the goods only.
        host.PreviewButton()->hide();
        // Columns count from 0, so a count of kCurrentColumn drops that column and whatever stands
        // to its right, and keeps the ones before it.
        host.GoodsList()->setColumnCount(IBatchEditHost::kCurrentColumn);
        host.GoodsList()->horizontalHeader()->setStretchLastSection(true);
        return {m_page};
    }

    // A preview and a save part ways here. Both read the changed slots, but a preview returns
    // before any file is staged, so looking at the result leaves the member's picture folder
    // alone. The working goods are not changed in either case.
    bool Apply(IBatchEditHost& host, int mode) override {
        m_changes = batchedit::ToMainPicChanges(m_page->GetChangedSlots());
        if (mode & batchedit::kShowNewValues)
            return true;
        // Starts a new list for this save, so that a failure in Store removes the files of this
        // save and not those of an earlier one.
        m_staged.clear();
        QString missing;
        if (!batchedit::StagePictureChanges(GetMemberNick(), m_changes, m_staged, missing)) {
            Refuse(host, batchedit::MessageText(&SMessageTexts::EditSaveFileMissing, {missing}));
            return false;
        }
        return true;
    }

    // Replaces the base class's Store instead of extending it: just the picture columns of the
    // selected goods are written. Without changed slots there is nothing to write.
    void Store(IBatchEditHost& host, IGoodsGroup& group) override {
        if (m_changes.empty())
            return;
        try {
            group.UpdatePicUnitColumns(host.SelectedPositions(), host.WorkingGoods(), m_changes);
        } catch (const CXException&) {
            // The transaction undoes the rows; the files this Save put into the folder go with them.
            RemoveStagedPictureFiles(m_staged);
            m_staged.clear();
            // Thrown on after the cleanup, so the caller still learns that the save failed.
            throw;
        }
        // The stored rows now use these files. Forgetting them here keeps a later failed save from
        // deleting them.
        m_staged.clear();
    }

private:
    CBatEditPicturePage* m_page = nullptr;
    // The changed slots as last read by Apply; Store writes them, so Apply has to run before it.
    std::vector<SMainPicChange> m_changes;
    // Files staged by a save that is not yet stored. Between Apply and the end of Store this list
    // is what allows them to be removed again.
    std::vector<SStagedPictureFile> m_staged;
};

// Release (6): at once, timed or into the warehouse.
class CReleaseOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditTimingReleasePage(host.Window());
        SetupPage(*m_page);
        return {m_page};
    }

    // ApplyRelease both checks the input and changes the goods, and its result says which message
    // to show. The goods are reset beforehand, so release values from an earlier run are gone even
    // when this input is refused.
    bool Apply(IBatchEditHost& host, int mode) override {
        host.ResetWorkingGoods();
        switch (batchedit::ApplyRelease(m_page->ReadInput(), m_page->Schedule(), host.WorkingGoods())) {
        case batchedit::EReleaseRefusal::None:
            break;
        // The message gets both ends of the range, 0 and kMaxReleaseDays, so its text follows when
        // the limit changes.
        case batchedit::EReleaseRefusal::DayRange:
            Refuse(host, batchedit::MessageText(&SMessageTexts::DayOperError, {0, batchedit::kMaxReleaseDays}),
                   QString());
            return false;
        case batchedit::EReleaseRefusal::NoSign:
            Refuse(host, batchedit::MessageText(&SMessageTexts::BatEditReleaseNoSign));
            return false;
        // Refused without a message, unlike the two cases above.
        case batchedit::EReleaseRefusal::NoMode:
            return false;
        }
        ShowNewValues(host, mode);
        return true;
    }

private:
    CBatEditTimingReleasePage* m_page = nullptr;
};

// Location (7).
class CLocationOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditLocationPage(host.Window());
        SetupPage(*m_page);
        return {m_page};
    }

    // Refuses just when both parts are empty. A province without a city passes, and both values
    // are then given to the goods.
    bool Apply(IBatchEditHost& host, int mode) override {
        // A chooser that was cancelled leaves no location: the goods keep theirs rather than lose it.
        if (m_page->Province().isEmpty() && m_page->City().isEmpty())
            return false;
        batchedit::ApplyLocation(m_page->Province(), m_page->City(), host.WorkingGoods());
        ShowNewValues(host, mode);
        return true;
    }

private:
    CBatEditLocationPage* m_page = nullptr;
};

// Shop categories (10).
class CShopCategoryOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditInStoreCategoryPage(host.Window());
        SetupPage(*m_page);
        return {m_page};
    }

    // The test looks at the combo's index, which Qt sets to -1 when no entry is current, and not
    // at the ids, because an empty id list is a valid choice.
    bool Apply(IBatchEditHost& host, int mode) override {
        // No entry chosen (a chooser that was cancelled) keeps the goods' own shop categories; a chosen
        // entry without ids does clear them.
        if (m_page->Combo()->currentIndex() < 0)
            return false;
        batchedit::ApplyShopCategories(m_page->GetSelectedIds(), host.WorkingGoods());
        ShowNewValues(host, mode);
        return true;
    }

private:
    CBatEditInStoreCategoryPage* m_page = nullptr;
};

// Postage template (16).
class CPostageTemplateOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    // The templates are loaded here, before the list asks ShownValue for names.
    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditPostPages(host.Window());
        SetupPage(*m_page);
        m_page->LoadPostPages();
        if (host.DroppedCount() > 0)
            m_page->SetNote(DroppedNote(&SStringTexts::TxtDescr_PageNote_PostFee, host.DroppedCount()));
        return {m_page};
    }

    // A goods record holds just the template's id, so the page has to turn it into the name shown
    // in the list. Before CreatePages has run there is no page, and the text is empty.
    QString ShownValue(const SGoodsRecord& goods) const override {
        return m_page ? m_page->GetPostPageName(goods.PostPageId) : QString();
    }

    // One call both checks the chosen template and sets it on the goods; when it reports false the
    // user is asked to choose one.
    bool Apply(IBatchEditHost& host, int mode) override {
        if (!batchedit::ApplyPostageTemplate(m_page->GetSelectedPostPageId(), host.WorkingGoods())) {
            Refuse(host, batchedit::MessageText(&SMessageTexts::SelectPostPage), QString());
            return false;
        }
        ShowNewValues(host, mode);
        return true;
    }

private:
    CBatEditPostPages* m_page = nullptr;
};

// Rebate ratio (19).
class CActionPointOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditActionPointPage(host.Window());
        SetupPage(*m_page);
        return {m_page};
    }

    // The typed text is parsed before anything changes. Text that does not parse brings a message
    // with the permitted range and puts the page back to its last value; text that does is handed
    // to the page as accepted, and its number goes to the goods.
    bool Apply(IBatchEditHost& host, int mode) override {
        const QString text = m_page->RatioText();
        int32_t ratio = 0;
        if (!batchedit::ParseActionPoint(text, ratio)) {
            Refuse(host,
                   batchedit::MessageText(&SMessageTexts::Err_BscEdt_ScaleForActionPoint,
                                          {batchedit::kMinActionPoint, batchedit::kMaxActionPoint}),
                   IBatchEditHost::MessageCaption(), EMsgIcon::Information);
            m_page->RestoreLastValue();
            return false;
        }
        m_page->AcceptValue(text);
        batchedit::ApplyActionPoint(ratio, host.WorkingGoods());
        ShowNewValues(host, mode);
        return true;
    }

private:
    CBatEditActionPointPage* m_page = nullptr;
};

// Recharge type (21).
class CAutoFillOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        m_page = new CBatEditAutoFillPage(host.Window());
        SetupPage(*m_page);
        // The page gets two numbers: with 3 goods dropped and 7 left in the batch, the note is
        // made with 3 and the count beside it is 7.
        if (host.DroppedCount() > 0)
            m_page->SetFilterInfo(DroppedNote(&SStringTexts::TxtDescr_MarkInfo_AutoFill, host.DroppedCount()),
                                  int(host.WorkingGoods().size()));
        return {m_page};
    }

    // The position in the page's choice is itself the value given to the goods. 0 passes the test
    // below, so the first entry is a real choice.
    bool Apply(IBatchEditHost& host, int mode) override {
        const int position = m_page->GetSelectedIndex();
        // Nothing chosen stores nothing: -1 is no recharge type.
        if (position < 0)
            return false;
        batchedit::ApplyAutoFill(position, host.WorkingGoods());
        ShowNewValues(host, mode);
        return true;
    }

private:
    CBatEditAutoFillPage* m_page = nullptr;
};

// Works for a class that can be constructed from an EOperation, which the classes above get by
// inheriting the base class's constructors.
template <class Operation>
std::unique_ptr<IBatchOperation> Make(EOperation operation) {
    return std::make_unique<Operation>(operation);
}

}  // namespace

// These functions are the way in from outside, as the classes sit in an unnamed namespace. Their
// signature has to stay the same for all, because the registry keeps their addresses in one table
// of a single pointer type.
std::unique_ptr<IBatchOperation> MakeCategoryOperation(EOperation operation) {
    return Make<CCategoryOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakePropertyOperation(EOperation operation) {
    return Make<CPropertyOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakePictureOperation(EOperation operation) {
    return Make<CPictureOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakeReleaseOperation(EOperation operation) {
    return Make<CReleaseOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakeLocationOperation(EOperation operation) {
    return Make<CLocationOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakeShopCategoryOperation(EOperation operation) {
    return Make<CShopCategoryOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakePostageTemplateOperation(EOperation operation) {
    return Make<CPostageTemplateOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakeActionPointOperation(EOperation operation) {
    return Make<CActionPointOperation>(operation);
}
std::unique_ptr<IBatchOperation> MakeAutoFillOperation(EOperation operation) {
    return Make<CAutoFillOperation>(operation);
}
