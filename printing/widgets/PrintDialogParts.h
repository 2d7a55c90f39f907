#pragma once
// What the two print dialogs share: their controls placed by id, the printer row, the choice between one
// page per trade and one per merged buyer, the logged-in member's store and sender details, and the
// sender editor they open. UI thread only.

#include "app/core/TradeGrouping.h"

#include <QRect>
#include <QString>

#include <functional>

class CHtmlView;
class CTradeDB;
class CUserConfig;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// Edits the sender details; true when they were changed and saved.
using SenderEditor = std::function<bool(QWidget* parent)>;
// Installs the sender editor the print dialogs open in place of the workspace's sender details dialog
// (an empty one: the button is disabled).
void InstallSenderEditor(SenderEditor editor);
const SenderEditor& InstalledSenderEditor();

namespace print_dialog {

QLabel* AddLabel(QWidget* parent, const char* text, int id, QRect rect);
QPushButton* AddButton(QWidget* parent, const char* text, int id, QRect rect);
void AddGroup(QWidget* parent, const char* text, int id, QRect rect);

// The logged-in member's trade store and settings; null without a member.
CTradeDB* TradeStore();
CUserConfig* SenderConfig();

// The merged groups of the trades, one group per trade without a store.
void GroupMerged(const std::vector<int64_t>& tradeIds, TradeGrouping& groups);

// The row at the top of a print dialog: the printer's name, its setup button and the red notice that
// no printer is installed (hidden until then).
struct SPrinterRow {
    QLineEdit* Printer = nullptr;
    QPushButton* Setup = nullptr;
    QLabel* NoPrinter = nullptr;
};
struct SPrinterRowIds {
    int Label = 0;
    int Printer = 0;
    int Setup = 0;
    int NoPrinter = 0;
};
SPrinterRow AddPrinterRow(QWidget* parent, const SPrinterRowIds& ids);
// Without a printer there is nothing to preview or print on, and the notice says so.
void ShowPrinterKnown(const SPrinterRow& row, QPushButton* preview, QPushButton* print, bool known);

// Opens the installed sender editor; once it saved a change, the sender box shows the new details.
void EditSender(QWidget* dialog, CHtmlView* view, QString& html, QString (*senderHtml)(const CUserConfig&));

// One page per trade or one per merged buyer: the two radios with their counts, the hint shown with
// merging, and the merged groups, worked out once and only when merging is first chosen.
class CPrintModeChoice {
public:
    CPrintModeChoice(const std::vector<int64_t>& tradeIds, bool merged);

    // Places the group box, the radios and the hint with the box's top edge at top.
    void Build(QWidget* parent, int groupId, int top);
    // Takes the mode, working out the merged groups first when needed, and shows it.
    void Select(bool merged);

    bool Merged() const { return m_merged; }
    const std::vector<int64_t>& TradeIds() const { return m_tradeIds; }
    const TradeGrouping& MergedGroups() const { return m_mergedGroups; }
    // The pages to print in the current mode.
    TradeGrouping Groups() const;
    int PageCount() const;

    QRadioButton* OneByOneRadio() const { return m_oneByOneRadio; }
    QRadioButton* MergedRadio() const { return m_mergedRadio; }
    QLabel* MergeHint() const { return m_mergeHint; }

private:
    std::vector<int64_t> m_tradeIds;
    TradeGrouping m_mergedGroups;
    bool m_groupsReady = false;
    bool m_merged = true;
    QRadioButton* m_oneByOneRadio = nullptr;
    QRadioButton* m_mergedRadio = nullptr;
    QLabel* m_mergeHint = nullptr;
};

}  // namespace print_dialog
