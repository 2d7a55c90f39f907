#pragma once
// Keeps a key held down from closing a window it was not pressed for. The Enter or Esc that closed one window
// (a dialog, a progress window's stop) often stays down a moment: its repeats reach the window under it, whose
// Esc, default button or focused button would close or click it unread. A window that guards itself ignores
// the repeats of Enter and Esc (and of the keypad's Enter) sent to it or to any widget inside it; a new press
// of the key still reaches it. Other keys, and windows that do not guard themselves, are left alone.
//
// A held key repeats as presses marked as repeats, or, where the window system sends each repeat as a release
// and a press of the same moment and the toolkit does not pair them, as an unmarked press at the time of the
// release before it. Both are told apart from a new press here and nowhere else.
//
// UI thread only: the guard watches the application's events, which the UI thread delivers; it is a child of
// the window and ends with it.

#include <QObject>
#include <QtGlobal>

class QEvent;
class QKeyEvent;
class QWidget;

// The last release of Enter or Esc that was seen: its key and its time (0: none with a time).
struct SHeldKeyRelease {
    int key = 0;
    quint64 at = 0;
};

// Whether a key press is a repeat of Enter or Esc held down, given the last release of those keys. False for
// any other key or event.
bool IsHeldEnterOrEscape(const QKeyEvent& press, const SHeldKeyRelease& lastRelease);

// The guard of one window; see GuardAgainstHeldKeys.
class CHeldKeyGuard : public QObject {
public:
    explicit CHeldKeyGuard(QWidget* window);
    ~CHeldKeyGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    SHeldKeyRelease m_lastRelease;
};

// Makes the window ignore the repeats of Enter and Esc held down; call once, as the window is built.
void GuardAgainstHeldKeys(QWidget* window);
