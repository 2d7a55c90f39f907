#pragma once
// What the two print dialogs share: their controls placed by id, the logged-in member's store and sender
// details, and the sender editor they open. UI thread only.

#include "app/core/TradeGrouping.h"

#include <QRect>
#include <QString>

#include <functional>

class CTradeDB;
class CUserConfig;
class QLabel;
class QPushButton;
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

}  // namespace print_dialog
