/*
 * Offers the member's postage templates in a combo box and gives the chosen one to the caller as
 * an id. LoadPostPages fills the combo and the id-to-name map together, and ends with nothing
 * chosen.
 */
#include "batchedit/widgets/BatEditPostPages.h"

#include "app/core/MemberGoodsStore.h"
#include "batchedit/widgets/BatchPageSupport.h"
#include "common/widgets/ControlIds.h"
#include "database/UserDB.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

CBatEditPostPages::CBatEditPostPages(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    // The tab's caption, unless the catalogue's section gives the page a title of its own.
    setWindowTitle(QStringLiteral("邮费模版"));
    auto* layout = new QGridLayout(this);
    m_combo = new QComboBox(this);
    SetControlId(m_combo, kComboId);
    m_note = new QLabel(this);
    SetControlId(m_note, kNoteId);
    m_note->setWordWrap(true);
    layout->addWidget(new QLabel(QStringLiteral("邮费模版："), this), 0, 0);
    layout->addWidget(m_combo, 0, 1);
    layout->addWidget(m_note, 1, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(1, 1);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditPostPage);
    // activated fires only when the user picks an entry, so filling or resetting the list reports
    // no change.
    connect(m_combo, &QComboBox::activated, this, [this] { NotifyChanged(); });
}

void CBatEditPostPages::LoadPostPages() {
    std::vector<PostPageRecord> templates;
    GetMemberGoodsStore().GetPostPages(templates);
    m_combo->clear();
    m_names.clear();
    for (const PostPageRecord& postPage : templates) {
        // The id travels as the row's data, so GetSelectedPostPageId does not depend on the order
        // of the rows.
        m_combo->addItem(postPage.Name, postPage.Id);
        m_names[postPage.Id] = postPage.Name;
    }
    // Needed after filling, because a combo selects its first row by itself and that template
    // would count as chosen.
    ResetControls();
}

int32_t CBatEditPostPages::GetSelectedPostPageId() const {
    return m_combo->currentIndex() < 0 ? -1 : m_combo->currentData().toInt();
}

QString CBatEditPostPages::GetPostPageName(int32_t id) const {
    const auto found = m_names.find(id);
    return found == m_names.end() ? QString() : found->second;
}

void CBatEditPostPages::SetNote(const QString& note) { m_note->setText(note); }

void CBatEditPostPages::ResetControls() {
    m_combo->setCurrentIndex(-1);
    m_combo->setEnabled(true);
}
