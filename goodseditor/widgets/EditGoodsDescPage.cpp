/*
 * Lets one HTML description be edited in three tabs that share a single CDescriptionText: a
 * browser design view, a plain source edit and a preview. Loading goods fills the shared text; the
 * editing tab being left writes its content into it, and the tab being entered shows it, so
 * PageLeft of one tab has to run before PageEntered of the next. While an editing tab is current
 * its widget may be ahead of the shared text, which is why saving and change checks look at the
 * widget as well. The design view also keeps the body as the browser wrote it back, so that the
 * browser's own rewriting of the HTML is not taken for an edit.
 */
#include "goodseditor/widgets/EditGoodsDescPage.h"

#include "app/core/DescInsertText.h"
#include "app/core/DescTemplate.h"
#include "app/widgets/DescTemplateCommands.h"
#include "app/widgets/DescWebViews.h"
#include "app/widgets/GoodsDescPreviewPage.h"
#include "app/widgets/InsertImageDlg.h"
#include "app/widgets/PictureSpaceDlg.h"
#include "common/CommonConfiguration.h"
#include "common/MainLanguage.h"
#include "common/TextFormat.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"
#include "goodseditor/GoodsChecks.h"
#include "goodseditor/VisibleDescription.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Limit given to WaitLoaded after each LoadDocument, 20 seconds, so that a page that never
// finishes loading cannot hold the editor for good.
constexpr int kLoadTimeoutMs = 20000;

QString AppName() { return GetMainLanguage()->Strings.TxtDescr_MainPage_MainAppName; }

const ref_ptr<CMainLanguage> Lang() { return GetMainLanguage(); }

// The key is a pointer to a member, so the same key picks the text from the loaded language or,
// when there is none, from the built-in one.
QString MessageText(QString SMessageTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Messages.*key : CMainLanguage::BuiltIn().Messages.*key;
}

// Finds the one description that the goods have in common, compared character by character. "A",
// "A" gives "A"; "A", "B" gives an empty text with differing set. No goods also give an empty
// text, but with differing false, so an empty result alone does not tell the cases apart.
QString CommonDescription(const SEditorGoods& goods, bool& differing) {
    differing = false;
    if (goods.Records.empty())
        return {};
    const QString& first = goods.Records.front().Description;
    for (const SGoodsRecord& record : goods.Records)
        if (record.Description != first) {
            differing = true;
            return {};
        }
    return first;
}

}  // namespace

// ---- the shared text -----------------------------------------------------------------------------

void CDescriptionText::Load(const SEditorGoods& goods) {
    // Drops whatever was typed before. Each of the three pages calls this on the same object when
    // goods are loaded, which ends in the same state as one call as long as nothing is edited in
    // between.
    m_hasGoods = !goods.Records.empty();
    m_text = CommonDescription(goods, m_differing);
    m_unchanged = m_text;
    m_changed = false;
}

// Setting the text it already has is no change, so a tab can hand its content over on leaving
// without marking the goods as edited. Going from "a" to "b" and back to "a" does leave m_changed
// set, as only the last text is compared.
void CDescriptionText::SetText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    m_changed = true;
}

// Never overwrites a text of the seller's: the description goes in only where the present text is
// empty once normalised. True tells the calling page that the shared text has changed and its
// widget has to follow.
bool CDescriptionText::FillEmpty(const QString& description) {
    if (!m_hasGoods || description.isEmpty() || !NormalizeDescription(m_text).isEmpty())
        return false;
    SetText(description);
    return true;
}

// ---- the design view -----------------------------------------------------------------------------

CEditGoodsDescPage::CEditGoodsDescPage(CDescriptionText& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setWindowTitle(QStringLiteral("编辑宝贝描述"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // BuildBars puts its row into layout() itself, so the layout has to exist by now, and the view
    // holder is added afterwards to end up below the bars.
    BuildBars();
    // Stays empty until View() creates the browser in it on first use; building the page does not
    // cost a browser.
    m_viewHolder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(m_viewHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewHolder, 1);
    // An empty path hides the template bar until a category with a template is set. It needs
    // m_templateBar, so it cannot move above BuildBars.
    SetTemplatePath(QString());
    ApplyLanguage();
}

// Most buttons are just a browser command name, sometimes with a value, that ends in RunCommand.
// Those that need a dialog or a check first call a method or a lambda of their own.
void CEditGoodsDescPage::BuildBars() {
    const ref_ptr<CMainLanguage> lang = Lang();
    const STooltipTexts& tips = lang->Tooltips;
    auto* bars = new QWidget(this);
    auto* barsLayout = new QHBoxLayout(bars);
    barsLayout->setContentsMargins(2, 2, 2, 2);
    barsLayout->setSpacing(4);

    m_fontBar = new QToolBar(bars);
    m_fontName = new QComboBox(m_fontBar);
    // Editable, so that a font not installed here can be typed in as well.
    m_fontName->setEditable(true);
    m_fontName->addItems(QFontDatabase::families());
    m_fontName->setMinimumWidth(140);
    // No entry is selected at the start, so the box does not claim a font for the text. Only a
    // choice by the user emits textActivated, so filling the box runs no command.
    m_fontName->setCurrentIndex(-1);
    connect(m_fontName, &QComboBox::textActivated, this, &CEditGoodsDescPage::ApplyFontName);
    m_fontSize = new QComboBox(m_fontBar);
    const QString sizes[] = {lang->Strings.HtmlFontSize1, lang->Strings.HtmlFontSize2, lang->Strings.HtmlFontSize3,
                             lang->Strings.HtmlFontSize4, lang->Strings.HtmlFontSize5, lang->Strings.HtmlFontSize6,
                             lang->Strings.HtmlFontSize7};
    // The entry's data is the HTML font size, which runs from 1 (smallest) to 7 (largest). The
    // first entry gets 7 - 0 = 7 and the last 7 - 6 = 1, so the list goes from large to small.
    for (int i = 0; i < 7; ++i)
        m_fontSize->addItem(sizes[i], 7 - i);
    m_fontSize->setCurrentIndex(-1);
    connect(m_fontSize, &QComboBox::activated, this, &CEditGoodsDescPage::ApplyFontSizeIndex);
    m_fontBar->addWidget(m_fontName);
    m_fontBar->addWidget(m_fontSize);

    // Name and value are captured by copy because the action fires long after these references
    // have gone. The action is returned so that the caller can still style it, as is done for the
    // bold button.
    const auto command = [this](QToolBar* bar, const QString& text, const QString& tip, const QString& name,
                                const QString& value = QString()) {
        QAction* action = bar->addAction(text);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, [this, name, value] { RunCommand(name, value); });
        return action;
    };
    m_formatBar = new QToolBar(bars);
    auto* blockButton = new QToolButton(m_formatBar);
    blockButton->setText(QStringLiteral("样式"));
    blockButton->setToolTip(tips.EditGoodsFormat);
    blockButton->setPopupMode(QToolButton::InstantPopup);
    auto* blockMenu = new QMenu(blockButton);
    const QStringList names{QStringLiteral("普通"),   QStringLiteral("标题 1"),     QStringLiteral("标题 2"),
                            QStringLiteral("标题 3"), QStringLiteral("标题 4"),     QStringLiteral("标题 5"),
                            QStringLiteral("标题 6"), QStringLiteral("已编排格式"), QStringLiteral("地址")};
    // The position in this menu is the index into BlockFormats(): entry 1 is "h1", entry 7 is
    // "pre", entry 8 is "address". An entry added or moved here has to be added or moved there
    // too.
    for (int i = 0; i < names.size(); ++i)
        connect(blockMenu->addAction(names[i]), &QAction::triggered, this, [this, i] { ApplyBlockFormat(i); });
    blockButton->setMenu(blockMenu);
    m_formatBar->addWidget(blockButton);
    QFont bold = font();
    bold.setBold(true);
    command(m_formatBar, QStringLiteral("B"), tips.EditGoodsTextBold, QStringLiteral("bold"))->setFont(bold);
    command(m_formatBar, QStringLiteral("I"), tips.EditGoodsTextItalic, QStringLiteral("italic"));
    command(m_formatBar, QStringLiteral("U"), tips.EditGoodsTextUnderLine, QStringLiteral("underline"));
    command(m_formatBar, QStringLiteral("S"), tips.EditGoodsTextDelLine, QStringLiteral("strikeThrough"));
    m_formatBar->addSeparator();
    // A cancelled colour dialog returns an invalid colour; without the check it would be applied
    // as a colour.
    connect(m_formatBar->addAction(QStringLiteral("字色")), &QAction::triggered, this, [this] {
        const QColor colour = QColorDialog::getColor(Qt::black, this);
        if (colour.isValid())
            ApplyTextColour(colour);
    });
    connect(m_formatBar->addAction(QStringLiteral("底色")), &QAction::triggered, this, [this] {
        const QColor colour = QColorDialog::getColor(Qt::white, this);
        if (colour.isValid())
            ApplyBackColour(colour);
    });
    command(m_formatBar, QStringLiteral("1."), tips.EditGoodsNumberList, QStringLiteral("insertOrderedList"));
    command(m_formatBar, QStringLiteral("•"), tips.EditGoodsBulletList, QStringLiteral("insertUnorderedList"));
    m_formatBar->addSeparator();
    command(m_formatBar, QStringLiteral("⇤"), tips.EditGoodsOutdent, QStringLiteral("outdent"));
    command(m_formatBar, QStringLiteral("⇥"), tips.EditGoodsIndent, QStringLiteral("indent"));
    command(m_formatBar, QStringLiteral("左"), tips.EditGoodsLeftJustify, QStringLiteral("justifyLeft"));
    command(m_formatBar, QStringLiteral("中"), tips.EditGoodsCenterJustify, QStringLiteral("justifyCenter"));
    command(m_formatBar, QStringLiteral("右"), tips.EditGoodsRightJustify, QStringLiteral("justifyRight"));

    m_editBar = new QToolBar(bars);
    command(m_editBar, QStringLiteral("复制"), tips.EditGoodsDescCopy, QStringLiteral("copy"));
    command(m_editBar, QStringLiteral("剪切"), tips.EditGoodsDescCut, QStringLiteral("cut"));
    command(m_editBar, QStringLiteral("粘贴"), tips.EditGoodsDescPaste, QStringLiteral("paste"));
    command(m_editBar, QStringLiteral("删除"), tips.EditGoodsDescDelete, QStringLiteral("forwardDelete"));
    m_editBar->addSeparator();
    command(m_editBar, QStringLiteral("撤销"), tips.EditGoodsDescUndo, QStringLiteral("undo"));
    command(m_editBar, QStringLiteral("重做"), tips.EditGoodsDescRedo, QStringLiteral("redo"));
    m_editBar->addSeparator();
    // The counterpart of command for buttons that call a method of the page taking no arguments.
    const auto action = [this](QToolBar* bar, const QString& text, const QString& tip,
                               void (CEditGoodsDescPage::*slot)()) {
        QAction* added = bar->addAction(text);
        added->setToolTip(tip);
        connect(added, &QAction::triggered, this, slot);
    };
    action(m_editBar, QStringLiteral("网络图片"), tips.EditGoodsDescInsertNetImg,
           &CEditGoodsDescPage::InsertWebPicture);
    action(m_editBar, QStringLiteral("本地图片"), tips.EditGoodsDescInsertLocalImg,
           &CEditGoodsDescPage::InsertLocalPicture);
    action(m_editBar, QStringLiteral("空间图片"), tips.EditGoodsDescInsertSpaceImg,
           &CEditGoodsDescPage::InsertSpacePicture);
    action(m_editBar, QStringLiteral("Flash"), tips.EditGoodsDescInsertFlash, &CEditGoodsDescPage::InsertFlash);
    // Runs only if the dialog was confirmed and the trimmed input passes IsWebAddress; otherwise
    // the selection stays as it was and no message is shown.
    connect(m_editBar->addAction(QStringLiteral("链接")), &QAction::triggered, this, [this] {
        bool ok = false;
        const QString address = QInputDialog::getText(this, QStringLiteral("超级链接"), QStringLiteral("地址："),
                                                      QLineEdit::Normal, QStringLiteral("http://"), &ok);
        if (ok && IsWebAddress(address.trimmed()))
            RunCommand(QStringLiteral("createLink"), address.trimmed());
    });
    command(m_editBar, QStringLiteral("去链接"), tips.EditGoodsDescUnLink, QStringLiteral("unlink"));
    command(m_editBar, QStringLiteral("水平线"), tips.EditGoodsDescHoriLine, QStringLiteral("insertHorizontalRule"));
    // This button and the next send the same command and differ only in the value, "true" to float
    // the element and "false" to put it back into the text flow.
    command(m_editBar, QStringLiteral("浮动"), tips.EditGoodsDescElement_Absolute, QStringLiteral("absolutePosition"),
            QStringLiteral("true"));
    command(m_editBar, QStringLiteral("嵌入"), tips.EditGoodsDescElement_Static, QStringLiteral("absolutePosition"),
            QStringLiteral("false"));
    m_editBar->addSeparator();
    action(m_editBar, QStringLiteral("字数"), tips.EditGoodsDescWordCount, &CEditGoodsDescPage::ShowWordCount);

    // A bar of its own, so that SetTemplatePath can show or hide both template buttons at once.
    m_templateBar = new QToolBar(bars);
    QAction* insertTemplate = m_templateBar->addAction(QStringLiteral("插入Zanvel模板"));
    insertTemplate->setToolTip(tips.InsertTemplateBtnTip);
    connect(insertTemplate, &QAction::triggered, this, &CEditGoodsDescPage::InsertTemplate);
    QAction* downloadTemplate = m_templateBar->addAction(QStringLiteral("下载模板"));
    downloadTemplate->setToolTip(tips.DownLoadTemplateBtnTip);
    connect(downloadTemplate, &QAction::triggered, this, &CEditGoodsDescPage::DownloadTemplate);

    auto* column = new QVBoxLayout();
    auto* firstRow = new QHBoxLayout();
    firstRow->addWidget(m_fontBar);
    firstRow->addWidget(m_formatBar, 1);
    firstRow->addWidget(m_templateBar);
    auto* secondRow = new QHBoxLayout();
    secondRow->addWidget(m_editBar, 1);
    column->addLayout(firstRow);
    column->addLayout(secondRow);
    barsLayout->addLayout(column);
    // The cast relies on the constructor having set a QVBoxLayout as the page's layout.
    static_cast<QVBoxLayout*>(layout())->addWidget(bars);
}

// Creates the browser on the first call and returns the same one afterwards. The result is null
// where it cannot be created, so callers have to check it; m_view then stays null and the next
// call tries again.
IDescDesignView* CEditGoodsDescPage::View() {
    if (!m_view) {
        m_view = CreateDescDesignView(m_viewHolder);
        if (!m_view)
            return nullptr;
        m_viewHolder->layout()->addWidget(m_view->Widget());
        // The menu is built anew for each click because its enabled items depend on the selection
        // and clipboard of that moment. It is deleted once exec returns, rather than piling up as
        // a child of the page.
        m_view->SetContextMenuHandler([this](const QPoint& at) {
            std::unique_ptr<QMenu> menu(BuildContextMenu());
            menu->exec(at);
        });
        // Text that was loaded or typed in the source tab before the browser existed gets into it
        // here. m_view is already set, which LoadDocument requires.
        LoadDocument(m_text.Text());
        m_view->Widget()->setEnabled(m_text.HasGoods());
    }
    return m_view;
}

// Puts the description into the configured frame in place of %s and loads the whole document;
// without goods the document is empty.
void CEditGoodsDescPage::LoadDocument(const QString& description) {
    if (!m_view)
        return;
    const QString frame = GetCommonConfigHolder().Get()->BizRules.DescAppendHead;
    static const QString builtIn = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" /></head>"
        "<body>%s</body></html>");
    m_view->LoadDocument(m_text.HasGoods() ? FormatText(frame, builtIn, {description}) : QString());
    m_view->WaitLoaded(kLoadTimeoutMs);
    // Read back only after the wait, since the browser may write the same HTML differently, for
    // instance "<P>a" as "<p>a</p>". Later edits are found by comparing with this body; compared
    // with the loaded text, an untouched page could count as edited.
    m_shownBody = m_view->BodyHtml();
}

// Before the browser exists the shared text stands in for the body, so counting characters does
// not have to create one.
QString CEditGoodsDescPage::BodyHtml() { return m_view ? m_view->BodyHtml() : m_text.Text(); }

// Without a browser only the shared text is loaded; View() brings it in when the browser is first
// needed.
void CEditGoodsDescPage::LoadGoods(const SEditorGoods& goods) {
    // The category's template comes from the sale-properties page, which reads the category's features
    // on every load and category change (SetTemplatePath).
    m_text.Load(goods);
    if (m_view) {
        m_view->Widget()->setEnabled(m_text.HasGoods());
        LoadDocument(m_text.Text());
    }
}

// The browser is read only while this is the current tab; at other times PageLeft has already
// moved its body to the shared text, which the source tab may have changed since. If the body
// cannot be read whole, Description is left alone and NotStored carries the reason to the caller.
void CEditGoodsDescPage::StoreValues(SBasicPageValues& values) {
    if (m_active && m_view) {
        QString html;
        if (m_view->ReadBodyHtml(html) != EDescBodyRead::Whole) {
            // The body may lack what the seller typed last: storing it would lose that silently.
            values.NotStored = MessageText(&SMessageTexts::DescInputUnconfirmedSave);
            return;
        }
        m_text.SetText(html);
    }
    if (m_text.ShouldStore())
        values.Description = m_text.Text();
}

// Brings in what another tab did to the shared text. The body is set only where it differs, and
// m_shownBody is then read back from the browser, not copied from the text, because the browser
// may have rewritten it. The tab opens even where no browser can be made.
bool CEditGoodsDescPage::PageEntered() {
    m_active = true;
    if (IDescDesignView* view = View()) {
        if (m_text.HasGoods() && view->BodyHtml() != m_text.Text()) {
            view->SetBodyHtml(m_text.Text());
            m_shownBody = view->BodyHtml();
        }
    }
    return true;
}

// Compares the live body with m_shownBody rather than with the shared text, so the browser's
// rewriting alone does not count. Nothing is taken over by asking; edits already handed over are
// covered by the shared text's own flag.
bool CEditGoodsDescPage::HasUnsavedChanges() {
    if (m_active && m_view && m_text.HasGoods()) {
        QString html;
        // A body that cannot be read whole may hold what the seller typed last.
        if (m_view->ReadBodyHtml(html) != EDescBodyRead::Whole || html != m_shownBody)
            return true;
    }
    return m_text.Changed();
}

// The body now on screen becomes the new base of comparison; otherwise edits just saved would
// still be reported as unsaved.
void CEditGoodsDescPage::MarkUnchanged() {
    m_text.MarkUnchanged();
    if (m_view)
        m_shownBody = m_view->BodyHtml();
}

// The live body goes into the shared text first, because FillEmpty judges that text. A partly read
// body is good enough here: whatever was read of it can already keep the product's description
// from replacing the seller's.
void CEditGoodsDescPage::StandardProductApplied(const SStandardProductRecord& product) {
    // The view shows the seller's latest text while it is the current tab: that text is the one looked at.
    if (m_active && m_view && m_text.HasGoods()) {
        QString html;
        if (m_view->ReadBodyHtml(html) != EDescBodyRead::Unreadable)
            m_text.SetText(html);
    }
    if (m_text.FillEmpty(product.desc) && m_active && m_view)
        m_view->SetBodyHtml(m_text.Text());
}

// Hands the body to the shared text for the next tab. Anything short of a whole read brings a
// warning, but a partly read body is still handed on; only an unreadable one ends the step early.
void CEditGoodsDescPage::PageLeft() {
    m_active = false;
    if (!m_view)
        return;
    QString html;
    const EDescBodyRead read = m_view->ReadBodyHtml(html);
    if (read != EDescBodyRead::Whole)
        ShowMessageBox(this, MessageText(&SMessageTexts::DescInputUnconfirmed), AppName(), EMsgButtons::Ok,
                       EMsgIcon::Warning);
    // A body that could not be read at all is no text of the seller's: the shared text stays as it was.
    if (read == EDescBodyRead::Unreadable)
        return;
    // Too long a text is only reported, not refused: it still goes to the shared text below. A
    // count equal to the maximum passes.
    if (CountCharsOutsideTags(html) > MaxChars())
        ShowWordCount();
    // A body the seller left as it was shown is the shared text in the browser's writing: the text stays.
    if (m_text.HasGoods() && html != m_shownBody)
        m_text.SetText(html);
}

namespace {

// A page's section of the language pack: its caption (the tab's text) and font.
void ApplyPageTexts(QWidget* page, const QString& builtInTitle, TextMap CMainLanguage::*section) {
    // Set first, so the page has a caption even where the language's section has none. The section
    // is a pointer to a member, which lets the three pages share this function and fall back to
    // the same section of the built-in language.
    page->setWindowTitle(builtInTitle);
    const ref_ptr<CMainLanguage> lang = Lang();
    std::optional<QFont> font;
    ApplyDialogTexts(page, lang ? (*lang).*section : CMainLanguage::BuiltIn().*section, font);
}

}  // namespace

void CEditGoodsDescPage::ApplyLanguage() {
    ApplyPageTexts(this, QStringLiteral("编辑宝贝描述"), &CMainLanguage::EditGoodsDescPage);
}

// Read from the configuration on each call instead of being kept, so a changed limit applies to
// the next count.
int CEditGoodsDescPage::MaxChars() const { return GetCommonConfigHolder().Get()->BizRules.DescMaxChars; }

// The path is kept for InsertTemplate and DownloadTemplate. Both are reached from the template
// bar, which an empty path hides.
void CEditGoodsDescPage::SetTemplatePath(const QString& path) {
    m_templatePath = path;
    m_templateBar->setVisible(!path.isEmpty());
}

// isVisibleTo asks whether the bar would show if the page did; isVisible would answer false
// whenever another tab is in front.
bool CEditGoodsDescPage::TemplateBarVisible() const { return m_templateBar->isVisibleTo(this); }

// Goes through View(), so the first command may create the browser. Where there is none, the
// command is dropped without a message.
void CEditGoodsDescPage::RunCommand(const QString& command, const QString& value) {
    if (IDescDesignView* view = View())
        view->ExecCommand(command, value);
}

// HexRgb gives "#rrggbb" without an alpha part, so pure red is sent as "#ff0000".
void CEditGoodsDescPage::ApplyTextColour(const QColor& colour) {
    RunCommand(QStringLiteral("foreColor"), colour.name(QColor::HexRgb));
}

void CEditGoodsDescPage::ApplyBackColour(const QColor& colour) {
    RunCommand(QStringLiteral("backColor"), colour.name(QColor::HexRgb));
}

// The size comes from the entry's data, not from its position: index 0 sends "7" and index 6 sends
// "1". An index outside the list, such as -1 for no selection, does nothing.
void CEditGoodsDescPage::ApplyFontSizeIndex(int index) {
    if (index < 0 || index >= m_fontSize->count())
        return;
    RunCommand(QStringLiteral("fontSize"), QString::number(m_fontSize->itemData(index).toInt()));
}

// The box can be typed into, so blanks around the name are cut and a blank name runs no command.
void CEditGoodsDescPage::ApplyFontName(const QString& name) {
    if (!name.trimmed().isEmpty())
        RunCommand(QStringLiteral("fontName"), name.trimmed());
}

// Built once and returned by reference, which stays valid for the rest of the run. The order is
// that of the block menu in BuildBars.
const QStringList& CEditGoodsDescPage::BlockFormats() {
    static const QStringList tags{QStringLiteral("p"),  QStringLiteral("h1"),  QStringLiteral("h2"),
                                  QStringLiteral("h3"), QStringLiteral("h4"),  QStringLiteral("h5"),
                                  QStringLiteral("h6"), QStringLiteral("pre"), QStringLiteral("address")};
    return tags;
}

void CEditGoodsDescPage::ApplyBlockFormat(int index) {
    if (index >= 0 && index < BlockFormats().size())
        RunCommand(QStringLiteral("formatBlock"), BlockFormats()[index]);
}

// Counts the live body if there is a browser, so it also covers text not yet handed to the shared
// text. The error icon appears only above the maximum: with a limit of 100, a count of 100 is
// still information and 101 is an error.
void CEditGoodsDescPage::ShowWordCount() {
    const int count = CountCharsOutsideTags(BodyHtml());
    const int max = MaxChars();
    const ref_ptr<CMainLanguage> lang = Lang();
    ShowMessageBox(this,
                   FormatText(lang->Messages.DescrHTMLSourceLength,
                              CMainLanguage::BuiltIn().Messages.DescrHTMLSourceLength, {count, max}),
                   AppName(), EMsgButtons::Ok, count > max ? EMsgIcon::Error : EMsgIcon::Information);
}

// False means nothing was inserted: no browser, no goods, or the view itself declined.
bool CEditGoodsDescPage::InsertHtmlElement(const QString& tag, const SHtmlAttributes& attributes) {
    IDescDesignView* view = View();
    return view && m_text.HasGoods() && view->InsertElement(tag, attributes);
}

void CEditGoodsDescPage::InsertWebPicture() {
    IDescDesignView* view = View();
    if (!view || !m_text.HasGoods())
        return;
    SImageInitialValues initial;
    // If a picture is selected, its address and layout values fill the dialog beforehand;
    // otherwise the dialog gets a null pointer and starts without them.
    const bool selected =
        view->SelectedPicture(initial.src, initial.alt, initial.align, initial.border, initial.hspace, initial.vspace);
    QStringList addresses;
    SHtmlAttributes attributes;
    if (!RunInsertImageDialog(this, EInsertImageMode::Web, selected ? &initial : nullptr, addresses, attributes))
        return;
    for (const QString& address : addresses) {
        // Each picture has its own src, followed by the attributes chosen once for all of them.
        // Two addresses with a border of 1 give two img elements that differ only in src.
        SHtmlAttributes all{{QStringLiteral("src"), address}};
        all.insert(all.end(), attributes.begin(), attributes.end());
        view->InsertElement(QStringLiteral("img"), all);
    }
}

// Works like InsertWebPicture, except that the dialog returns files, each turned into an address
// by LocalPictureAddress, and a selected picture is not used to fill it.
void CEditGoodsDescPage::InsertLocalPicture() {
    IDescDesignView* view = View();
    if (!view || !m_text.HasGoods())
        return;
    QStringList files;
    SHtmlAttributes attributes;
    if (!RunInsertImageDialog(this, EInsertImageMode::Local, nullptr, files, attributes))
        return;
    for (const QString& file : files) {
        SHtmlAttributes all{{QStringLiteral("src"), LocalPictureAddress(file)}};
        all.insert(all.end(), attributes.begin(), attributes.end());
        view->InsertElement(QStringLiteral("img"), all);
    }
}

// Checked before the dialog opens, so the seller does not choose pictures that cannot be placed.
// The chosen items come back through the callback, and InsertHtmlElement checks the view and the
// goods again for each.
void CEditGoodsDescPage::InsertSpacePicture() {
    if (!View() || !m_text.HasGoods())
        return;
    InsertPictureSpaceItems(
        this, EPictureSpaceMode::Picture,
        [this](const QString& tag, const SHtmlAttributes& attributes) { InsertHtmlElement(tag, attributes); });
}

void CEditGoodsDescPage::InsertFlash() {
    if (!View() || !m_text.HasGoods())
        return;
    InsertPictureSpaceItems(
        this, EPictureSpaceMode::Flash,
        [this](const QString& tag, const SHtmlAttributes& attributes) { InsertHtmlElement(tag, attributes); });
}

// Places the template in front of the present body and loads both as a new document. m_shownBody
// keeps the earlier body, so the inserted template counts as an unsaved change and PageLeft passes
// it on to the shared text.
void CEditGoodsDescPage::InsertTemplate() {
    IDescDesignView* view = View();
    if (!view || !m_text.HasGoods())
        return;
    const QString text = TemplateTextToInsert(this, m_templatePath);
    if (text.isEmpty())
        return;
    const QString body = view->BodyHtml();
    m_view->LoadDocument(text + body);
    m_view->WaitLoaded(kLoadTimeoutMs);
}

void CEditGoodsDescPage::DownloadTemplate() { DownloadTemplateToChosenFile(this, m_templatePath); }

// The enabled states are those of the moment of building, so a menu is good for one showing only.
// The caller deletes it after use; the parent would otherwise keep it until the page goes.
QMenu* CEditGoodsDescPage::BuildContextMenu() {
    auto* menu = new QMenu(this);
    IDescDesignView* view = View();
    const bool canCopy = view && view->QueryCommand(QStringLiteral("copy")).enabled;
    const bool canPaste = view && view->QueryCommand(QStringLiteral("paste")).enabled;
    // run is copied into the connection, so the action keeps working after this function has
    // returned.
    const auto item = [&](int id, const QString& text, bool enabled, const std::function<void()>& run) {
        QAction* added = menu->addAction(text);
        SetControlId(added, id);
        added->setEnabled(enabled);
        connect(added, &QAction::triggered, this, run);
    };
    // Cutting needs a selection just as copying does, so the state of "copy" decides for both.
    item(33134, QStringLiteral("剪贴(&T)"), canCopy, [this] { RunCommand(QStringLiteral("cut")); });
    item(33135, QStringLiteral("复制(&C)"), canCopy, [this] { RunCommand(QStringLiteral("copy")); });
    item(33136, QStringLiteral("粘贴(&P)"), canPaste, [this] { RunCommand(QStringLiteral("paste")); });
    menu->addSeparator();
    item(33137, QStringLiteral("插入网络图片..."), true, [this] { InsertWebPicture(); });
    item(33138, QStringLiteral("插入本地图片..."), true, [this] { InsertLocalPicture(); });
    item(33139, QStringLiteral("插入图片空间图片..."), true, [this] { InsertSpacePicture(); });
    menu->addSeparator();
    item(33140, QStringLiteral("插入FLASH..."), true, [this] { InsertFlash(); });
    // A link is made from the selected content, hence the same condition as for copying.
    item(33141, QStringLiteral("编辑超级链接(&H)..."), canCopy, [this] {
        bool ok = false;
        const QString address = QInputDialog::getText(this, QStringLiteral("超级链接"), QStringLiteral("地址："),
                                                      QLineEdit::Normal, QStringLiteral("http://"), &ok);
        if (ok && IsWebAddress(address.trimmed()))
            RunCommand(QStringLiteral("createLink"), address.trimmed());
    });
    menu->addSeparator();
    item(33144, QStringLiteral("字数统计"), true, [this] { ShowWordCount(); });
    // The language pack's texts for the items, where it has them.
    const ref_ptr<CMainLanguage> lang = Lang();
    // Comes after the last item has been added, so that the whole menu gets its texts.
    ApplyMenuTexts(menu, lang ? lang->EditGoodsDescMenu : CMainLanguage::BuiltIn().EditGoodsDescMenu);
    return menu;
}

// ---- the source ----------------------------------------------------------------------------------

CHtmlSrcPage::CHtmlSrcPage(CDescriptionText& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setWindowTitle(QStringLiteral("HTML源代码"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QPlainTextEdit(this);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(m_edit);
    ApplyLanguage();
    // characterCount includes the closing paragraph mark, so "abc" counts as 4 and one is taken
    // off. m_warned is set before the message box, which runs its own event loop, and keeps
    // further typing from bringing the message up at each key; loading goods or entering the tab
    // clears it.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_edit->document()->characterCount() - 1 > kMaxChars && !m_warned) {
            m_warned = true;
            ShowMessageBox(this, Lang()->Strings.HtmlSrcTooLong, AppName(), EMsgButtons::Ok, EMsgIcon::Warning);
        }
    });
}

void CHtmlSrcPage::LoadGoods(const SEditorGoods& goods) {
    m_text.Load(goods);
    m_edit->setEnabled(m_text.HasGoods());
    m_edit->setPlainText(m_text.Text());
    // Cleared after setPlainText, which itself emits textChanged, so the next edit of a text that
    // is still too long warns again.
    m_warned = false;
}

// While this tab is current the edit may be ahead of the shared text and is taken over first; at
// other times PageLeft has done that.
void CHtmlSrcPage::StoreValues(SBasicPageValues& values) {
    if (m_active)
        TakeText();
    if (m_text.ShouldStore())
        values.Description = m_text.Text();
}

// Only compares and takes nothing over, so asking leaves the shared text as it is. The edit counts
// only while its tab is current, since the design view may have moved the shared text on
// meanwhile.
bool CHtmlSrcPage::HasUnsavedChanges() {
    return (m_active && m_text.HasGoods() && m_edit->toPlainText() != m_text.Text()) || m_text.Changed();
}

// Copies the edit into the shared text. False means the text is longer than kMaxChars: the seller
// is told and the shared text keeps its earlier value. Exactly kMaxChars still passes. Without
// goods nothing is copied, but the result is true.
bool CHtmlSrcPage::TakeText() {
    const QString text = m_edit->toPlainText();
    if (text.size() > kMaxChars) {
        ShowMessageBox(this, Lang()->Strings.HtmlSrcTooLong, AppName(), EMsgButtons::Ok, EMsgIcon::Warning);
        return false;
    }
    if (m_text.HasGoods())
        m_text.SetText(text);
    return true;
}

bool CHtmlSrcPage::PageEntered() {
    m_active = true;
    m_warned = false;
    // Set only where it differs, because setPlainText resets the cursor and the undo history,
    // which an unchanged text should keep.
    if (m_edit->toPlainText() != m_text.Text())
        m_edit->setPlainText(m_text.Text());
    return true;
}

void CHtmlSrcPage::PageLeft() {
    m_active = false;
    TakeText();
}

// If the edit holds too much text to be taken over, it is certainly not empty, so there is nothing
// for the product's description to fill.
void CHtmlSrcPage::StandardProductApplied(const SStandardProductRecord& product) {
    // The edit shows the seller's latest text while it is the current tab: that text is the one looked at.
    if (m_active && !TakeText())
        return;
    // A hidden edit is left alone: PageEntered compares it with the shared text and updates it
    // when the tab is opened.
    if (m_text.FillEmpty(product.desc) && m_active)
        m_edit->setPlainText(m_text.Text());
}

void CHtmlSrcPage::ApplyLanguage() { ApplyPageTexts(this, QStringLiteral("HTML源代码"), &CMainLanguage::HtmlSrcPage); }

// ---- the preview ---------------------------------------------------------------------------------

CEditGoodsPreviewTab::CEditGoodsPreviewTab(CDescriptionText& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setWindowTitle(QStringLiteral("宝贝描述预览"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_preview = new CGoodsDescPreviewPage(this);
    layout->addWidget(m_preview);
    ApplyLanguage();
}

// A hidden preview is not redrawn, as PageEntered will do it. A visible one takes the description
// from the record, because the shared text is empty when the goods differ.
void CEditGoodsPreviewTab::LoadGoods(const SEditorGoods& goods) {
    m_text.Load(goods);
    // Several goods with differing descriptions preview the first one's.
    if (isVisible() && !goods.Records.empty())
        m_preview->ShowDescription(goods.Records.front().Description);
}

bool CEditGoodsPreviewTab::PageEntered() {
    // A description that shows nothing (empty, or only blanks and empty tags) leaves a blank page and
    // nothing to look at: the tab is refused, and the seller told why. Judged by the text, not by the browser, so that
    // the answer holds where the browser cannot be made.
    const QString text = m_text.Text();
    // Shown before the check, so that a refused tab does not keep the previous description in its
    // preview.
    m_preview->ShowDescription(text);
    if (DescriptionShowsAnything(text))
        return true;
    // The tab that does not open says why, or the seller takes the preview for broken.
    ShowMessageBox(this, MessageText(&SMessageTexts::DescPreviewShowsNothing), AppName(), EMsgButtons::Ok,
                   EMsgIcon::Information);
    return false;
}

void CEditGoodsPreviewTab::ApplyLanguage() {
    ApplyPageTexts(this, QStringLiteral("宝贝描述预览"), &CMainLanguage::GoodsDescPreviewPage);
}

// Creates the three tabs around one text and hands them to add in the order design, source,
// preview. The pages hold the text by reference, so it has to live as long as they are used. The
// design page is returned because it is the one that takes the category's template path.
CEditGoodsDescPage* AddDescriptionPages(QWidget* owner, const std::function<void(IEditGoodsPage*)>& add) {
    auto* text = new CDescriptionText(owner);
    auto* design = new CEditGoodsDescPage(*text, owner);
    add(design);
    add(new CHtmlSrcPage(*text, owner));
    add(new CEditGoodsPreviewTab(*text, owner));
    return design;
}
