#pragma once
// What the goods editor asks of each of its tab pages. The dialog (EditGoodsDlg.h) loads the selected
// goods into every page, collects from every page the values Save stores, lets each page add check lines
// of its own after the basic ones, and tells the pages when the goods were written, when a standard
// product was taken, when the language changed and when their tab is entered or left. A page that edits
// nothing of a field leaves it unset in the values, so the stored value stays. UI thread only.

#include "app/core/StandardProduct.h"
#include "database/GoodsRecords.h"
#include "goodseditor/BasicPageValues.h"

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

// The goods an editor shows: the records in the order of the list's selection (empty when nothing is
// selected or no member is logged in) and the flags of the group the list shows.
struct SEditorGoods {
    std::vector<SGoodsRecord> Records;
    int32_t GroupFlags = 0;
};

class IEditGoodsPage {
public:
    // The page's widget, placed in the editor's tab control; its window title is the tab's text.
    virtual QWidget* GetPageWidget() = 0;
    // Shows the goods; several goods show what they share.
    virtual void LoadGoods(const SEditorGoods& goods) = 0;
    // Puts what the page edits into the values Save lays over the stored row.
    virtual void StoreValues(SBasicPageValues& values) = 0;
    // Checks of the page's own after the basic data page's: appends numbered lines (n + 1, ...) for the
    // record as it will be stored and returns the new line count.
    virtual int32_t AppendChecks(const SGoodsRecord& record, int32_t n, QString& errors) {
        (void)record;
        (void)errors;
        return n;
    }
    // The goods were written with `values` (pictures now under their stored names).
    virtual void GoodsSaved(const SBasicPageValues& values) { (void)values; }
    // The seller took the standard product of the goods' key properties: the page fills what of its
    // fields is empty from it (the basic data page has filled its own already).
    virtual void StandardProductApplied(const SStandardProductRecord& product) { (void)product; }
    // Puts the catalogue's texts on the page again.
    virtual void ApplyLanguage() {}
    // Whether the seller changed anything the page edits since the editor last called MarkUnchanged
    // (once every page has loaded the goods, and after each Save): the editor asks before it closes over
    // such changes. A page that cannot tell answers true.
    virtual bool HasUnsavedChanges() { return false; }
    virtual void MarkUnchanged() {}
    // Its tab becomes the current one (false: the page has nothing to show, and the editor goes back to
    // the tab the seller came from), or stops being it.
    virtual bool PageEntered() { return true; }
    virtual void PageLeft() {}

    virtual ~IEditGoodsPage() = default;
};
