/*
 * Shows provinces and their cities as a two-level tree and lets one city be chosen. ChooseLocale
 * passes in the location text and the present choice; FillTree parses the text, builds the tree
 * and selects the present city if it is found. Only a city counts as a choice: OnSelectionChanged
 * enables the OK button by that rule, and accept tests it again before it stores the pair.
 */
#include "app/widgets/LocaleChooseDlg.h"

#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

// A comma continues a group and a semicolon closes it: "A,a,b;B,c;" gives [A, a, b] and [B, c]. A
// name counts only with its separator, and a group is stored only at its semicolon, so an unclosed
// last group is dropped. Parsing stops at kMaxLocationGroups groups.
std::vector<LocationGroup> ParseLocationList(const QString& text) {
    static const QRegularExpression kName(QStringLiteral("([^ ,;]+)([,;])"));
    std::vector<LocationGroup> groups;
    LocationGroup current;
    auto matches = kName.globalMatch(text);
    while (matches.hasNext() && int(groups.size()) < kMaxLocationGroups) {
        const QRegularExpressionMatch match = matches.next();
        current << match.captured(1);
        if (match.captured(2) == QLatin1String(";")) {
            groups.push_back(current);
            current.clear();
        }
    }
    return groups;
}

CLocaleChooseDlg::CLocaleChooseDlg(const QString& locationList, const QString& province, const QString& city,
                                   QWidget* parent)
    : QDialog(parent), m_province(province), m_city(city) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("选择所在地"));

    m_tree = new QTreeWidget(this);
    SetControlId(m_tree, kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    const SChooserButtons buttons =
        MakeChooserButtons(*this, QStringLiteral("确定"), kOkId, QStringLiteral("取消"), kCancelId);
    m_ok = buttons.ok;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons.row);
    resize(280, 400);

    // Connected before FillTree runs, so selecting the initial city there also enables the OK
    // button.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CLocaleChooseDlg::OnSelectionChanged);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CLocaleChooseDlg::accept);

    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->LocaleChooseDlg, m_font);

    FillTree(locationList);
}

void CLocaleChooseDlg::FillTree(const QString& locationList) {
    m_tree->clear();
    for (const LocationGroup& group : ParseLocationList(locationList)) {
        // The first name is the province and the rest are its cities; a group without a city would
        // offer nothing to choose.
        if (group.size() < 2)
            continue;
        auto* provinceItem = new QTreeWidgetItem(m_tree, QStringList{group.front()});
        for (qsizetype i = 1; i < group.size(); ++i)
            new QTreeWidgetItem(provinceItem, QStringList{group[i]});
    }
    // Called directly because nothing may be selected below, and the OK button then has to start
    // disabled.
    OnSelectionChanged();
    if (m_province.isEmpty() || m_city.isEmpty())
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* provinceItem = m_tree->topLevelItem(i);
        if (provinceItem->text(0) != m_province)
            continue;
        for (int j = 0; j < provinceItem->childCount(); ++j) {
            QTreeWidgetItem* cityItem = provinceItem->child(j);
            if (cityItem->text(0) == m_city) {
                m_tree->setCurrentItem(cityItem);
                m_tree->scrollToItem(cityItem);
                break;
            }
        }
        // The search ends at the first province of that name, even when the city is not among its
        // children; nothing is selected then.
        break;
    }
}

void CLocaleChooseDlg::OnSelectionChanged() {
    const QTreeWidgetItem* item = m_tree->currentItem();
    // A city is an item with a parent and no children.
    m_ok->setEnabled(item != nullptr && item->childCount() == 0 && item->parent() != nullptr);
}

void CLocaleChooseDlg::accept() {
    const QTreeWidgetItem* item = m_tree->currentItem();
    // A double click comes here without passing the OK button, so the rule is tested again; on a
    // province it leaves the dialog open.
    if (item == nullptr || item->childCount() != 0 || item->parent() == nullptr)
        return;
    m_city = item->text(0);
    m_province = item->parent()->text(0);
    QDialog::accept();
}

bool ChooseLocale(QString& province, QString& city, QWidget* parent) {
    const auto catalogue = GetMainLanguage();
    CLocaleChooseDlg dialog(catalogue->Strings.LocationInf, province, city, parent);
    // When the dialog is cancelled, the caller's province and city stay unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    province = dialog.GetProvince();
    city = dialog.GetCity();
    return true;
}

// FillTree scrolls before the dialog is shown, when the tree may not have its final size, so the
// selected city is centred again here.
void CLocaleChooseDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QTreeWidgetItem* current = m_tree->currentItem())
        m_tree->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}
