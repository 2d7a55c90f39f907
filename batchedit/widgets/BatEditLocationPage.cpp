/*
 * Holds a province and a city and shows them joined in a read-only field, which changes only
 * through the chooser or a reset. The chooser starts from the shown text split at the separator,
 * and its accepted result replaces both the stored pair and the text.
 */
#include "batchedit/widgets/BatEditLocationPage.h"

#include "app/widgets/LocaleChooseDlg.h"
#include "batchedit/PageRules.h"
#include "batchedit/widgets/BatchPageSupport.h"
#include "common/widgets/ControlIds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString LocationSeparator() { return batchedit::StringText(&SStringTexts::LocaleSplitter); }
}  // namespace

CBatEditLocationPage::CBatEditLocationPage(QWidget* parent) : CBatEidtBasePropPage(kDialogId, parent) {
    setWindowTitle(QStringLiteral("所在地"));
    auto* layout = new QGridLayout(this);
    m_location = new QLineEdit(this);
    SetControlId(m_location, kLocationId);
    m_location->setReadOnly(true);
    m_choose = new QPushButton(QStringLiteral("选择地点(&P)..."), this);
    SetControlId(m_choose, kChooseId);
    layout->addWidget(new QLabel(QStringLiteral("位置："), this), 0, 0);
    layout->addWidget(m_location, 0, 1);
    layout->addWidget(m_choose, 0, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    if (const ref_ptr<CMainLanguage> catalogue = GetMainLanguage())
        batchedit::ApplyPageTexts(this, catalogue->BatEditLocationPage);
    connect(m_choose, &QPushButton::clicked, this, &CBatEditLocationPage::OnChooseLocation);
    ResetControls();
}

void CBatEditLocationPage::SplitLocation(const QString& location, QString& province, QString& city) {
    batchedit::SplitLocation(location, LocationSeparator(), province, city);
}

void CBatEditLocationPage::SetLocationChooser(LocationChooser chooser) { m_chooser = std::move(chooser); }

// Clears the stored pair together with the text, since OnChooseLocation reads both for its
// starting point.
void CBatEditLocationPage::ResetControls() {
    m_province.clear();
    m_city.clear();
    m_location->clear();
    m_location->setEnabled(true);
    m_choose->setEnabled(true);
}

void CBatEditLocationPage::OnChooseLocation() {
    // The chooser works on copies, so one that changes its arguments and then returns false leaves
    // the stored pair as it was.
    QString province = m_province;
    QString city = m_city;
    SplitLocation(m_location->text(), province, city);
    const bool ok = m_chooser ? m_chooser(province, city, this) : ChooseLocale(province, city, this);
    if (ok) {
        m_province = province;
        m_city = city;
        // Joined with the separator that SplitLocation uses on the next opening: 浙江 and 杭州 with
        // "/" show as 浙江/杭州. Both places must keep using the same one.
        m_location->setText(province + LocationSeparator() + city);
    }
    NotifyChanged();
}
