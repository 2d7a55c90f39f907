#pragma once
// How one batch edit operation plugs into the batch edit dialog (BatEditMainDlg.h). The dialog loads the
// selected goods, keeps those the operation keeps, asks the operation for its page(s), and then runs the
// operation's apply rule for Preview (mode kShowNewValues) and for Save (mode 0). An operation is one
// class deriving from IBatchOperation and one line of the registry (BatchOperationRegistry.cpp); an
// operation without a line there is not built, and its menu items stay grayed.
//
// The order of the dialog's calls:
//   1. GoodsLoaded: the goods as read from the store (the description operation keeps its snapshot).
//   2. KeepsGoods for every goods (default: the operation table's rule); DroppedCount() then tells how
//      many were dropped, for the page's note.
//   3. CreatePages: the page(s), children of the dialog, in tab order, each given its changed columns and
//      caption through SetupPage (only the operation knows which of its pages writes what). The dialog
//      adds them to its tab control; Save stores the changed columns of the first.
//   4. ShownValue for list columns 2 (as loaded) and 3 (after Preview).
//   5. Apply(mode) on Preview and on Save; false: the rule has shown its message (or none for an empty
//      choice), the dialog stays open and nothing is stored.
//   6. Store, inside the one store transaction of Save: by default the working goods' changed columns of
//      the first page through the shown group (UploadStatus 200 on every row). Raises CXException on a
//      store failure; the transaction then undoes everything and the dialog shows the failure.
// Apply never writes the store (it runs before the transaction opens and may show a message box); what an
// operation writes besides the columns (a category change's SKU clean-up, picture rows) goes into its
// Store override, so that it is undone with the rest. An operation with several pages follows the tab
// control's currentChanged (host.Tabs()); Redo resets the current page (ResetControls).
// UI thread only.

#include "batchedit/BatchGoods.h"
#include "batchedit/BatchOperations.h"

#include <QString>

#include <memory>
#include <vector>

class IBatchEditHost;
class CBatEidtBasePropPage;
class IGoodsGroup;
struct SGoodsRecord;

class IBatchOperation {
public:
    explicit IBatchOperation(batchedit::EOperation operation) : m_operation(operation) {}
    virtual ~IBatchOperation() = default;
    IBatchOperation(const IBatchOperation&) = delete;
    IBatchOperation& operator=(const IBatchOperation&) = delete;

    batchedit::EOperation Operation() const { return m_operation; }
    const batchedit::SBatchOperation& Entry() const { return batchedit::GetBatchOperation(m_operation); }

    // The goods were read (working goods, in list order), before any is dropped.
    virtual void GoodsLoaded(IBatchEditHost& host) { (void)host; }
    // Whether the operation keeps a loaded goods; `first` is the first loaded goods.
    virtual bool KeepsGoods(batchedit::CGoodsEligibility& rules, const SGoodsRecord& goods, const SGoodsRecord& first) {
        return rules.Keeps(Entry().Kept, goods, first);
    }
    // Makes the page(s) as children of the dialog, in tab order. Each should pass through SetupPage.
    virtual std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) = 0;
    // The text of the operation's value of a goods in the list (default: the table's shown value).
    virtual QString ShownValue(const SGoodsRecord& goods) const;
    // Reads the page, checks it, writes the working goods; honours the mode bits (batchedit::kShowNewValues:
    // the new values into list column 3). False after its message was shown.
    virtual bool Apply(IBatchEditHost& host, int mode) = 0;
    // Writes the working goods inside Save's store transaction (see the head of this file).
    virtual void Store(IBatchEditHost& host, IGoodsGroup& group);

protected:
    // Gives a page the operation's changed columns (the table's) and, when the table names one, the
    // caption from the catalogue (section Strings).
    void SetupPage(CBatEidtBasePropPage& page) const;

private:
    batchedit::EOperation m_operation;
};
