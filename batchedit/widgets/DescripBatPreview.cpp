/*
 * Shows a list of goods beside the description of the selected one. Fill copies the descriptions
 * and shows the first; after that, a change of the list's row picks another copy by its position.
 * List rows and descriptions therefore have to stay in the same order.
 */
#include "batchedit/widgets/DescripBatPreview.h"

#include "app/widgets/GoodsDescPreviewPage.h"
#include "batchedit/DescriptionBatch.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"

#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>

CDescripBatPreview::CDescripBatPreview(QWidget* parent) : QDialog(parent) {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const QString title = lang ? lang->Strings.DescBatPreviewTitle : QString();
    // Falls back to the built-in title when no language is loaded or its text is empty.
    setWindowTitle(title.isEmpty() ? CMainLanguage::BuiltIn().Strings.DescBatPreviewTitle : title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(800, 600);
    m_list = new QListWidget(this);
    SetControlId(m_list, kGoodsListId);
    // Long titles scroll sideways instead of being cut.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tab = new QTabWidget(this);
    SetControlId(m_tab, kTabId);
    m_page = new CGoodsDescPreviewPage(m_tab);
    m_tab->addTab(m_page, m_page->windowTitle());
    connect(m_list, &QListWidget::currentRowChanged, this, &CDescripBatPreview::OnGoodsSelChange);
    resize(800, 600);
}

void CDescripBatPreview::Fill(const QStringList& titles, const QStringList& descriptions) {
    m_descriptions = descriptions;
    {
        // Clearing and filling would otherwise report row changes and show descriptions halfway
        // through.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        // The descriptions set the number of rows; a goods without a title still gets its entry.
        for (int i = 0; i < descriptions.size(); ++i)
            m_list->addItem(batchedit::DescPreviewListEntry(i, i < titles.size() ? titles[i] : QString()));
    }
    m_shown = descriptions.isEmpty() ? QString() : descriptions.front();
    ShowText();
}

// Qt reports row -1 when nothing is selected; the last description then stays.
void CDescripBatPreview::OnGoodsSelChange(int position) {
    if (position < 0 || position >= m_descriptions.size())
        return;
    m_shown = m_descriptions[position];
    ShowText();
}

void CDescripBatPreview::ShowText() { m_page->ShowDescription(m_shown); }

void CDescripBatPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int height = qMax(0, this->height() - 30);
    m_list->setGeometry(15, 15, 200, height);
    // At a width of 800 the tabs start at 230 and are 555 wide, which leaves a margin of 15 on the
    // right.
    m_tab->setGeometry(230, 15, qMax(0, width() - 245), height);
}
