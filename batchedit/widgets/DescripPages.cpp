/*
 * Builds the four description pages and turns their inputs into calls on the host's batch. Edits
 * only mark earlier results as stale, clear the match column or switch Save; the batch is changed
 * when ShowMatches or Apply runs, and put back by a reset. The search and delete pages remember
 * whether their last run still fits the inputs and reuse its matches if so, while the other two
 * pages run afresh at each Apply. Every constructor ends in ResetControls, which already calls the
 * host, so the host's batch must exist before a page is made.
 */
#include "batchedit/widgets/DescripPages.h"

#include "app/core/DescTemplate.h"
#include "app/widgets/DescTemplateCommands.h"
#include "common/GuiConfig.h"
#include "common/MainLanguage.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "common/widgets/WindowTexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// All four pages give their note this same id, so it identifies the note only within one page.
constexpr int kNoteId = 1558;

const QString& NoteText() {
    static const QString text = QStringLiteral("提示：使用此高级功能，面向html源码，操作不慎可能导致显示异常。");
    return text;
}

// Returns the widget with its own type, so that making it, giving it an id and storing it fit in
// one expression.
template <class Widget>
Widget* WithId(Widget* widget, int id) {
    SetControlId(widget, id);
    return widget;
}

// The red note every description page carries: the pages work on the source, where a slip breaks the look.
QLabel* MakeNote(QWidget* page) {
    auto* note = WithId(new QLabel(NoteText(), page), kNoteId);
    note->setWordWrap(true);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    note->setPalette(palette);
    return note;
}

// Falls back to 102400 without a configuration. A limit of 0 means no limit and becomes INT_MAX,
// as does a value too large for an int, which would otherwise turn negative and refuse every text.
int TextLimit() {
    const ref_ptr<CGuiConfig> gui = GetGuiConfig();
    const unsigned limit = gui ? gui->BatEditDescriptionPage.NewContentTextLength : 102400u;
    return limit == 0 || limit > unsigned(INT_MAX) ? INT_MAX : int(limit);
}

// Set on an edit while the program itself puts a text in (a template): the limit is the seller's typing's.
constexpr char kProgramTextProperty[] = "programText";

// A multi-line source edit that takes at most `limit` characters from the seller: an edit that would go
// past the limit is undone whole, as a limited edit control refuses the typing or the paste; nothing is
// cut off.
QPlainTextEdit* MakeSourceEdit(QWidget* page, int id) {
    auto* edit = WithId(new QPlainTextEdit(page), id);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Read once when the edit is made, so a later change of the configuration does not reach an
    // existing edit.
    const int limit = TextLimit();
    // Connected before any page handler. Qt calls slots in the order of connection, so the pages'
    // own textChanged handlers run after the undo and read the text that was really kept.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        // characterCount() includes the document's closing paragraph mark, so an empty edit
        // reports 1. With a limit of 102400, a text of 102401 characters reports 102402, gives
        // 102401 here and is undone.
        if (edit->document()->characterCount() - 1 <= limit || edit->property(kProgramTextProperty).toBool())
            return;
        // The undo changes the text again; without the blocker it would emit a second textChanged
        // and enter this handler anew.
        const QSignalBlocker blocker(edit);
        edit->undo();
    });
    return edit;
}

// The flag must be set before setPlainText, which emits textChanged before it returns, and cleared
// after it, so that the seller's next typing is limited again. Signals are not blocked: the page's
// handler still has to see the new text and enable Save.
void SetProgramText(QPlainTextEdit* edit, const QString& text) {
    edit->setProperty(kProgramTextProperty, true);
    edit->setPlainText(text);
    edit->setProperty(kProgramTextProperty, false);
}

// The member pointer picks the page's section of the language texts. The local lang reference must
// outlive texts, which may point into that language object.
void ApplyPageTexts(CBatEidtBasePropPage* page, const QString& caption, TextMap CMainLanguage::*section) {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const CMainLanguage& texts = lang ? *lang : CMainLanguage::BuiltIn();
    std::optional<QFont> font;
    ApplyDialogTexts(page, texts.*section, font);
    page->SetCaption(caption);
}

// Falls back twice: to the built-in language when none is loaded, and to the built-in string when
// the loaded language has an empty one. The result is returned as a copy, because value may refer
// into an object that lang holds only until the return.
QString LangString(QString SStringTexts::*text) {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const QString& value = lang ? (*lang).Strings.*text : CMainLanguage::BuiltIn().Strings.*text;
    return value.isEmpty() ? CMainLanguage::BuiltIn().Strings.*text : value;
}

// The ids are taken in the order case, width, spaces, line breaks, whatever their numeric order:
// the search page passes 1564 for spaces and 1563 for line breaks.
SDescOptionBoxes MakeOptionBoxes(QWidget* page, const std::array<int, 4>& ids) {
    SDescOptionBoxes boxes;
    boxes.ignoreCase = WithId(new QCheckBox(QStringLiteral("忽略大小写"), page), ids[0]);
    boxes.ignoreWidth = WithId(new QCheckBox(QStringLiteral("忽略全半角"), page), ids[1]);
    boxes.ignoreSpaces = WithId(new QCheckBox(QStringLiteral("忽略空格符"), page), ids[2]);
    boxes.ignoreLineBreaks = WithId(new QCheckBox(QStringLiteral("忽略换行符"), page), ids[3]);
    return boxes;
}

void ShowOptions(const SDescOptionBoxes& boxes, const batchedit::SDescSearchOptions& options) {
    // The blockers matter because options may be the page's own m_options, which OnOptionsChanged
    // rewrites from the boxes. With all four boxes checked and all options off, unchecking the
    // first would store off, on, on, on, and the other three boxes would then stay checked.
    const QSignalBlocker a(boxes.ignoreCase), b(boxes.ignoreWidth), c(boxes.ignoreSpaces), d(boxes.ignoreLineBreaks);
    boxes.ignoreCase->setChecked(options.IgnoreCase);
    boxes.ignoreWidth->setChecked(options.IgnoreWidth);
    boxes.ignoreSpaces->setChecked(options.IgnoreSpaces);
    boxes.ignoreLineBreaks->setChecked(options.IgnoreLineBreaks);
}

// The values are matched to the fields by position, so this order must follow the declaration of
// SDescSearchOptions; a swapped pair would still compile.
batchedit::SDescSearchOptions ReadOptions(const SDescOptionBoxes& boxes) {
    return {boxes.ignoreCase->isChecked(), boxes.ignoreWidth->isChecked(), boxes.ignoreSpaces->isChecked(),
            boxes.ignoreLineBreaks->isChecked()};
}

// The row has no parent yet; the caller's addLayout takes ownership of it. The stretch at the end
// keeps the boxes together on the left.
QHBoxLayout* OptionRow(const SDescOptionBoxes& boxes) {
    auto* row = new QHBoxLayout();
    for (QCheckBox* box : {boxes.ignoreCase, boxes.ignoreWidth, boxes.ignoreSpaces, boxes.ignoreLineBreaks})
        row->addWidget(box);
    row->addStretch(1);
    return row;
}

}  // namespace

// ---- search and replace ---------------------------------------------------------------------------------

CDescripSearchReplacePage::CDescripSearchReplacePage(IDescripPageHost& operation, QWidget* parent)
    : CBatEidtBasePropPage(kDialogId, parent), m_operation(operation) {
    auto* searchLabel = WithId(new QLabel(QStringLiteral("查找HTML源码："), this), 1560);
    m_boxes = MakeOptionBoxes(this, {1559, 1561, 1564, 1563});
    m_search = MakeSourceEdit(this, kSearchEditId);
    auto* replaceLabel = WithId(new QLabel(QStringLiteral("替换为HTML源码："), this), 1562);
    m_showMatches = WithId(new QPushButton(QStringLiteral("查看匹配情况"), this), kShowMatchesId);
    m_replace = MakeSourceEdit(this, kReplaceEditId);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(searchLabel);
    top->addLayout(OptionRow(m_boxes), 1);
    layout->addLayout(top);
    layout->addWidget(m_search, 1);
    auto* middle = new QHBoxLayout();
    middle->addWidget(replaceLabel);
    middle->addStretch(1);
    middle->addWidget(m_showMatches);
    layout->addLayout(middle);
    layout->addWidget(m_replace, 1);
    layout->addWidget(MakeNote(this));

    for (QCheckBox* box : {m_boxes.ignoreCase, m_boxes.ignoreWidth, m_boxes.ignoreSpaces, m_boxes.ignoreLineBreaks})
        connect(box, &QCheckBox::toggled, this, &CDescripSearchReplacePage::OnOptionsChanged);
    connect(m_search, &QPlainTextEdit::textChanged, this, &CDescripSearchReplacePage::OnSearchChanged);
    // A new replacement makes the last run stale but leaves Save and the match button alone, since
    // both depend on the search text only. An empty replacement is therefore accepted.
    connect(m_replace, &QPlainTextEdit::textChanged, this, [this] {
        m_operation.ClearMatchColumn();
        m_replaced = false;
    });
    connect(m_showMatches, &QPushButton::clicked, this, &CDescripSearchReplacePage::ShowMatches);

    ApplyPageTexts(this, LangString(&SStringTexts::SearchReplaceTitle), &CMainLanguage::DescripSearchReplaceDlg);
    ResetControls();
}

QString CDescripSearchReplacePage::SearchText() const { return m_search->toPlainText(); }
QString CDescripSearchReplacePage::ReplacementText() const { return m_replace->toPlainText(); }

// Reads all four boxes again instead of tracking the one toggled. Nothing is searched here; the
// cleared flag makes the next ShowMatches or Apply do it.
void CDescripSearchReplacePage::OnOptionsChanged() {
    m_options = ReadOptions(m_boxes);
    m_operation.ClearMatchColumn();
    m_replaced = false;
}

// Typing does not search. It only drops the old counts and marks the results stale, and
// NotifyChanged is left out when the seller has emptied the edit.
void CDescripSearchReplacePage::OnSearchChanged() {
    m_operation.ClearMatchColumn();
    m_replaced = false;
    const bool hasSearch = !SearchText().isEmpty();
    m_showMatches->setEnabled(hasSearch);
    m_operation.EnableSave(hasSearch);
    if (hasSearch)
        NotifyChanged();
}

void CDescripSearchReplacePage::ResetControls() {
    m_operation.ClearMatchColumn();
    // The options are set before ShowOptions, which copies them to the boxes with signals blocked,
    // so the field and the boxes agree afterwards.
    m_options = batchedit::SDescSearchOptions{};
    ShowOptions(m_boxes, m_options);
    {
        // With the signals blocked, OnSearchChanged does not run for the clearing, so the flag,
        // the match button and Save are set by hand below.
        const QSignalBlocker blockSearch(m_search), blockReplace(m_replace);
        m_search->clear();
        m_replace->clear();
    }
    m_replaced = false;
    m_matches.clear();
    m_showMatches->setEnabled(false);
    m_operation.EnableSave(false);
    m_operation.Batch().Restore();
}

void CDescripSearchReplacePage::ShowMatches() {
    // One SearchReplace call yields the matches and also changes the batch. A second click with
    // the same inputs skips it and only sends the kept counts again; any edit or option change
    // clears m_replaced and forces a new run.
    if (!m_replaced) {
        m_matches = m_operation.Batch().SearchReplace(SearchText(), ReplacementText(), m_options);
        m_replaced = true;
    }
    m_operation.ShowMatchCounts(m_matches);
}

void CDescripSearchReplacePage::Apply() {
    // Without a search text there is nothing to replace, so the batch goes back to its stored
    // descriptions, and the flag is cleared because the batch no longer holds a replacement.
    if (SearchText().isEmpty()) {
        m_operation.Batch().Restore();
        m_replaced = false;
        return;
    }
    // When the results are current the batch already holds the replacements, so nothing is run and
    // no counts are sent.
    if (!m_replaced)
        ShowMatches();
}

// ---- delete head or tail --------------------------------------------------------------------------------

CDescripDeletePartPage::CDescripDeletePartPage(IDescripPageHost& operation, QWidget* parent)
    : CBatEidtBasePropPage(kDialogId, parent), m_operation(operation) {
    auto* findLabel = WithId(new QLabel(QStringLiteral("查找过滤："), this), 1567);
    m_boxes = MakeOptionBoxes(this, {1568, 1569, 1570, 1571});
    auto* whereLabel = WithId(new QLabel(QStringLiteral("去除位置："), this), 1572);
    m_head =
        WithId(new QRadioButton(QStringLiteral("删首部，去除所输入的源码以上的所有源码（输入的源码不去除）"), this),
               kHeadRadioId);
    m_tail =
        WithId(new QRadioButton(QStringLiteral("删尾部，去除所输入的源码以下的所有源码（输入的源码不去除）"), this),
               kTailRadioId);
    m_found = MakeSourceEdit(this, kFoundEditId);
    m_showMatches = WithId(new QPushButton(QStringLiteral("查看匹配情况"), this), kShowMatchesId);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(findLabel);
    top->addLayout(OptionRow(m_boxes), 1);
    layout->addLayout(top);
    auto* where = new QGridLayout();
    where->addWidget(whereLabel, 0, 0);
    where->addWidget(m_head, 0, 1);
    where->addWidget(m_tail, 1, 1);
    where->setColumnStretch(1, 1);
    layout->addLayout(where);
    layout->addWidget(m_found, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(MakeNote(this), 1);
    bottom->addWidget(m_showMatches);
    layout->addLayout(bottom);

    for (QCheckBox* box : {m_boxes.ignoreCase, m_boxes.ignoreWidth, m_boxes.ignoreSpaces, m_boxes.ignoreLineBreaks})
        connect(box, &QCheckBox::toggled, this, &CDescripDeletePartPage::OnOptionsChanged);
    connect(m_found, &QPlainTextEdit::textChanged, this, &CDescripDeletePartPage::OnFoundChanged);
    // clicked is emitted for the seller's click but not for setChecked, so SetMode can check a
    // radio without calling OnModeChosen.
    connect(m_head, &QRadioButton::clicked, this, [this] { OnModeChosen(1); });
    connect(m_tail, &QRadioButton::clicked, this, [this] { OnModeChosen(0); });
    connect(m_showMatches, &QPushButton::clicked, this, &CDescripDeletePartPage::ShowMatches);

    ApplyPageTexts(this, LangString(&SStringTexts::DeletePartTitle), &CMainLanguage::DescripDeletePartDlg);
    // Options and mode are put on the controls here because this page's ResetControls leaves both
    // as they are, unlike the search page, whose reset also returns the options to their defaults.
    ShowOptions(m_boxes, m_options);
    SetMode(m_mode);
    ResetControls();
}

QString CDescripDeletePartPage::FoundText() const { return m_found->toPlainText(); }

void CDescripDeletePartPage::OnOptionsChanged() {
    m_options = ReadOptions(m_boxes);
    m_current = false;
    m_operation.ClearMatchColumn();
}

// The found text alone decides whether Save and the match button are enabled; the options and the
// mode have no part in it.
void CDescripDeletePartPage::OnFoundChanged() {
    m_current = false;
    const bool hasFound = !FoundText().isEmpty();
    m_operation.EnableSave(hasFound);
    m_showMatches->setEnabled(hasFound);
    m_operation.ClearMatchColumn();
    if (hasFound)
        NotifyChanged();
}

// A click on the radio that is already checked still marks the results stale, but only a real
// change of mode goes through SetMode and restores the batch.
void CDescripDeletePartPage::OnModeChosen(int mode) {
    m_current = false;
    if (mode != m_mode) {
        m_mode = mode;
        SetMode(mode);
    }
}

// Restoring drops a cut made for the other end. Any mode but 1 checks the tail radio. The radios
// share a parent and are exclusive by Qt's default, so checking one unchecks the other.
void CDescripDeletePartPage::SetMode(int mode) {
    m_mode = mode;
    m_operation.Batch().Restore();
    (mode == 1 ? m_head : m_tail)->setChecked(true);
}

void CDescripDeletePartPage::ResetControls() {
    m_operation.ClearMatchColumn();
    m_operation.Batch().Restore();
    m_operation.EnableSave(false);
    {
        // Blocked so that OnFoundChanged does not run; the lines around this do its work of
        // clearing the column, the flag, Save and the button.
        const QSignalBlocker blocker(m_found);
        m_found->clear();
    }
    m_current = false;
    m_matches.clear();
    m_showMatches->setEnabled(false);
}

void CDescripDeletePartPage::ShowMatches() {
    // Mode 1 cuts the head and any other value the tail. DeletePart changes the batch and returns
    // the matches together, so while m_current holds, only the kept counts are sent again.
    if (!m_current) {
        m_matches = m_operation.Batch().DeletePart(
            FoundText(), m_mode == 1 ? batchedit::EDescCut::Head : batchedit::EDescCut::Tail, m_options);
        m_current = true;
    }
    m_operation.ShowMatchCounts(m_matches);
}

// Unlike the search page, this goes through ShowMatches even when the results are current, so the
// counts are sent at each Apply with a found text.
void CDescripDeletePartPage::Apply() {
    if (FoundText().isEmpty())
        m_operation.Batch().Restore();
    else
        ShowMatches();
}

// ---- add head and tail ----------------------------------------------------------------------------------

CDescripAddHeadTailPage::CDescripAddHeadTailPage(IDescripPageHost& operation, QWidget* parent)
    : CBatEidtBasePropPage(kDialogId, parent), m_operation(operation) {
    auto* headLabel = WithId(new QLabel(QStringLiteral("首部添加："), this), 1574);
    m_head = MakeSourceEdit(this, kHeadEditId);
    auto* tailLabel = WithId(new QLabel(QStringLiteral("尾部添加："), this), 1573);
    m_tail = MakeSourceEdit(this, kTailEditId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headLabel);
    layout->addWidget(m_head, 1);
    layout->addWidget(tailLabel);
    layout->addWidget(m_tail, 1);
    layout->addWidget(MakeNote(this));
    // Both edits share one handler that looks at both texts: clearing the head while the tail
    // still holds text keeps Save enabled.
    for (QPlainTextEdit* edit : {m_head, m_tail})
        connect(edit, &QPlainTextEdit::textChanged, this, [this] {
            m_operation.EnableSave(HasInput());
            if (HasInput())
                NotifyChanged();
        });
    ApplyPageTexts(this, LangString(&SStringTexts::AddHeadTailTitle), &CMainLanguage::DescripAddHeadTailDlg);
    ResetControls();
}

bool CDescripAddHeadTailPage::HasInput() const {
    return !m_head->toPlainText().isEmpty() || !m_tail->toPlainText().isEmpty();
}

void CDescripAddHeadTailPage::ResetControls() {
    m_operation.EnableSave(false);
    m_operation.Batch().Restore();
    // Without the blockers, clearing the head while the tail still has text would call
    // EnableSave(true) and NotifyChanged in the middle of the reset.
    const QSignalBlocker blockHead(m_head), blockTail(m_tail);
    m_head->clear();
    m_tail->clear();
}

// Both texts are passed as they are, so one of them may be empty. No results flag is kept, so the
// batch is asked again at each call.
void CDescripAddHeadTailPage::Apply() { m_operation.Batch().AddHeadTail(m_head->toPlainText(), m_tail->toPlainText()); }

// ---- new content ----------------------------------------------------------------------------------------

CDescripUseNewContentPage::CDescripUseNewContentPage(IDescripPageHost& operation, QWidget* parent)
    : CBatEidtBasePropPage(kDialogId, parent), m_operation(operation) {
    auto* contentLabel = new QLabel(QStringLiteral("新内容："), this);
    m_content = MakeSourceEdit(this, kContentEditId);
    m_insertTemplate = WithId(new QPushButton(QStringLiteral("插入Zanvel模板"), this), kInsertTemplateId);
    m_downloadTemplate = WithId(new QPushButton(QStringLiteral("下载模板"), this), kDownloadTemplateId);
    // Held for the rest of the constructor because tips may refer into this language object.
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const STooltipTexts& tips = lang ? lang->Tooltips : CMainLanguage::BuiltIn().Tooltips;
    m_insertTemplate->setToolTip(tips.InsertTemplateBtnTip);
    m_downloadTemplate->setToolTip(tips.DownLoadTemplateBtnTip);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(contentLabel);
    top->addStretch(1);
    top->addWidget(m_insertTemplate);
    top->addWidget(m_downloadTemplate);
    layout->addLayout(top);
    layout->addWidget(m_content, 1);
    layout->addWidget(MakeNote(this));

    // Also runs when a template is inserted, which is how Save becomes enabled without any typing.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
        const bool hasContent = !m_content->toPlainText().isEmpty();
        m_operation.EnableSave(hasContent);
        if (hasContent)
            NotifyChanged();
    });
    connect(m_insertTemplate, &QPushButton::clicked, this, &CDescripUseNewContentPage::OnInsertTemplate);
    connect(m_downloadTemplate, &QPushButton::clicked, this, &CDescripUseNewContentPage::OnDownloadTemplate);

    ApplyPageTexts(this, LangString(&SStringTexts::UseNewTitle), &CMainLanguage::DescripUseNewDlg);
    // An empty path hides both template buttons until the operation supplies the category's path.
    SetTemplatePath(QString());
    ResetControls();
}

// The template path and its buttons survive a reset; only the content, Save and the batch go back.
void CDescripUseNewContentPage::ResetControls() {
    {
        const QSignalBlocker blocker(m_content);
        m_content->clear();
    }
    m_operation.EnableSave(false);
    m_operation.Batch().Restore();
}

void CDescripUseNewContentPage::SetTemplatePath(const QString& path) {
    // A path that fails the check is stored as empty, so TemplatePath() and the two buttons always
    // agree and a refused path never reaches the template commands.
    m_templatePath = IsRelativeTemplatePath(path) ? path : QString();
    m_insertTemplate->setVisible(!m_templatePath.isEmpty());
    m_downloadTemplate->setVisible(!m_templatePath.isEmpty());
}

bool CDescripUseNewContentPage::TemplateButtonsVisible() const {
    // isVisibleTo asks whether a button would show if the page did. The operation hides its pages
    // at first, and isVisible() would then be false even with a valid path.
    return m_insertTemplate->isVisibleTo(this) && m_downloadTemplate->isVisibleTo(this);
}

void CDescripUseNewContentPage::Apply() { m_operation.Batch().UseNewContent(m_content->toPlainText()); }

void CDescripUseNewContentPage::OnInsertTemplate() {
    const QString text = TemplateTextToInsert(this, m_templatePath);
    // An empty result leaves the seller's content in place. Otherwise the template replaces it
    // whole, and SetProgramText lets it be longer than the typing limit.
    if (!text.isEmpty())
        SetProgramText(m_content, text);
}

void CDescripUseNewContentPage::OnDownloadTemplate() { DownloadTemplateToChosenFile(this, m_templatePath); }
