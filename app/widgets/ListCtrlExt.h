#pragma once
// A report-style list whose cells can be edited in place: the goods editor's SKU table (price, quantity
// and outer id) and a trade dialog's editable column. The owner fills it as an ordinary table, declares
// which cells are editable and how, and hears of changed cells by signals.
//
// A click on a declared cell opens an editor over it, by this precedence: a drop-down of fixed choices
// (CComboBoxExt), a one-line edit with an input kind (CEditEx), a small command button (CButtonExt). A
// right click on a choice cell opens a text edit instead, so that a value outside the choices can be
// typed. Enter, Down and Up in an edit move it to the next or the previous row of the same column; Esc
// closes it with its cell unchanged.
// Scrolling gives the list the focus first, so an open editor closes (and commits) before its cell moves.
// UI thread only.

#include <QString>
#include <QTableWidget>

#include <cstdint>
#include <vector>

class CButtonExt;
class CComboBoxExt;
class CEditEx;

// In the cell records, item -1 stands for every row and column -1 for every column.
struct SEditableCell {
    int32_t Item = 0;
    int32_t Column = 0;
    int32_t InputKind = 0;  // CEditEx::kText, kInteger, kDecimal, kFreeText
};

struct SButtonCell {
    int32_t Item = 0;
    int32_t Column = 0;
    int32_t Selector = 0;  // the command a press reports; 0 and the others are told apart
};

struct SComboCell {
    int32_t Item = 0;
    int32_t Column = 0;
    QString Options;  // the choices separated by "$"
};

// Colours are 0x00BBGGRR values.
struct SColoredRow {
    int32_t Item = 0;
    uint32_t TextColor = 0;
    uint32_t BackgroundColor = 0xFFFFFF;
};

class CListCtrlExt : public QTableWidget {
    Q_OBJECT

public:
    // Child ids of the in-place editors.
    static constexpr int kEditId = 100;
    static constexpr int kComboId = 110;
    static constexpr int kButtonId = 120;
    // Text limits of the input kinds 0 to 3.
    static constexpr int kTextLimits[4] = {30, 7, 11, 15};
    // The button covers this much of its cell from the left.
    static constexpr int kButtonWidth = 50;
    // A tooltip shows at most this much of a cell's text.
    static constexpr int kToolTipLength = 80;

    explicit CListCtrlExt(QWidget* parent = nullptr);
    ~CListCtrlExt() override;

    void AddEditableCell(int32_t item, int32_t column, int32_t inputKind);
    void AddButtonCell(int32_t item, int32_t column, int32_t selector);
    void AddComboCell(int32_t item, int32_t column, const QString& options);
    void AddColoredRow(int32_t item, uint32_t textColor, uint32_t backgroundColor);
    void SetButtonCaption(const QString& caption) { m_buttonCaption = caption; }
    // Forgets the editable, button and choice cells (the row colours stay); owners call it before
    // refilling the list.
    void ClearCells();

    // The cell last clicked or moved to.
    void GetCurrentCell(int32_t& item, int32_t& column) const;
    // The cell of the last edit opened; false, with the outputs unchanged, before the first.
    bool GetEditorCell(int32_t& item, int32_t& column) const;

    // The first matching entry's input kind, selector or options; false when no entry matches.
    bool FindEditableCell(int32_t item, int32_t column, int32_t& inputKind) const;
    bool FindButtonCell(int32_t item, int32_t column, int32_t& selector) const;
    bool FindComboCell(int32_t item, int32_t column, QString& options) const;
    // The colours a row is painted with: the last entry for it, else black on white.
    void GetRowColors(int32_t item, uint32_t& textColor, uint32_t& backgroundColor) const;
    // The tooltip of the cell at a point of the viewport; empty outside every cell.
    QString CellToolTip(const QPoint& viewportPoint) const;

    // Opens the editor a click on the cell would open; nothing for a cell in none of the arrays. Returns
    // whether one opened.
    bool OpenCellEditor(int32_t item, int32_t column);
    // Moves to the row above (up) or below the current one in the same column, selects it and opens its
    // editor; at the first or last row the editor opens again on the same row.
    void OnMoveEditor(bool up);

    // The editors; null before the first of each kind opened.
    CEditEx* GetEdit() const { return m_edit; }
    CComboBoxExt* GetCombo() const { return m_combo; }
    CButtonExt* GetButton() const { return m_button; }

signals:
    // An edit closed with a changed text; the cell holds it already.
    void cellEdited();
    // The button was pressed; its selector was 0 (buttonPressed) or not (buttonCommand).
    void buttonPressed();
    void buttonCommand();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    QRect CellRect(int32_t item, int32_t column) const;
    QString CellText(int32_t item, int32_t column) const;
    void SetCellText(int32_t item, int32_t column, const QString& text);
    void OpenEdit(const QRect& rect, int32_t inputKind);
    void OpenCombo(const QRect& rect, const QString& options);
    void OpenButton(const QRect& rect, int32_t selector);
    void OnButtonPressed(int32_t selector);
    void OnComboChosen();

    int32_t m_currentItem = 0;
    int32_t m_currentColumn = 0;
    CEditEx* m_edit = nullptr;  // children of the viewport, deleted with it or by the next of their kind
    CButtonExt* m_button = nullptr;
    CComboBoxExt* m_combo = nullptr;
    std::vector<SEditableCell> m_editableCells;
    std::vector<SButtonCell> m_buttonCells;
    std::vector<SColoredRow> m_coloredRows;
    std::vector<SComboCell> m_comboCells;
    QString m_buttonCaption;
};
