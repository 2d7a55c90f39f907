/*
 * Provides the building blocks of the print dialogs: placed controls, the printer row, sender
 * editing and the choice between single and merged pages. Store and sender settings are looked up
 * through the logged-in member at each call, and a missing member is passed on as null.
 * CPrintModeChoice is used in steps: construct it, Build its controls, then Select a mode, which
 * fills in the texts and, for merging, the groups that Groups and PageCount rely on.
 */
#include "printing/widgets/PrintDialogParts.h"

#include "app/core/UserCenter.h"
#include "app/widgets/SenderDlg.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HtmlView.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The one slot both functions below share. Being a local static, it is filled with the default
// editor on first use, so it is ready however early an editor is installed.
SenderEditor& SenderEditorSlot() {
    // The workspace's sender details dialog, which the trade manager's 发件人 opens too.
    static SenderEditor editor = [](QWidget* parent) { return RunSenderDlg(parent); };
    return editor;
}

ILoginedUser* LoginedUser() {
    IUserCenter* center = GetUserCenter();
    return center ? center->GetLoginedUser() : nullptr;
}

}  // namespace

void InstallSenderEditor(SenderEditor editor) { SenderEditorSlot() = std::move(editor); }
const SenderEditor& InstalledSenderEditor() { return SenderEditorSlot(); }

namespace print_dialog {

QLabel* AddLabel(QWidget* parent, const char* text, int id, QRect rect) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    SetControlId(label, id);
    label->setGeometry(rect);
    return label;
}

QPushButton* AddButton(QWidget* parent, const char* text, int id, QRect rect) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    SetControlId(button, id);
    button->setGeometry(rect);
    return button;
}

void AddGroup(QWidget* parent, const char* text, int id, QRect rect) {
    auto* box = new QGroupBox(QString::fromUtf8(text), parent);
    SetControlId(box, id);
    box->setGeometry(rect);
    box->lower();
}

// The pointer is borrowed from the logged-in member, so fetch it when needed instead of keeping
// it.
CTradeDB* TradeStore() {
    ILoginedUser* user = LoginedUser();
    return user ? user->GetTradeDB() : nullptr;
}

CUserConfig* SenderConfig() {
    ILoginedUser* user = LoginedUser();
    return user ? &user->GetUserConfig() : nullptr;
}

// Without a store there is no buyer data to compare, so five trades give five groups and can still
// be printed.
void GroupMerged(const std::vector<int64_t>& tradeIds, TradeGrouping& groups) {
    if (CTradeDB* store = TradeStore())
        GroupTradesMerged(*store, tradeIds, groups);
    else
        GroupTradesSingly(tradeIds, groups);
}

// The parent owns the widgets; the returned row only points to them. The name is read-only, so it
// changes through code, not typing.
SPrinterRow AddPrinterRow(QWidget* parent, const SPrinterRowIds& ids) {
    SPrinterRow row;
    AddLabel(parent, "当前打印机：", ids.Label, {15, 15, 85, 24});
    row.Printer = new QLineEdit(parent);
    SetControlId(row.Printer, ids.Printer);
    row.Printer->setReadOnly(true);
    row.Printer->setGeometry(100, 14, 250, 24);
    row.Setup = AddButton(parent, "设置打印机", ids.Setup, {360, 12, 100, 28});
    row.NoPrinter = AddLabel(parent, "", ids.NoPrinter, {470, 15, 160, 24});
    row.NoPrinter->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent"));
    row.NoPrinter->hide();
    return row;
}

void ShowPrinterKnown(const SPrinterRow& row, QPushButton* preview, QPushButton* print, bool known) {
    preview->setEnabled(known);
    print->setEnabled(known);
    row.NoPrinter->setText(known ? QString() : GetMainLanguage()->Strings.NoInstallPrint);
    row.NoPrinter->setVisible(!known);
}

// The details are read again after the editor reports a saved change. If it is cancelled, or no
// member is logged in, both html and the view stay as they were.
void EditSender(QWidget* dialog, CHtmlView* view, QString& html, QString (*senderHtml)(const CUserConfig&)) {
    const SenderEditor& editor = InstalledSenderEditor();
    if (!editor || !editor(dialog))
        return;
    if (CUserConfig* config = SenderConfig()) {
        html = senderHtml(*config);
        WriteHtmlToDocument(view, html);
    }
}

// Does not group anything yet. With merged true, PageCount is 0 until Select has run.
CPrintModeChoice::CPrintModeChoice(const std::vector<int64_t>& tradeIds, bool merged)
    : m_tradeIds(tradeIds), m_merged(merged) {}

// The radio texts hold a raw %d until Select replaces them. Positions are relative to the parent,
// not the box: with top 100 the radios stand at 122, the hint at 148, and the box ends at 180.
void CPrintModeChoice::Build(QWidget* parent, int groupId, int top) {
    AddGroup(parent, "打印", groupId, {10, top, 620, 80});
    m_oneByOneRadio = new QRadioButton(QStringLiteral("逐条打印%d单"), parent);
    SetControlId(m_oneByOneRadio, 1520);
    m_oneByOneRadio->setGeometry(25, top + 22, 200, 24);
    m_mergedRadio = new QRadioButton(QStringLiteral("合并打印%d单"), parent);
    SetControlId(m_mergedRadio, 1521);
    m_mergedRadio->setGeometry(240, top + 22, 200, 24);
    m_mergeHint = AddLabel(parent, "只有当买家会员名，收货人姓名，收货人地址完全相同时，进行合并订单", 1522,
                           {25, top + 48, 600, 24});
    m_mergeHint->setStyleSheet(QStringLiteral("color: rgb(0,0,255); background: transparent"));
    m_mergeHint->hide();
}

void CPrintModeChoice::Select(bool merged) {
    // The trade list never changes after construction, so one grouping serves for good. A separate
    // flag marks it done, so an empty result is not worked out again.
    if (merged && !m_groupsReady) {
        GroupMerged(m_tradeIds, m_mergedGroups);
        m_groupsReady = true;
    }
    m_merged = merged;
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    // Radios under one parent exclude each other, and Qt ignores unchecking the one that is
    // checked. When leaving merged mode this line thus has no effect, and checking the other radio
    // clears it.
    m_mergedRadio->setChecked(merged);
    m_oneByOneRadio->setChecked(!merged);
    m_mergeHint->setVisible(merged);
    // Only the chosen mode shows its count. Five trades merged into three groups show 3 on the
    // merged radio, and switching back shows 5 on the other.
    if (merged) {
        m_mergedRadio->setText(
            FormatStringText(*catalogue, &SStringTexts::mergePrintFormat_, {int(m_mergedGroups.size())}));
        m_oneByOneRadio->setText(catalogue->Strings.oneByOnePrintText_);
    } else {
        m_mergedRadio->setText(catalogue->Strings.mergePrintText_);
        m_oneByOneRadio->setText(
            FormatStringText(*catalogue, &SStringTexts::oneByOnePrintFormat_, {int(m_tradeIds.size())}));
    }
}

// Returned by value, so a caller may change the result without touching the kept merged groups.
TradeGrouping CPrintModeChoice::Groups() const {
    if (m_merged)
        return m_mergedGroups;
    TradeGrouping groups;
    GroupTradesSingly(m_tradeIds, groups);
    return groups;
}

// Gives the number of groups without building the single ones, as each trade is a page of its own
// there.
int CPrintModeChoice::PageCount() const { return m_merged ? int(m_mergedGroups.size()) : int(m_tradeIds.size()); }

}  // namespace print_dialog
