#pragma once
// The batch editor's description change: the descriptions of the goods in the batch (CDescriptionBatch),
// the four pages that ask for a change, the page shown, and the preview window. The batch dialog makes one
// for the description operation with the goods' stored descriptions and titles, adds the pages to its tab
// control in Pages() order, calls SetActivePage when the tab changes and Apply for a preview (with the
// preview window) or before its save, and then stores WorkingDescriptions().
//
// What the dialog shows comes back by signals: the match counts of its goods list's match column ("查找到
// %d 个" per goods, while the search or delete page is shown), the column emptied, and its Save button
// enabled or disabled. UI thread only.

#include "batchedit/DescriptionBatch.h"
#include "batchedit/widgets/DescripPages.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class CBatEidtBasePropPage;
class CDescripBatPreview;
class QWidget;

class CDescripOperation : public QObject, public IDescripPageHost {
    Q_OBJECT
public:
    enum EPage {
        kSearchReplace = 0,
        kDeletePart = 1,
        kAddHeadTail = 2,
        kUseNewContent = 3,
    };
    static constexpr int kPageCount = 4;

    // The pages are made as children of `dialog`, hidden; each starts reset.
    CDescripOperation(QWidget* dialog, const QStringList& storedDescriptions, const QStringList& titles);
    ~CDescripOperation() override;

    const std::array<CBatEidtBasePropPage*, kPageCount>& Pages() const { return m_pages; }
    CDescripSearchReplacePage* SearchPage() const { return m_search; }
    CDescripDeletePartPage* DeletePage() const { return m_delete; }
    CDescripAddHeadTailPage* AddPage() const { return m_add; }
    CDescripUseNewContentPage* NewContentPage() const { return m_newContent; }

    // The first goods' category template path (its feature desc_guide_c, empty without one).
    void SetTemplatePath(const QString& path);

    // The page shown changed: the match column is emptied, the search page's results go stale, and Save
    // is enabled exactly when the new page has the text its change needs.
    void SetActivePage(int index);
    int ActivePage() const { return m_active; }
    // Whether the goods list shows the match column with this page: the search and delete pages.
    static bool HasMatchColumn(int page) { return page == kSearchReplace || page == kDeletePart; }

    // Runs the shown page's change on the batch's descriptions; with `preview` then shows them in the
    // preview window (modal). Never refuses.
    bool Apply(bool preview);

    batchedit::CDescriptionBatch& Batch() override { return m_batch; }
    const QStringList& WorkingDescriptions() const { return m_batch.Working(); }
    const QStringList& Titles() const { return m_titles; }
    // The preview window of the last preview (null before the first); kept for a look after it closed.
    CDescripBatPreview* Preview() const { return m_preview; }

    // ---- for the pages ----
    void ShowMatchCounts(const std::vector<batchedit::MatchList>& matches) override;
    void ClearMatchColumn() override { emit matchColumnCleared(); }
    void EnableSave(bool enabled) override { emit saveEnabled(enabled); }
    QWidget* Dialog() const { return m_dialog; }

signals:
    // One text per goods, in the batch's order.
    void matchCountsShown(const QStringList& texts);
    void matchColumnCleared();
    void saveEnabled(bool enabled);

private:
    QWidget* m_dialog;
    batchedit::CDescriptionBatch m_batch;
    QStringList m_titles;
    std::array<CBatEidtBasePropPage*, kPageCount> m_pages{};
    CDescripSearchReplacePage* m_search = nullptr;
    CDescripDeletePartPage* m_delete = nullptr;
    CDescripAddHeadTailPage* m_add = nullptr;
    CDescripUseNewContentPage* m_newContent = nullptr;
    CDescripBatPreview* m_preview = nullptr;
    int m_active = kSearchReplace;
};
