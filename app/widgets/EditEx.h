#pragma once
// The single-line edit that the editable list (app/widgets/ListCtrlExt.h) opens over one of its cells.
// Its input kind filters what can be typed or pasted; when it loses the focus it writes a changed text
// into its cell, tells the list (cellEdited) and hides; Enter, Down and Up ask the list to move the
// editor to the next or the previous row; Esc closes it with its cell as it was (nothing is written, and
// the key goes no further: the window around the list stays open). The list keeps the row and column in
// it after it hides, until the next edit replaces it. UI thread only.

#include <QLineEdit>
#include <QString>

#include <cstdint>

class QTableWidget;

class CEditEx : public QLineEdit {
    Q_OBJECT

public:
    // Input kinds.
    static constexpr int32_t kText = 0;      // refuses " ' , : and ;, which the stored texts use as separators
    static constexpr int32_t kInteger = 1;   // digits only
    static constexpr int32_t kDecimal = 2;   // digits and one "."; a paste becomes its decimal reading, "%.2f"
    static constexpr int32_t kFreeText = 3;  // anything (so is every other kind)

    explicit CEditEx(QWidget* parent = nullptr);

    // Places the edit over the cell (`rect` in the list's viewport, of which the edit becomes a child),
    // gives it the control id and remembers the cell.
    void CreateForCell(const QRect& rect, QTableWidget* list, int id, int32_t row, int32_t column);
    void SetInputKind(int32_t kind) { m_kind = kind; }
    int32_t GetInputKind() const { return m_kind; }
    // The text the edit was opened with; leaving the edit with it writes nothing.
    void SetStartingText(const QString& text) { m_startingText = text; }
    int32_t GetRow() const { return m_row; }
    int32_t GetColumn() const { return m_column; }

    // The text as the cell takes it: in the text kind the separators a pasted or stored text may still
    // hold become their full-width forms (：；’”，); other kinds give the text as it is.
    QString GetText() const;

    // Whether a typed character passes the kind's filter, given the text the edit holds.
    static bool AcceptsTyped(int32_t kind, QChar typed, const QString& current);
    // The text a paste inserts, or an empty text when the kind refuses it (or there is nothing to
    // insert). The pasted text loses its blanks at both ends first; in the decimal kind a text of digits
    // and points becomes its leading decimal reading with two places ("1.2.3" 1.20, "" 0.00).
    static QString FilterPasted(int32_t kind, const QString& pasted);
    // Pastes the clipboard's text through the kind's filter; the clipboard itself is left as it is.
    void PasteFiltered();
    // Closes the edit without writing its text; the list takes the focus.
    void CancelEdit();

signals:
    // Left with a changed text, which the cell already holds.
    void cellEdited();
    // Enter or Down (up false), Up (up true).
    void moveRequested(bool up);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTableWidget* m_list = nullptr;
    int32_t m_kind = kText;
    int32_t m_row = 0;
    int32_t m_column = 0;
    QString m_startingText;
};
