/*
 * Lets the seller pick a new category and keeps its id and path beside the old one. The setters
 * and OnChooseCategory change members, and RefreshControls then writes the three texts from them,
 * so a new way of changing them must end with that call too. The hint line joins two sources: the
 * text for the chosen category's prepay kind and the dialog's note.
 */
#include "batchedit/widgets/BatEditCategoryPage.h"

#include "app/core/UserCategoriesMgr.h"
#include "app/widgets/CategoryChooseDlg.h"
#include "batchedit/widgets/BatchPageSupport.h"
#include "common/ServiceResult.h"
#include "common/widgets/ControlIds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CBatEditCategoryPage::CBatEditCategoryPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    setWindowTitle(QStringLiteral("宝贝类目"));
    auto* layout = new QGridLayout(this);
    auto* oldLabel = new QLabel(QStringLiteral("原类目:"), this);
    SetControlId(oldLabel, 1599);
    auto* newLabel = new QLabel(QStringLiteral("新类目:"), this);
    SetControlId(newLabel, 1600);
    m_oldEdit = new QLineEdit(this);
    SetControlId(m_oldEdit, kOldEditId);
    m_oldEdit->setReadOnly(true);
    m_newEdit = new QLineEdit(this);
    SetControlId(m_newEdit, kNewEditId);
    m_newEdit->setReadOnly(true);
    m_choose = new QPushButton(QStringLiteral("选择类目..."), this);
    SetControlId(m_choose, kChooseId);
    m_hint = batchedit::MakeNoteLabel(this, kHintId);
    layout->addWidget(oldLabel, 0, 0);
    layout->addWidget(m_oldEdit, 0, 1, 1, 2);
    layout->addWidget(newLabel, 1, 0);
    layout->addWidget(m_newEdit, 1, 1);
    layout->addWidget(m_choose, 1, 2);
    layout->addWidget(m_hint, 2, 0, 1, 3);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditCategoryPage);
    connect(m_choose, &QPushButton::clicked, this, &CBatEditCategoryPage::OnChooseCategory);
    ResetControls();
}

void CBatEditCategoryPage::SetOldCategory(int64_t categoryId) {
    m_oldId = categoryId;
    // The path is looked up while none is held, so an empty result is tried again on the next
    // call.
    if (m_oldName.isEmpty())
        m_oldName = batchedit::CategoryPath(categoryId);
    RefreshControls();
}

void CBatEditCategoryPage::SetNote(const QString& note) {
    m_hasNote = true;
    m_note = note;
    // Drops the hint of an earlier choice, so the note stands alone until another category is
    // chosen.
    m_hintText.clear();
    RefreshControls();
}

void CBatEditCategoryPage::GetCategoryIds(int64_t& oldId, int64_t& newId) const {
    oldId = m_oldId;
    newId = m_newId;
}

void CBatEditCategoryPage::SetCategoryChooser(CategoryChooser chooser) { m_chooser = std::move(chooser); }

void CBatEditCategoryPage::ResetControls() {
    m_newName.clear();
    // Id 0 stands for no new category; GetCategoryIds gives it until one is chosen.
    m_newId = 0;
    RefreshControls();
}

void CBatEditCategoryPage::OnChooseCategory() {
    int64_t chosen = m_oldId;
    QString path;
    // The chooser starts at the old category. After a cancel neither local is used, so an earlier
    // choice stays.
    const bool ok = m_chooser ? m_chooser(chosen, path, this) : ChooseCategory(chosen, path, this);
    if (ok) {
        m_newId = chosen;
        m_newName = path;
    }
    // Confirming the old category again stores its id and path but does not notify the dialog. An
    // id of 0 that differs from the old one does notify, yet it is neither added to the member's
    // categories nor checked, and it clears the hint.
    if (ok && chosen != m_oldId) {
        if (chosen != 0) {
            if (CUserCategoriesMgr* categories = GetUserCategoriesMgr())
                categories->AddCategory(chosen);
        }
        NotifyChanged();
        switch (chosen != 0 ? CheckPrepayCategory(&chosen) : 0) {
        case 1:
            m_hintText = batchedit::StringText(&SStringTexts::PhonePrePayHint);
            break;
        case 2:
            m_hintText = batchedit::StringText(&SStringTexts::BookPrePayHint);
            break;
        case 3:
            m_hintText = batchedit::StringText(&SStringTexts::BookOnlyHint);
            break;
        default:
            m_hintText.clear();
            break;
        }
    }
    RefreshControls();
}

void CBatEditCategoryPage::RefreshControls() {
    m_oldEdit->setText(m_oldName);
    m_newEdit->setText(m_newName);
    QString hint = m_hintText;
    // The line break goes between two texts only: a note without a hint starts on the first line.
    if (m_hasNote && !m_note.isEmpty())
        hint += (hint.isEmpty() ? QString() : QStringLiteral("\n")) + m_note;
    m_hint->setText(hint);
}
