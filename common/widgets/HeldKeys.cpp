#include "common/widgets/HeldKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// No hand releases a key and presses it again within this time; the window system's release and press of one
// repeat come at the same moment.
constexpr quint64 kRepeatPairMs = 5;

bool IsEnterOrEscape(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

}  // namespace

bool IsHeldEnterOrEscape(const QKeyEvent& press, const SHeldKeyRelease& lastRelease) {
    if (press.type() != QEvent::KeyPress || !IsEnterOrEscape(press.key()))
        return false;
    if (press.isAutoRepeat())
        return true;
    return lastRelease.at != 0 && press.key() == lastRelease.key && press.timestamp() >= lastRelease.at &&
           press.timestamp() - lastRelease.at <= kRepeatPairMs;
}

CHeldKeyGuard::CHeldKeyGuard(QWidget* window) : QObject(window), m_window(window) {
    // On the application, not on the window: the keys go to the focused widget first (a focused or default
    // button clicks itself on Enter), and the release of a repeat may go to another window than its press.
    QCoreApplication::instance()->installEventFilter(this);
}

CHeldKeyGuard::~CHeldKeyGuard() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CHeldKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (IsEnterOrEscape(key.key()))
            m_lastRelease = {key.key(), key.timestamp()};
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    if (static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    if (!IsHeldEnterOrEscape(static_cast<const QKeyEvent&>(*event), m_lastRelease))
        return false;
    event->accept();
    return true;
}

void GuardAgainstHeldKeys(QWidget* window) { new CHeldKeyGuard(window); }
