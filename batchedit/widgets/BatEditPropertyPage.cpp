/*
 * Wraps the category's property window for the batch editor. SetCategory gives the window its
 * category, the window reports edits through propertiesChanged, and the getters read the result
 * back from the window or, for the parent links, from the member's store.
 */
#include "batchedit/widgets/BatEditPropertyPage.h"

#include "app/core/MemberGoodsStore.h"
#include "app/widgets/PropertyBizWnd.h"
#include "batchedit/PageRules.h"
#include "batchedit/widgets/BatchPageSupport.h"
#include "common/widgets/ControlIds.h"
#include "database/UserDB.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

CBatEditPropertyPage::CBatEditPropertyPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    setWindowTitle(QStringLiteral("宝贝属性"));
    m_categoryEdit = new QLineEdit(this);
    SetControlId(m_categoryEdit, kCategoryEditId);
    m_categoryEdit->setReadOnly(true);
    m_window = new CPropertyBizWnd(this);
    m_window->SetBatchMode(true);
    m_note = batchedit::MakeNoteLabel(this, kNoteId);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditPropertyPage);
    connect(m_window, &CPropertyBizWnd::propertiesChanged, this, [this] { NotifyChanged(); });
}

// The id is kept because ResetControls and GetCategoryProperties work from it later.
void CBatEditPropertyPage::SetCategory(int64_t categoryId) {
    m_categoryId = categoryId;
    m_window->SetCategory(categoryId, 1);
    if (m_categoryName.isEmpty())
        m_categoryName = batchedit::CategoryPath(categoryId);
    m_categoryEdit->setText(m_categoryName);
}

void CBatEditPropertyPage::SetNote(const QString& note) {
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void CBatEditPropertyPage::GetEditedProperties(std::vector<SEditedProperty>& edited) const {
    // The window fills the list first; the filter then takes out the entries that are no real
    // change.
    m_window->GetEditedProperties(edited);
    batchedit::FilterEditedProperties(edited);
}

std::vector<std::pair<int32_t, int32_t>> CBatEditPropertyPage::GetCategoryProperties() const {
    std::vector<std::pair<int32_t, int32_t>> parents;
    // 0 means no category has been set; the store is not asked and the list is empty.
    if (m_categoryId != 0)
        GetMemberGoodsStore().GetAllPropertiesByCategory(m_categoryId, parents);
    return parents;
}

InputValueMap CBatEditPropertyPage::GetInputValues() const {
    // The window may have no model; the result is then empty, as in GetRelationDescription.
    return m_window->Model() ? m_window->Model()->InputValues() : InputValueMap();
}

void CBatEditPropertyPage::GetInputProperties(QString& ids, QString& text) const {
    m_window->GetInputProperties(ids, text);
}

QString CBatEditPropertyPage::GetRelationDescription() const {
    return m_window->Model() ? m_window->Model()->RelationDescription() : QString();
}

void CBatEditPropertyPage::ResetControls() {
    // The typed values are emptied before the category is set again with the same id.
    m_window->SetInputProperties(QString(), QString());
    m_window->SetCategory(m_categoryId, 1);
    m_categoryEdit->setText(m_categoryName);
}

void CBatEditPropertyPage::resizeEvent(QResizeEvent* event) {
    CBatEidtBasePropPage::resizeEvent(event);
    const int width = event->size().width();
    const int editHeight = m_categoryEdit->sizeHint().height();
    m_categoryEdit->setGeometry(0, 0, width, editHeight);
    const int noteHeight = m_note->isVisible() ? m_note->sizeHint().height() : 0;
    const int top = editHeight + 2;
    // The note sits above a strip of 20 pixels left free at the bottom. With a height of 400, an
    // edit of 24 and a note of 30, the window starts at 26 and is 324 high, and the note runs from
    // 350 to 380. The lower bound of 0 keeps a very small page from giving a negative height.
    m_window->setGeometry(0, top, width, std::max(0, event->size().height() - top - 20 - noteHeight));
    m_note->setGeometry(0, event->size().height() - 20 - noteHeight, width, noteHeight);
}
