#include "app/widgets/EditEx.h"

#include "common/SellerCode.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>

#include <memory>

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent) {
    // A drop would bypass the filter.
    setAcceptDrops(false);
}

void CEditEx::CreateForCell(const QRect& rect, QTableWidget* list, int id, int32_t row, int32_t column) {
    m_list = list;
    SetControlId(this, id);
    m_row = row;
    m_column = column;
    if (list)
        setParent(list->viewport());
    setGeometry(rect);
}

bool CEditEx::AcceptsTyped(int32_t kind, QChar typed, const QString& current) {
    switch (kind) {
    case kText:
        return !QStringLiteral("\"',:;").contains(typed);
    case kInteger:
        return typed >= u'0' && typed <= u'9';
    case kDecimal:
        if (typed == u'.')
            return !current.contains(u'.');
        return typed >= u'0' && typed <= u'9';
    default:
        return true;
    }
}

QString CEditEx::GetText() const { return m_kind == kText ? ToFullWidthSeparators(text()) : text(); }

QString CEditEx::FilterPasted(int32_t kind, const QString& pasted) {
    const QString trimmed = pasted.trimmed();
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    switch (kind) {
    case kText:
        for (const QChar c : trimmed) {
            if (QStringLiteral("\"',:;").contains(c))
                return QString();
        }
        return trimmed;
    case kInteger:
        for (const QChar c : trimmed) {
            if (!isDigit(c))
                return QString();
        }
        return trimmed;
    case kDecimal: {
        for (const QChar c : trimmed) {
            if (!isDigit(c) && c != u'.')
                return QString();
        }
        // The longest leading part that reads as a number: digits with at most one point.
        qsizetype end = 0;
        bool point = false;
        while (end < trimmed.size() && (isDigit(trimmed[end]) || (trimmed[end] == u'.' && !point))) {
            point = point || trimmed[end] == u'.';
            ++end;
        }
        bool ok = false;
        const double value = trimmed.left(end).toDouble(&ok);
        return QString::number(ok ? value : 0.0, 'f', 2);
    }
    default:
        return trimmed;
    }
}

void CEditEx::PasteFiltered() {
    const QString text = FilterPasted(m_kind, GetUiServices().GetClipboardText());
    if (!text.isEmpty())
        insert(text);
}

void CEditEx::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        emit moveRequested(false);
        return;
    case Qt::Key_Up:
        emit moveRequested(true);
        return;
    case Qt::Key_Escape:
        // Takes back this cell's typing only: the key stops here, and the window around the list stays.
        CancelEdit();
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteFiltered();
        return;
    }
    // Cut, copy, paste and undo with Ctrl always pass; other typed characters go through the filter.
    const QString typed = event->text();
    if (!(event->modifiers() & Qt::ControlModifier) && !typed.isEmpty() && typed.front().isPrint()) {
        for (const QChar c : typed) {
            if (!AcceptsTyped(m_kind, c, text()))
                return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CEditEx::CancelEdit() {
    setText(m_startingText);
    hide();
    if (m_list)
        m_list->setFocus();
}

void CEditEx::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The context menu and the drop-down of a completer take the focus for a moment only.
    if (event->reason() == Qt::PopupFocusReason || !isVisible())
        return;
    // A text left as it was opened is not written back, even where its full-width form would differ.
    const bool changed = text() != m_startingText;
    const QString current = GetText();
    hide();
    if (!changed || !m_list)
        return;
    m_startingText = current;
    QTableWidgetItem* item = m_list->item(m_row, m_column);
    if (!item) {
        m_list->setItem(m_row, m_column, new QTableWidgetItem(current));
    } else {
        item->setText(current);
    }
    emit cellEdited();
}

void CEditEx::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        if (action->objectName() == u"edit-paste") {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &CEditEx::PasteFiltered);
        }
    }
    menu->exec(event->globalPos());
}
