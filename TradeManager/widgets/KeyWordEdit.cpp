/*
 * Two single-shot timers turn typing into delayed signals: the first change leads to the first
 * load, later changes to a query.
 */
#include "TradeManager/widgets/KeyWordEdit.h"

#include "common/widgets/ControlIds.h"

#include <QKeyEvent>

CKeyWordEdit::CKeyWordEdit(QWidget* parent) : QLineEdit(parent) {
    SetControlId(this, kEditId);
    m_queryTimer.setSingleShot(true);
    m_queryTimer.setInterval(kQueryDelayMs);
    m_firstLoadTimer.setSingleShot(true);
    m_firstLoadTimer.setInterval(kFirstLoadDelayMs);
    connect(&m_queryTimer, &QTimer::timeout, this, &CKeyWordEdit::queryRequested);
    connect(&m_firstLoadTimer, &QTimer::timeout, this, &CKeyWordEdit::firstLoadRequested, Qt::QueuedConnection);
    connect(this, &QLineEdit::textChanged, this, &CKeyWordEdit::OnTextChanged);
}

void CKeyWordEdit::ScheduleFirstLoad() {
    if (!m_firstChange)
        return;
    // Cleared before the timer fires, so changes made during the 300 ms wait already go to the
    // query timer.
    m_firstChange = false;
    m_firstLoadTimer.start();
}

void CKeyWordEdit::OnTextChanged() {
    if (m_firstChange) {
        ScheduleFirstLoad();
        return;
    }
    // Typing goes on: the query waits for the last key.
    m_queryTimer.start();
}

void CKeyWordEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Otherwise the pending timer would send a second query after this one.
        m_queryTimer.stop();
        emit queryRequested();
    }
    QLineEdit::keyPressEvent(event);
}
