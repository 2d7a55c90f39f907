#include "goodseditor/widgets/EditGoodsDlg.h"

#include "app/core/AppNotifier.h"
#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "app/widgets/AnimateZoomRect.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/HeldKeys.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowHelpers.h"
#include "common/widgets/WindowTexts.h"
#include "goodseditor/GoodsSave.h"
#include "goodseditor/widgets/EditGoodsBasicPage.h"
#include "goodseditor/widgets/EditGoodsDescPage.h"
#include "goodseditor/widgets/EditGoodsStoragePage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// The Save animation's time per outline step.
constexpr int kZoomStepMs = 20;
// The least height of the strip below the tabs that still shows the buttons whole.
constexpr int kLeastStripHeight = 30;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
// What a window manager's frame may take around the editor (title bar and borders), left free when the
// editor is fitted to the screen.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;

QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

QString MessageText(QString SMessageTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Messages.*key : CMainLanguage::BuiltIn().Messages.*key;
}

}  // namespace

const QString CEditGoodsDlg::kDropChangesQuestion =
    QStringLiteral("宝贝的修改还没有保存。要放弃这些修改并关闭编辑窗口吗？");

const QString CEditGoodsDlg::kDropPaneChangesQuestion = QStringLiteral("宝贝的修改还没有保存。要放弃这些修改吗？");

const QString CEditGoodsDlg::kMarketRefusesHeading =
    QStringLiteral("宝贝没有保存：市场不会接受下面的内容，请改正后再保存。\r\n");

CEditGoodsDlg::CEditGoodsDlg(SGoodsEditorSource source, QWidget* parent)
    : QDialog(parent), m_source(std::move(source)) {
    SetControlId(this, kDialogId);
    setWindowTitle(QStringLiteral("编辑宝贝"));
    setSizeGripEnabled(true);

    m_tabs = new QTabWidget(this);
    SetControlId(m_tabs, kTabId);
    m_statusLabel = new QLabel(QStringLiteral("宝贝状态"), this);
    SetControlId(m_statusLabel, kStatusLabelId);
    m_statusEdit = new QLineEdit(this);
    SetControlId(m_statusEdit, kStatusEditId);
    m_statusEdit->setReadOnly(true);
    m_saveButton = new QPushButton(QStringLiteral("保存"), this);
    SetControlId(m_saveButton, kSaveId);
    m_saveButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    SetControlId(m_cancelButton, kCancelId);
    m_cancelButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &CEditGoodsDlg::reject);
    // An Esc held down in a cell's editor takes back that cell; its repeats must not close the editor.
    GuardAgainstHeldKeys(this);

    const auto gui = GetGuiConfig();
    setMinimumSize(gui->GoodsEditDlg.MinTrackX, gui->GoodsEditDlg.MinTrackY);
    resize(gui->GoodsEditDlg.IdealWidth + 150, gui->GoodsEditDlg.IdealHeight);

    ApplyTexts();
    CreatePages();
    FitToScreen();
    connect(m_tabs, &QTabWidget::currentChanged, this, &CEditGoodsDlg::OnTabChanged);
    // Every editor hears of changed goods; the one that saved names itself and is skipped.
    connect(&CAppNotifier::Instance(), &CAppNotifier::goodsChanged, this, &CEditGoodsDlg::OnGoodsChanged);
    ReloadGoods();
}

CEditGoodsDlg::~CEditGoodsDlg() {
    // No reload may reach an editor whose pages are going.
    disconnect(&CAppNotifier::Instance(), nullptr, this, nullptr);
}

bool CEditGoodsDlg::EditGoods(IGoodsGroup* group, const std::vector<int32_t>& positions, QWidget* parent) {
    if (!group || positions.empty())
        return false;
    SGoodsEditorSource source;
    source.group = [group] { return group; };
    source.positions = [positions] { return positions; };
    CEditGoodsDlg editor(std::move(source), parent);
    editor.exec();
    return editor.IsSaved();
}

void CEditGoodsDlg::FitToScreen() {
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen || !m_basicPage)
        return;
    // The basic data page at its design size, with the tab bar, the tab frame and the button strip
    // around it, and no narrower than the editor's usual width.
    const QSize page = m_basicPage->GetDesignSize();
    const QSize tabBar = m_tabs->tabBar()->sizeHint();
    const int frame = 2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_tabs) + 4;
    const int strip = std::max(int(GetGuiConfig()->GoodsEditDlg.ControlAreaHeight), kLeastStripHeight);
    QSize wanted(std::max(width(), page.width() + frame), page.height() + tabBar.height() + frame + strip);
    const QRect available = screen->availableGeometry();
    const QSize room(available.width() - kFrameAllowanceWidth, available.height() - kFrameAllowanceHeight);
    // A screen too low for the page: the page scrolls, and its scroll bar must not cover its right edge.
    if (wanted.height() > room.height())
        wanted.rwidth() =
            std::max(wanted.width(), page.width() + frame + m_tabs->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    resize(wanted.boundedTo(room).expandedTo(minimumSize()));
}

void CEditGoodsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog has just been centred over its parent, a place Qt treats as chosen by no one: when the
    // embedded browser later gives the window a new native window, that window would be placed afresh
    // (at the screen's corner without a window manager). The place it was shown at is the editor's.
    if (!m_embedded && !event->spontaneous())
        setAttribute(Qt::WA_Moved);
}

void CEditGoodsDlg::EmbedIn(QWidget* pane) {
    m_embedded = true;
    setParent(pane);
    // A child without caption or frame; the pane gives it its whole area.
    setWindowFlags(Qt::Widget);
    setSizeGripEnabled(false);
    setMinimumSize(0, 0);
    if (pane)
        setGeometry(pane->rect());
    show();
}

void CEditGoodsDlg::SetSource(SGoodsEditorSource source) {
    m_source = std::move(source);
    ReloadGoods();
}

int CEditGoodsDlg::exec() {
    m_modal = true;
    return QDialog::exec();
}

void CEditGoodsDlg::reject() {
    // Embedded, there is nothing to close: the pane shows the editor as long as it exists.
    if (m_embedded)
        return;
    if (isVisible() && !MayDropChanges())
        return;
    QDialog::reject();
}

bool CEditGoodsDlg::MayDropChanges() {
    if (!HasUnsavedChanges())
        return true;
    if (ShowMessageBox(this, m_embedded ? kDropPaneChangesQuestion : kDropChangesQuestion,
                       StringText(&SStringTexts::TxtDescr_MainPage_MainAppName), EMsgButtons::YesNo,
                       EMsgIcon::Question) != EMsgAnswer::Yes)
        return false;
    // Agreed once: whatever lets the goods go next must not ask again.
    MarkPagesUnchanged();
    return true;
}

bool CEditGoodsDlg::HasUnsavedChanges() {
    return !m_goods.Records.empty() &&
           std::any_of(m_pages.begin(), m_pages.end(), [](IEditGoodsPage* page) { return page->HasUnsavedChanges(); });
}

void CEditGoodsDlg::MarkPagesUnchanged() {
    for (IEditGoodsPage* page : m_pages)
        page->MarkUnchanged();
}

// ---- pages -----------------------------------------------------------------------------------------

void CEditGoodsDlg::CreatePages() {
    m_basicPage = new CEditGoodsBasicPage(this);
    AddPageTab(m_basicPage);
    connect(m_basicPage, &CEditGoodsBasicPage::useStandardProduct, this, &CEditGoodsDlg::OnUseStandardProduct);
    m_storagePage = new CEditGoodsStoragePage(m_basicPage, this);
    AddPageTab(m_storagePage);
    m_storagePage->SetDescPage(AddDescriptionPages(this, [this](IEditGoodsPage* page) { AddPageTab(page); }));
    m_tabs->setCurrentIndex(kBasicTab);
    m_currentTab = m_tabs->currentIndex();
}

void CEditGoodsDlg::AddPageTab(IEditGoodsPage* page) {
    m_pages.push_back(page);
    m_tabs->addTab(page->GetPageWidget(), page->GetPageWidget()->windowTitle());
}

void CEditGoodsDlg::OnTabChanged(int index) {
    const int left = m_currentTab;
    if (left >= 0 && left < int(m_pages.size()))
        m_pages[size_t(left)]->PageLeft();
    m_currentTab = index;
    if (index >= 0 && index < int(m_pages.size())) {
        if (!m_pages[size_t(index)]->PageEntered() && left >= 0 && left != index) {
            // The page refused: the seller stays on the tab he came from, which is entered again.
            m_tabs->setCurrentIndex(left);
            return;
        }
        m_pages[size_t(index)]->GetPageWidget()->setFocus();
    }
}

void CEditGoodsDlg::ApplyTexts() {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    ApplyDialogTexts(this, catalogue ? catalogue->EditGoodsDlg : CMainLanguage::BuiltIn().EditGoodsDlg, m_font);
}

void CEditGoodsDlg::ApplyLanguage() {
    ApplyTexts();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->ApplyLanguage();
        m_tabs->setTabText(int(i), m_pages[i]->GetPageWidget()->windowTitle());
    }
    ReloadGoods();
}

void CEditGoodsDlg::RefreshPostageTemplates() {
    if (m_basicPage)
        m_basicPage->FillPostPagesCombo();
}

// ---- loading ---------------------------------------------------------------------------------------

void CEditGoodsDlg::OnGoodsChanged(QObject* sender) {
    if (sender != this)
        ReloadGoods();
}

void CEditGoodsDlg::ReloadGoods() {
    m_positions.clear();
    m_goods = SEditorGoods();
    IUserCenter* center = GetUserCenter();
    const bool loggedIn = center && center->GetLoginedUser();
    IGoodsGroup* group = loggedIn && m_source.group ? m_source.group() : nullptr;
    if (group && m_source.positions) {
        m_positions = m_source.positions();
        if (!m_positions.empty())
            group->GetGoodsRecord(m_positions, m_goods.Records);
        m_goods.GroupFlags = group->GetFlags();
    }
    const bool any = !m_goods.Records.empty();
    EnableChildWindows(this, any);
    m_saveButton->setEnabled(any);
    m_cancelButton->setEnabled(any);
    FillPages();
}

void CEditGoodsDlg::FillPages() {
    const size_t count = m_goods.Records.size();
    if (count == 1)
        setWindowTitle(StringText(&SStringTexts::EditSingleGoods));
    else if (count > 1)
        setWindowTitle(FormatStringText(&SStringTexts::EditMultiGoods, {int(count)}));
    for (IEditGoodsPage* page : m_pages)
        page->LoadGoods(m_goods);
    MarkPagesUnchanged();
    ShowUploadStatus();
}

void CEditGoodsDlg::ShowUploadStatus() {
    const std::vector<SGoodsRecord>& records = m_goods.Records;
    if (records.empty()) {
        m_statusEdit->clear();
        m_statusEdit->setEnabled(false);
        return;
    }
    m_statusEdit->setEnabled(true);
    const QString& first = records.front().UploadFailedMsg;
    const bool same = std::all_of(records.begin(), records.end(),
                                  [&](const SGoodsRecord& record) { return record.UploadFailedMsg == first; });
    m_statusEdit->setText(same ? first : QString());
}

// ---- the standard product --------------------------------------------------------------------------

void CEditGoodsDlg::OnUseStandardProduct() {
    SStandardProductRecord product;
    if (!m_basicPage || !m_basicPage->ApplyStandardProduct(product))
        return;
    for (IEditGoodsPage* page : m_pages) {
        if (page != m_basicPage)
            page->StandardProductApplied(product);
    }
}

// ---- Save ------------------------------------------------------------------------------------------

bool CEditGoodsDlg::Save() {
    if (m_goods.Records.empty() || m_positions.empty())
        return false;
    SBasicPageValues values;
    values.ClientId = m_goods.Records.front().ClientId;
    for (IEditGoodsPage* page : m_pages)
        page->StoreValues(values);

    const QString caption = StringText(&SStringTexts::TxtDescr_MainPage_MainAppName);
    if (!values.NotStored.isEmpty()) {
        ShowMessageBox(this, values.NotStored, caption, EMsgButtons::Ok, EMsgIcon::Warning);
        return false;
    }
    SPreparedGoodsSave prepared;
    QString failure;
    if (!PrepareGoodsSave(values, prepared, failure)) {
        ShowMessageBox(this, failure, caption, EMsgButtons::Ok, EMsgIcon::Warning);
        return false;
    }
    // The marketplace would refuse the goods however the seller answered: it is not stored so.
    if (!prepared.Refusals.isEmpty()) {
        ShowMessageBox(this, kMarketRefusesHeading + prepared.Refusals, caption, EMsgButtons::Ok, EMsgIcon::Warning);
        return false;
    }
    for (size_t i = 1; i < m_pages.size(); ++i)
        prepared.Lines = m_pages[i]->AppendChecks(prepared.Record, prepared.Lines, prepared.Errors);
    if (!prepared.Errors.isEmpty()) {
        const QString text = MessageText(&SMessageTexts::GoodInforHalfbaked) + prepared.Errors;
        if (ShowMessageBox(this, text, caption, EMsgButtons::YesNo, EMsgIcon::Question) != EMsgAnswer::Yes)
            return false;
    }
    if (!CommitGoodsSave(values, failure)) {
        ShowMessageBox(this, failure, caption, EMsgButtons::Ok, EMsgIcon::Warning);
        return false;
    }
    for (IEditGoodsPage* page : m_pages)
        page->GoodsSaved(values);
    MarkPagesUnchanged();

    if (isVisible())
        AnimateZoomRect(frameGeometry(), QRect(m_saveButton->mapToGlobal(QPoint(0, 0)), m_saveButton->size()),
                        kZoomStepMs);
    if (m_source.saved)
        m_source.saved(m_positions.front());
    NotifyAllGoodsChanged(this);
    m_saved = true;
    if (m_modal && !m_embedded)
        accept();
    return true;
}

// ---- layout ----------------------------------------------------------------------------------------

void CEditGoodsDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PositionBottomControls();
}

void CEditGoodsDlg::PositionBottomControls() {
    const auto gui = GetGuiConfig();
    const auto& layout = gui->GoodsEditDlg;
    const QRect client = rect();
    const int strip = std::max(int(layout.ControlAreaHeight), kLeastStripHeight);
    m_tabs->setGeometry(client.adjusted(0, 0, 0, -strip));
    const int top = client.bottom() + 1 - strip + (strip - kButtonHeight) / 2;
    m_saveButton->setGeometry(client.right() + 1 - layout.OKButtonFromRight, top, kButtonWidth, kButtonHeight);
    m_cancelButton->setGeometry(client.right() + 1 - layout.CancelButtonFromRight, top, kButtonWidth, kButtonHeight);
    m_statusLabel->setGeometry(client.left() + 5, top, 78, kButtonHeight);
    m_statusEdit->setGeometry(client.left() + 85, top, std::max(0, client.right() + 1 - layout.OKButtonFromRight - 120),
                              kButtonHeight);
}
