#pragma once
// The command strip at the top of the trade manager: download, sender, templates, the two prints, batch
// consign and batch rating. A button whose command the program does not offer yet is disabled; the
// rating button is hidden for sellers of user type 1. UI thread only.

#include <QWidget>

#include <functional>
#include <map>

class QToolButton;

// The manager's commands, as the buttons and the lists' menus ask for them.
namespace trade_manager_command {
inline constexpr int kDownload = 2321;
inline constexpr int kSender = 2322;
inline constexpr int kTemplates = 2323;
inline constexpr int kPrintExpress = 2324;
inline constexpr int kPrintInvoice = 2325;
inline constexpr int kBatchConsign = 2326;
inline constexpr int kBatchRate = 2327;
inline constexpr int kBatchEdit = 2328;
}  // namespace trade_manager_command

class CTradeManagerToolBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDialogId = 263;
    static constexpr int kHeight = 60;

    // `available` tells which commands the program offers; `mall` hides the rating button.
    CTradeManagerToolBar(const std::function<bool(int command)>& available, bool mall, QWidget* parent = nullptr);

    QToolButton* Button(int command) const;
    void SetDownloadCaption(const QString& text);

signals:
    void commandClicked(int command);

private:
    std::map<int, QToolButton*> m_buttons;
};
