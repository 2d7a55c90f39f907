#include "printing/widgets/PrintDialogParts.h"

#include "app/core/UserCenter.h"
#include "app/widgets/SenderDlg.h"
#include "common/widgets/ControlIds.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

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

CTradeDB* TradeStore() {
    ILoginedUser* user = LoginedUser();
    return user ? user->GetTradeDB() : nullptr;
}

CUserConfig* SenderConfig() {
    ILoginedUser* user = LoginedUser();
    return user ? &user->GetUserConfig() : nullptr;
}

void GroupMerged(const std::vector<int64_t>& tradeIds, TradeGrouping& groups) {
    if (CTradeDB* store = TradeStore())
        GroupTradesMerged(*store, tradeIds, groups);
    else
        GroupTradesSingly(tradeIds, groups);
}

}  // namespace print_dialog
