/*
 * Keeps a combo box and a list of id texts in step, so that the row shown by names leads back to
 * the id text the chooser gave for it. The choose button runs the chooser that was set, or else
 * the built-in dialog, starting from the current row's ids. An accepted result selects the row
 * that already holds those ids or appends a new one, and the page then reports a change to its
 * listeners.
 */
#include "batchedit/widgets/BatEditInStoreCategoryPage.h"

#include "app/widgets/ChooseShopCategory.h"
#include "batchedit/widgets/BatchPageSupport.h"
#include "common/widgets/ControlIds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

bool ChooseShopCategories(QString& ids, QString& names, QWidget* parent) {
    CChooseShopCategory chooser(nullptr, parent);
    chooser.SetSelectedIds(ids);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    chooser.FormatSelectedIds(ids);
    chooser.GetSelectedNames(names);
    return true;
}

}  // namespace

CBatEditInStoreCategoryPage::CBatEditInStoreCategoryPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    // The tab's caption, unless the catalogue's section gives the page a title of its own.
    setWindowTitle(QStringLiteral("店铺内类目"));
    auto* layout = new QGridLayout(this);
    m_combo = new QComboBox(this);
    SetControlId(m_combo, kComboId);
    m_choose = new QPushButton(QStringLiteral("…"), this);
    SetControlId(m_choose, kChooseId);
    layout->addWidget(new QLabel(QStringLiteral("店内类目："), this), 0, 0);
    layout->addWidget(m_combo, 0, 1);
    layout->addWidget(m_choose, 0, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditInStoreCategoryPage);
    connect(m_combo, &QComboBox::activated, this, [this] { NotifyChanged(); });
    connect(m_choose, &QPushButton::clicked, this, &CBatEditInStoreCategoryPage::OnChooseShopCategory);
}

QString CBatEditInStoreCategoryPage::GetSelectedIds() const {
    // The index is -1 while nothing is chosen, and the upper bound covers a combo row that has no
    // id text, since Combo() hands the widget out.
    const int at = m_combo->currentIndex();
    return at >= 0 && at < m_ids.size() ? m_ids[at] : QString();
}

void CBatEditInStoreCategoryPage::SetShopCategoryChooser(ShopCategoryChooser chooser) {
    m_chooser = std::move(chooser);
}

void CBatEditInStoreCategoryPage::ResetControls() {
    // Only the choice goes. The rows and m_ids both stay, so combinations chosen earlier can still
    // be picked after a reset.
    m_combo->setCurrentIndex(-1);
    m_combo->setEnabled(true);
}

void CBatEditInStoreCategoryPage::OnChooseShopCategory() {
    QString ids = GetSelectedIds();
    QString names;
    const bool ok = m_chooser ? m_chooser(ids, names, this) : ChooseShopCategories(ids, names, this);
    if (ok) {
        // A combination chosen before is chosen again, not listed twice.
        const qsizetype known = m_ids.indexOf(ids);
        if (known >= 0) {
            m_combo->setCurrentIndex(static_cast<int>(known));
        } else {
            // The name row and the id text must be added together: with two entries present, both
            // new ones land at index 2.
            m_combo->addItem(names);
            m_ids.append(ids);
            m_combo->setCurrentIndex(m_combo->count() - 1);
        }
    }
    // Has to be called by hand, because activated is emitted for the user's own picks and not for
    // setCurrentIndex. It runs after a cancelled chooser too.
    NotifyChanged();
}
