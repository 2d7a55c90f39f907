/*
 * Lays one in-place editor of each kind over the cells of a table and paints rows in declared
 * colours. A click, or a move request from an edit, goes to OpenCellEditor, which records the
 * current cell, looks it up in the declared cell lists and opens the matching editor on the
 * viewport. The editors' signals come back to the list, which writes the chosen text, moves on or
 * informs the owner. The current cell is shared by all of these steps, so it has to be set before
 * an editor is opened.
 */
#include "app/widgets/ListCtrlExt.h"

#include "app/widgets/ButtonExt.h"
#include "app/widgets/ComboBoxExt.h"
#include "app/widgets/EditEx.h"
#include "common/widgets/ControlIds.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// The cell's text is cut to this length before it goes into an edit; the limit of the input kind
// may then shorten it further.
constexpr int kCellTextLimit = 255;

// Red sits in the lowest byte: 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
QColor FromColorRef(uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The wildcard counts only on the entry's side. An entry of item -1 and column 2 matches row 5,
// column 2, but not row 5, column 3.
bool Matches(int32_t entryItem, int32_t entryColumn, int32_t item, int32_t column) {
    return (entryItem == item || entryItem == -1) && (entryColumn == column || entryColumn == -1);
}

// Paints each row in its colours (selected rows keep the selection's).
class CRowColorDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's parent, so the delegate does not outlive the pointer it
    // keeps.
    explicit CRowColorDelegate(CListCtrlExt* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    // The base class runs first because it fills the option from the model and would overwrite the
    // colours set here. Only the Text role is changed, not HighlightedText, which is why a
    // selected row keeps its look.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        uint32_t text = 0;
        uint32_t background = 0;
        m_list->GetRowColors(index.row(), text, background);
        option->palette.setColor(QPalette::Text, FromColorRef(text));
        option->backgroundBrush = FromColorRef(background);
    }

private:
    CListCtrlExt* m_list;
};

}  // namespace

CListCtrlExt::CListCtrlExt(QWidget* parent) : QTableWidget(parent) {
    // Qt's own item editors are switched off, so that a click or a key opens none beside the
    // editors of this class.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new CRowColorDelegate(this));
}

CListCtrlExt::~CListCtrlExt() = default;

// Entries are appended without a check for duplicates, and the lookups stop at the first match. A
// wildcard entry added before a specific one therefore hides it; add the specific one first.
void CListCtrlExt::AddEditableCell(int32_t item, int32_t column, int32_t inputKind) {
    m_editableCells.push_back({item, column, inputKind});
}

void CListCtrlExt::AddButtonCell(int32_t item, int32_t column, int32_t selector) {
    m_buttonCells.push_back({item, column, selector});
}

void CListCtrlExt::AddComboCell(int32_t item, int32_t column, const QString& options) {
    m_comboCells.push_back({item, column, options});
}

void CListCtrlExt::AddColoredRow(int32_t item, uint32_t textColor, uint32_t backgroundColor) {
    m_coloredRows.push_back({item, textColor, backgroundColor});
    // The delegate reads the colours while painting, so a repaint is enough to show a new entry.
    viewport()->update();
}

// Only the declarations go; an editor that is already open is not closed by this.
void CListCtrlExt::ClearCells() {
    m_editableCells.clear();
    m_buttonCells.clear();
    m_comboCells.clear();
}

void CListCtrlExt::GetCurrentCell(int32_t& item, int32_t& column) const {
    item = m_currentItem;
    column = m_currentColumn;
}

bool CListCtrlExt::GetEditorCell(int32_t& item, int32_t& column) const {
    if (!m_edit)
        return false;
    item = m_edit->GetRow();
    column = m_edit->GetColumn();
    return true;
}

bool CListCtrlExt::FindEditableCell(int32_t item, int32_t column, int32_t& inputKind) const {
    for (const SEditableCell& cell : m_editableCells) {
        if (Matches(cell.Item, cell.Column, item, column)) {
            inputKind = cell.InputKind;
            return true;
        }
    }
    return false;
}

bool CListCtrlExt::FindButtonCell(int32_t item, int32_t column, int32_t& selector) const {
    for (const SButtonCell& cell : m_buttonCells) {
        if (Matches(cell.Item, cell.Column, item, column)) {
            selector = cell.Selector;
            return true;
        }
    }
    return false;
}

bool CListCtrlExt::FindComboCell(int32_t item, int32_t column, QString& options) const {
    for (const SComboCell& cell : m_comboCells) {
        if (Matches(cell.Item, cell.Column, item, column)) {
            options = cell.Options;
            return true;
        }
    }
    return false;
}

// The loop runs on after a match, which lets a later entry replace an earlier one. Rows are
// compared exactly, so -1 is no wildcard here.
void CListCtrlExt::GetRowColors(int32_t item, uint32_t& textColor, uint32_t& backgroundColor) const {
    textColor = 0;
    backgroundColor = 0xFFFFFF;
    for (const SColoredRow& row : m_coloredRows) {
        if (row.Item == item) {
            textColor = row.TextColor;
            backgroundColor = row.BackgroundColor;
        }
    }
}

QString CListCtrlExt::CellToolTip(const QPoint& viewportPoint) const {
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid())
        return QString();
    return CellText(index.row(), index.column()).left(kToolTipLength);
}

QRect CListCtrlExt::CellRect(int32_t item, int32_t column) const { return visualRect(model()->index(item, column)); }

// A table cell that was never filled has no item and reads as empty text.
QString CListCtrlExt::CellText(int32_t item, int32_t column) const {
    const QTableWidgetItem* cell = this->item(item, column);
    return cell ? cell->text() : QString();
}

void CListCtrlExt::SetCellText(int32_t item, int32_t column, const QString& text) {
    if (QTableWidgetItem* cell = this->item(item, column))
        cell->setText(text);
    else
        setItem(item, column, new QTableWidgetItem(text));
}

// The current cell is stored before the lookup because OpenEdit and OpenCombo read it to find
// their text. It stays changed even when no editor is declared and the result is false.
bool CListCtrlExt::OpenCellEditor(int32_t item, int32_t column) {
    m_currentItem = item;
    m_currentColumn = column;
    const QRect rect = CellRect(item, column);
    QString options;
    int32_t value = 0;
    if (FindComboCell(item, column, options))
        OpenCombo(rect, options);
    else if (FindEditableCell(item, column, value))
        OpenEdit(rect, value);
    else if (FindButtonCell(item, column, value))
        OpenButton(rect, value);
    else
        return false;
    return true;
}

void CListCtrlExt::OpenEdit(const QRect& rect, int32_t inputKind) {
    if (m_edit) {
        // The focus leaving the old edit commits it before it goes.
        setFocus();
        m_edit->hide();
        // Deletion is deferred because this can run inside a signal of the old edit: moveRequested
        // leads through OnMoveEditor back to here, and the sender must survive until its own code
        // returns.
        m_edit->deleteLater();
    }
    // CellRect gives viewport coordinates, so the editor has to be a child of the viewport, not of
    // the list.
    m_edit = new CEditEx(viewport());
    m_edit->CreateForCell(rect, this, kEditId, m_currentItem, m_currentColumn);
    m_edit->SetInputKind(inputKind);
    // The range check guards the array index. Kind 1 allows 7 characters and kind 3 allows 15; a
    // kind outside the table gets no limit here.
    if (inputKind >= 0 && inputKind < 4)
        m_edit->setMaxLength(kTextLimits[inputKind]);
    connect(m_edit, &CEditEx::cellEdited, this, &CListCtrlExt::cellEdited);
    connect(m_edit, &CEditEx::moveRequested, this, &CListCtrlExt::OnMoveEditor);
    m_edit->show();
    const QString text = CellText(m_currentItem, m_currentColumn).left(kCellTextLimit);
    m_edit->setFont(font());
    m_edit->SetStartingText(text);
    m_edit->setText(text);
    m_edit->selectAll();
    m_edit->setFocus();
    viewport()->update();
}

void CListCtrlExt::OpenCombo(const QRect& rect, const QString& options) {
    if (m_combo) {
        setFocus();
        m_combo->hide();
        m_combo->deleteLater();
    }
    m_combo = new CComboBoxExt(viewport());
    SetControlId(m_combo, kComboId);
    m_combo->setGeometry(rect);
    // Empty parts are dropped, so "A$$B$" gives just A and B.
    for (const QString& option : options.split(QLatin1Char('$'), Qt::SkipEmptyParts))
        m_combo->addItem(option);
    m_combo->setFont(font());
    const QString text = CellText(m_currentItem, m_currentColumn);
    // The match is by prefix and ignores case: "re" selects "Red". A text that begins no choice is
    // appended as one more entry, so opening the list does not lose the cell's value.
    int found = m_combo->findText(text, Qt::MatchStartsWith);
    if (found < 0) {
        m_combo->addItem(text);
        found = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(found);
    // Connected only after the entries and the selection are set, so filling the list cannot write
    // to the cell.
    connect(m_combo, &CComboBoxExt::choiceMade, this, &CListCtrlExt::OnComboChosen);
    m_combo->show();
    m_combo->setFocus();
}

void CListCtrlExt::OpenButton(const QRect& rect, int32_t selector) {
    if (m_button) {
        setFocus();
        m_button->hide();
        m_button->deleteLater();
    }
    m_button = new CButtonExt(viewport());
    SetControlId(m_button, kButtonId);
    // In a cell 120 wide the button leaves the right 70 uncovered, so the text there stays
    // visible.
    m_button->setGeometry(QRect(rect.topLeft(), QSize(kButtonWidth, rect.height())));
    m_button->setText(m_buttonCaption);
    m_button->SetSelector(selector);
    m_button->setFont(font());
    connect(m_button, &CButtonExt::pressedWithSelector, this, &CListCtrlExt::OnButtonPressed);
    m_button->show();
    m_button->setFocus();
}

// The selector itself is not passed on; a listener can ask GetCurrentCell for the cell.
void CListCtrlExt::OnButtonPressed(int32_t selector) {
    if (selector != 0)
        emit buttonCommand();
    else
        emit buttonPressed();
}

// cellEdited is not emitted for a choice, since it is relayed from edits only.
void CListCtrlExt::OnComboChosen() {
    if (m_combo)
        SetCellText(m_currentItem, m_currentColumn, m_combo->currentText());
}

// The row is clamped: up from row 0 stays at 0, and down from row 2 of 3 stays at 2.
void CListCtrlExt::OnMoveEditor(bool up) {
    int32_t row = m_currentItem;
    if (up && row > 0)
        --row;
    else if (!up && row + 1 < rowCount())
        ++row;
    m_currentItem = row;
    selectRow(row);
    // Scrolling comes before opening, because the editor is placed by the cell's rectangle at that
    // moment.
    scrollTo(model()->index(row, m_currentColumn));
    OpenCellEditor(row, m_currentColumn);
}

// The base class handles the selection first. A press outside the cells leaves the current cell as
// it was.
void CListCtrlExt::mousePressEvent(QMouseEvent* event) {
    QTableWidget::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    m_currentItem = index.row();
    m_currentColumn = index.column();
    if (event->button() == Qt::LeftButton) {
        OpenCellEditor(m_currentItem, m_currentColumn);
    } else if (event->button() == Qt::RightButton) {
        QString options;
        if (FindComboCell(m_currentItem, m_currentColumn, options))
            OpenEdit(CellRect(m_currentItem, m_currentColumn), CEditEx::kText);
    }
}

void CListCtrlExt::wheelEvent(QWheelEvent* event) {
    // The current row is brought back into view before the wheel step is applied, so scrolling
    // starts from there. The range check covers an empty table and a row that has since been
    // removed.
    if (m_currentItem >= 0 && m_currentItem < rowCount()) {
        selectRow(m_currentItem);
        scrollTo(model()->index(m_currentItem, m_currentColumn));
    }
    setFocus();
    viewport()->update();
    QTableWidget::wheelEvent(event);
}

void CListCtrlExt::scrollContentsBy(int dx, int dy) {
    // An open editor would otherwise move with the cells; taking the focus closes and commits it.
    setFocus();
    QTableWidget::scrollContentsBy(dx, dy);
}

bool CListCtrlExt::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = CellToolTip(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(),
                           CellRect(indexAt(help->pos()).row(), indexAt(help->pos()).column()));
    return true;
}
