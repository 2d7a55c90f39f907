/*
 * Builds a row of equally sized buttons from one static table and turns each click into a signal
 * of the application's notifier. The constructor creates the buttons in table order, and the
 * layout pairs button and table row by index, so both must keep the same order and length.
 * Captions and font are applied before the layout measures them. The widget does not resize
 * itself: its owner reads the preferred size after a change and places the row.
 */
#include "shell/ToolDlg.h"

#include "app/core/AppNotifier.h"
#include "common/CommonConfiguration.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "shell/MainFrameIds.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

using namespace mainframe;

// One row of the table. The tooltip is a pointer to a member of the catalogue's tooltip section,
// not a text, so each layout looks it up in the language then in use.
struct SToolButton {
    int id;
    const char16_t* caption;
    QStyle::StandardPixmap icon;
    QString STooltipTexts::*tooltip;
};

// In the row's order; the new-product button is counted only for members of user type 1.
const SToolButton kToolButtons[] = {
    {kNewGoodsButton, u"新建宝贝", QStyle::SP_FileIcon, &STooltipTexts::MainFrameNewGoods},
    {kPreviewGoodsButton, u"预览宝贝", QStyle::SP_FileDialogContentsView, &STooltipTexts::MainFramePreviewGoods},
    {kUploadGoodsButton, u"上传宝贝", QStyle::SP_ArrowUp, &STooltipTexts::MainFrameUploadGoods},
    {kDownloadGoodsButton, u"下载宝贝", QStyle::SP_ArrowDown, &STooltipTexts::MainFrameDownloadGoods},
    {kUpdateDataButton, u"更新数据", QStyle::SP_BrowserReload, &STooltipTexts::MainFrameUpdateData},
    {kDeleteGoodsButton, u"删除", QStyle::SP_TrashIcon, &STooltipTexts::MainFrameDeleteGoods},
    {kImClientButton, u"启动Murmel", QStyle::SP_MessageBoxInformation, &STooltipTexts::MainFrameStartMurmel},
    {kFindGoodsButton, u"查询宝贝", QStyle::SP_FileDialogDetailedView, &STooltipTexts::MainFrameQueryGoods},
    {kTradeManagerButton, u"交易管理", QStyle::SP_DriveNetIcon, &STooltipTexts::MainFrameTradeManager},
    {kWebEntryButton, u"网站入口", QStyle::SP_DirHomeIcon, &STooltipTexts::MainFrameWebsiteAccess},
    {kPictureMoveButton, u"图片搬家", QStyle::SP_DirOpenIcon, &STooltipTexts::MainFramePicMove},
    {kNewProductButton, u"新建产品", QStyle::SP_FileDialogNewFolder, &STooltipTexts::MainFrameCreateProduct},
    {kSearchDiagnosisButton, u"搜索诊断", QStyle::SP_FileDialogInfoView, &STooltipTexts::MainFrameOpenQuillpal},
};

// A button is 37 x 32 dialog units: a dialog unit is a quarter of the font's average character width
// across and an eighth of its height down.
QSize ButtonSize(const QFont& font) {
    // The multiplication comes before the division to keep the fraction: an average width of 7
    // gives 7 * 37 / 4 = 64, where 7 / 4 * 37 would give 37. A font height of 16 gives 16 * 32 / 8
    // = 64. Small fonts stop at 56 x 48.
    const QFontMetrics metrics(font);
    const int averageWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    return QSize(std::max(56, averageWidth * 37 / 4), std::max(48, metrics.height() * 32 / 8));
}

// Maps a control id to its notifier signal; an id without a case does nothing. A new button
// therefore needs a case here as well as a row in the table.
void SendToolMessage(int id) {
    CAppNotifier& notifier = CAppNotifier::Instance();
    switch (id) {
    case kNewGoodsButton:
        return emit notifier.newGoodsMenu();
    case kPreviewGoodsButton:
        return emit notifier.previewGoods();
    case kUploadGoodsButton:
        return emit notifier.uploadGoods();
    case kDownloadGoodsButton:
        return emit notifier.downloadGoods();
    case kUpdateDataButton:
        return emit notifier.updateDataMenu();
    case kDeleteGoodsButton:
        return emit notifier.deleteGoods();
    case kImClientButton:
        return emit notifier.startImClient();
    case kFindGoodsButton:
        return emit notifier.findGoods();
    case kTradeManagerButton:
        return emit notifier.openTradeManager();
    case kWebEntryButton:
        return emit notifier.webEntryMenu();
    case kPictureMoveButton:
        return emit notifier.pictureMove();
    case kNewProductButton:
        return emit notifier.openNewProductPage();
    case kSearchDiagnosisButton:
        return emit notifier.searchDiagnosis();
    default:
        return;
    }
}

}  // namespace

// The order matters: the buttons must exist before their states, tooltips and layout are set, and
// the tooltip must be initialised before the layout adds the buttons to it. No enabling rule is
// set yet, so at first only the trade-manager setting can disable a button.
CToolDlg::CToolDlg(int32_t userType, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    for (const SToolButton& spec : kToolButtons) {
        auto* button = new QToolButton(this);
        SetControlId(button, spec.id);
        button->setText(QString::fromUtf16(spec.caption));
        // Every icon at the same size, also where the style has only a small one.
        const QIcon icon = style()->standardIcon(spec.icon);
        button->setIcon(QIcon(
            icon.pixmap(icon.actualSize(QSize(64, 64))).scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        button->setIconSize(QSize(28, 28));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        // The id is captured by value, so the handler needs neither the sender nor the table row.
        connect(button, &QToolButton::clicked, this, [this, id = spec.id] { OnButtonClicked(id); });
        m_buttons.append(button);
        // Twelve of the thirteen buttons are counted here; ShowNewProductButton adds the
        // thirteenth when it is shown.
        if (spec.id != kNewProductButton)
            ++m_visibleCount;
    }
    UpdateButtonStates();
    InitToolTip(m_toolTip, this, GetGuiConfig()->TooltipCtrl);
    // Hidden explicitly, because ShowNewProductButton returns at once when asked for the state
    // already recorded, which is false at this point. For the same reason the first layout of
    // other user types comes from ApplyLanguage.
    GetButton(kNewProductButton)->setVisible(false);
    ShowNewProductButton(userType == 1);
    ApplyLanguage();
}

// Searches by control id, not by position. The calls in this class use the result unchecked, since
// the constructor creates a button for each id of the table.
QToolButton* CToolDlg::GetButton(int id) const {
    for (QToolButton* button : m_buttons) {
        if (GetControlId(button) == id)
            return button;
    }
    return nullptr;
}

// The first button stands for all, as the layout gives them one size. With buttons 64 wide, twelve
// visible ones need (64 + 3) * 12 + 10 = 814 pixels and thirteen need 881.
QSize CToolDlg::GetPreferredSize() const {
    const QSize button = m_buttons.front()->size();
    return QSize((button.width() + 3) * m_visibleCount + 10, button.height());
}

void CToolDlg::ShowNewProductButton(bool show) {
    // Without this check a repeated call would move the visible count a second time and make the
    // preferred width wrong.
    if (show == m_newProductShown)
        return;
    m_newProductShown = show;
    m_visibleCount += show ? 1 : -1;
    GetButton(kNewProductButton)->setVisible(show);
    LayoutButtons();
}

// An empty rule is allowed and enables the buttons again, apart from the trade-manager one when
// its setting is off.
void CToolDlg::SetEnablingRule(EnablingRule rule) {
    m_enablingRule = std::move(rule);
    UpdateButtonStates();
}

// Nothing here watches the rule's inputs or the setting, so this must be called again after either
// changes. The setting has the last word: a rule that allows the trade-manager button cannot
// enable it.
void CToolDlg::UpdateButtonStates() {
    const bool tradeManagerOff = GetCommonConfigHolder().Get()->TradeManager.TradeManagerEnable == u"false";
    for (QToolButton* button : m_buttons) {
        const int id = GetControlId(button);
        bool enabled = !m_enablingRule || m_enablingRule(id);
        if (id == kTradeManagerButton && tradeManagerOff)
            enabled = false;
        button->setEnabled(enabled);
    }
}

void CToolDlg::ApplyLanguage() {
    const auto catalogue = GetMainLanguage();
    // Must come before the layout, which measures the new captions in the new font.
    ApplyDialogTexts(this, catalogue->ToolDlg, m_font);
    LayoutButtons();
}

void CToolDlg::LayoutButtons() {
    const auto catalogue = GetMainLanguage();
    const auto gui = GetGuiConfig();
    m_toolTip.SetBehaviour(gui->TooltipCtrl.Behaviour);
    m_toolTip.SetColorBk(gui->TooltipCtrl.BeginColor, gui->TooltipCtrl.MidColor, gui->TooltipCtrl.EndColor);
    m_toolTip.SetEffectBk(gui->TooltipCtrl.EffectBk, 5);
    m_toolTip.SetTransparency(gui->TooltipCtrl.Transparency);
    m_toolTip.SetMaxTipWidth(gui->TooltipCtrl.MaxWidth + 4);

    // A caption that a translation makes longer widens every button rather than being cut.
    QSize size = ButtonSize(font());
    const QFontMetrics metrics(font());
    // The & that marks a shortcut key is not drawn, so it is left out of the measure. A widest
    // caption of 70 pixels gives 82 and so widens buttons of 64. The hidden new-product button's
    // caption counts too, so showing it does not change the width.
    for (const QToolButton* button : m_buttons)
        size.setWidth(std::max(size.width(), metrics.horizontalAdvance(button->text().remove(u'&')) + 12));
    int x = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        QToolButton* button = m_buttons[i];
        const SToolButton& spec = kToolButtons[i];
        button->resize(size);
        // The hidden button is resized but takes no place, so the next one closes the gap: at
        // width 64 the search-diagnosis button stands at 11 * 67 = 737, and at 804 once the
        // new-product button is shown.
        if (spec.id == kNewProductButton && !m_newProductShown) {
            m_toolTip.AddTool(button, QString());
            continue;
        }
        button->move(x, 0);
        x += size.width() + 3;
        m_toolTip.AddTool(button, catalogue->Tooltips.*spec.tooltip);
    }
    updateGeometry();
}

void CToolDlg::OnButtonClicked(int id) { SendToolMessage(id); }
