/*
 * Runs the active page's change against one batch of descriptions that all four pages share, and
 * turns the outcome into signals for the dialog. SetActivePage picks the page, Apply hands the
 * work to it, and the page calls back through the host interface to change the batch and report
 * counts. The batch's working texts then fill the preview.
 */
#include "batchedit/widgets/DescripOperation.h"

#include "batchedit/widgets/DescripBatPreview.h"
#include "batchedit/widgets/DescripPages.h"
#include "common/MainLanguage.h"

#include <QPlainTextEdit>
#include <QWidget>

// The batch must be built before the pages, because each page's constructor resets itself and so
// calls Batch().Restore() and EnableSave() here.
CDescripOperation::CDescripOperation(QWidget* dialog, const QStringList& storedDescriptions, const QStringList& titles)
    : QObject(dialog), m_dialog(dialog), m_batch(storedDescriptions), m_titles(titles) {
    m_search = new CDescripSearchReplacePage(*this, dialog);
    m_delete = new CDescripDeletePartPage(*this, dialog);
    m_add = new CDescripAddHeadTailPage(*this, dialog);
    m_newContent = new CDescripUseNewContentPage(*this, dialog);
    m_pages = {m_search, m_delete, m_add, m_newContent};
    for (CBatEidtBasePropPage* page : m_pages)
        page->hide();
    // The save writes the descriptions; the first page's list is the one the dialog reads.
    m_search->ChangedColumns().append(QStringLiteral("Description"));
}

CDescripOperation::~CDescripOperation() = default;

void CDescripOperation::SetTemplatePath(const QString& path) { m_newContent->SetTemplatePath(path); }

void CDescripOperation::SetActivePage(int index) {
    if (index < 0 || index >= kPageCount)
        return;
    m_active = index;
    // The search page's replacements live in the shared batch, which another page may have
    // rewritten, so its next Apply has to search again.
    m_search->ClearResults();
    emit matchColumnCleared();
    bool hasKeyText = false;
    switch (index) {
    case kSearchReplace:
        hasKeyText = !m_search->SearchText().isEmpty();
        break;
    case kDeletePart:
        hasKeyText = !m_delete->FoundText().isEmpty();
        break;
    case kAddHeadTail:
        hasKeyText = m_add->HasInput();
        break;
    default:
        hasKeyText = !m_newContent->ContentEdit()->toPlainText().isEmpty();
        break;
    }
    emit saveEnabled(hasKeyText);
}

bool CDescripOperation::Apply(bool preview) {
    switch (m_active) {
    case kSearchReplace:
        m_search->Apply();
        break;
    case kDeletePart:
        m_delete->Apply();
        break;
    case kAddHeadTail:
        m_add->Apply();
        break;
    // SetActivePage lets no index outside 0 to 3 in, so this case is the new content page.
    default:
        m_newContent->Apply();
        break;
    }
    if (preview) {
        if (!m_preview)
            m_preview = new CDescripBatPreview(m_dialog);
        m_preview->Fill(m_titles, m_batch.Working());
        m_preview->exec();
    }
    return true;
}

void CDescripOperation::ShowMatchCounts(const std::vector<batchedit::MatchList>& matches) {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const CMainLanguage& texts = lang ? *lang : CMainLanguage::BuiltIn();
    QStringList shown;
    for (int i = 0; i < m_batch.Count(); ++i) {
        // Goods without a list count as 0: three goods with two lists of 2 and 0 matches show 2, 0
        // and 0.
        const int count = i < int(matches.size()) ? int(matches[i].size()) : 0;
        shown.append(FormatStringText(texts, &SStringTexts::DescMatchCountFmt, {count}));
    }
    emit matchCountsShown(shown);
}
