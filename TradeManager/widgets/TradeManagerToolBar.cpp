/*
 * Builds the strip from one table that pairs each button's control id with the command it stands
 * for. The constructor fixes what is enabled and visible; afterwards a click only emits the
 * command number, and whoever is connected to the signal carries it out. The map from command to
 * button serves later lookups, such as changing the download caption.
 */
#include "TradeManager/widgets/TradeManagerToolBar.h"

#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowTexts.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

CTradeManagerToolBar::CTradeManagerToolBar(const std::function<bool(int command)>& available, bool mall,
                                           QWidget* parent)
    : QWidget(parent) {
    using namespace trade_manager_command;
    SetControlId(this, kDialogId);
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    // A reference into the catalogue, so the ref_ptr above has to stay in scope while it is used.
    const STooltipTexts& tips = catalogue->Tooltips;
    const struct {
        int control;
        int command;
        QString text;
        QString tooltip;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {1287, kDownload, catalogue->Strings.ToolBarTitleDownloadOrders, tips.DownLoadOrders, QStyle::SP_ArrowDown},
        {1288, kSender, QStringLiteral("发件人"), tips.ModifySenderInfo, QStyle::SP_FileDialogContentsView},
        {1294, kTemplates, QStringLiteral("模板管理"), tips.TemplateManage, QStyle::SP_FileDialogDetailedView},
        {1290, kPrintExpress, QStringLiteral("快递单"), tips.ExpressagePrint, QStyle::SP_FileIcon},
        {1291, kPrintInvoice, QStringLiteral("发货单"), tips.InvoicePrint, QStyle::SP_FileLinkIcon},
        {1292, kBatchConsign, QStringLiteral("批量发货"), tips.BatDelivery, QStyle::SP_DialogApplyButton},
        {1293, kBatchRate, QStringLiteral("批量好评"), tips.BatRate, QStyle::SP_DialogYesButton},
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        SetControlId(button, b.control);
        button->setText(b.text);
        button->setToolTip(b.tooltip);
        button->setIcon(style()->standardIcon(b.icon));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumWidth(64);
        // Download is enabled without asking; an empty `available` disables all the others. The
        // answer is taken once, here.
        button->setEnabled(b.command == kDownload || (available && available(b.command)));
        // The layout closes up over a hidden button, and Button() still finds it.
        button->setVisible(!(mall && b.command == kBatchRate));
        // Copied by value because the click comes long after the loop and its table are gone.
        const int command = b.command;
        connect(button, &QToolButton::clicked, this, [this, command] { emit commandClicked(command); });
        layout->addWidget(button);
        m_buttons[b.command] = button;
    }
    layout->addStretch(1);
    std::optional<QFont> font;
    ApplyDialogTexts(this, catalogue->TradeManagerToolDlg, font);
    setFixedHeight(kHeight);
}

// Null for a command without a button here, such as kBatchEdit (2328), so callers must check.
QToolButton* CTradeManagerToolBar::Button(int command) const {
    const auto found = m_buttons.find(command);
    return found != m_buttons.end() ? found->second : nullptr;
}

void CTradeManagerToolBar::SetDownloadCaption(const QString& text) {
    if (QToolButton* button = Button(trade_manager_command::kDownload))
        button->setText(text);
}
