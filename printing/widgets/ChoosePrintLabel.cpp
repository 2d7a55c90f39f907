/*
 * Shows thirty yes/no choices as check boxes in four groups and hands them back as 0 or 1. One
 * index ties the parts together: entry i of kChoiceBoxes, m_boxes[i] and Values[i] are the same
 * choice, and each group is a consecutive range of that index. Every show copies Values onto the
 * boxes; in this class only OnOK copies them back, so closing without it keeps the caller's
 * values.
 */
#include "printing/widgets/ChoosePrintLabel.h"

#include "common/MainLanguage.h"
#include "common/widgets/ChooserButtons.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct SChoiceBox {
    int id;
    const char* text;
};

// The boxes in value order.
constexpr SChoiceBox kChoiceBoxes[30] = {{278, "姓名"},       {289, "电话"},       {288, "手机号码"},
                                         {279, "单位名称"},   {286, "地址"},       {287, "邮编"},
                                         {281, "始发地"},     {283, "发件日期"},   {285, "签名"},
                                         {290, "自定义_1"},   {282, "自定义_2"},   {284, "自定义_3"},
                                         {291, "姓名"},       {299, "电话"},       {298, "手机号码"},
                                         {292, "单位名称"},   {296, "地址"},       {297, "邮编"},
                                         {293, "所在城市"},   {328, "买家会员名"}, {300, "自定义_1"},
                                         {294, "自定义_2"},   {295, "便签"},       {1622, "宝贝名字"},
                                         {1624, "宝贝简称"},  {1625, "商家编码"},  {1626, "销售属性(只显示属性值)"},
                                         {1627, "数量/总计"}, {1629, "卖家备注"},  {1630, "买家留言"}};

// first and count cut a range out of kChoiceBoxes; columns is how many boxes stand in one row of
// the group.
struct SChoiceGroup {
    int id;
    const char* title;
    int first;
    int count;
    int columns;
};

// The ranges have to cover 0 to 29 without a gap or overlap (12 + 11 + 5 + 2 = 30), because
// InitDialog and OnOK follow every pointer in m_boxes.
constexpr SChoiceGroup kChoiceGroups[] = {{301, "发件人标签", 0, 12, 4},
                                          {302, "收件人标签", 12, 11, 4},
                                          {1623, "宝贝信息", 23, 5, 3},
                                          {1628, "其他信息", 28, 2, 4}};

}  // namespace

CChoosePrintLabel::CChoosePrintLabel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("选择要打印的标签"));
    auto* layout = new QVBoxLayout(this);
    for (const SChoiceGroup& group : kChoiceGroups) {
        auto* box = new QGroupBox(QString::fromUtf8(group.title), this);
        SetControlId(box, group.id);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < group.count; ++i) {
            const SChoiceBox& choice = kChoiceBoxes[group.first + i];
            auto* check = new QCheckBox(QString::fromUtf8(choice.text), this);
            SetControlId(check, choice.id);
            // Fills the grid row by row: in the receiver group i = 5 lands in row 1, column 1, and
            // is choice 12 + 5 = 17.
            grid->addWidget(check, i / group.columns, i % group.columns);
            m_boxes[std::size_t(group.first + i)] = check;
        }
        layout->addWidget(box);
    }
    layout->addLayout(
        MakeChooserButtons(*this, QStringLiteral("确定"), 1, QStringLiteral("取消"), 2, [this] { OnOK(); }).row);
}

// Has no run-once guard, so ticks that were not confirmed with OK give way to Values at the next
// show.
void CChoosePrintLabel::InitDialog() {
    const auto catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue->ChoosePrintLabelDlg, m_font);
    // The check boxes sit in the groups: their control texts are the groups' children's.
    for (QGroupBox* group : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        ApplyDialogTexts(group, catalogue->ChoosePrintLabelDlg, m_font);
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setChecked(Values[i] != 0);
}

void CChoosePrintLabel::showEvent(QShowEvent* event) {
    InitDialog();
    QDialog::showEvent(event);
}

// Any nonzero preset ticks its box, but only 0 or 1 comes back: a 5 returns as 1.
void CChoosePrintLabel::OnOK() {
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        Values[i] = m_boxes[i]->isChecked() ? 1 : 0;
    accept();
}
