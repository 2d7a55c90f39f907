#include "common/widgets/HeldKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog as the program's are: a field with the focus and a default button that accepts it.
struct SDialog {
    QDialog dialog;
    QLineEdit* field = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    int clicks = 0;

    explicit SDialog(bool guarded) {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(ok);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] {
            ++clicks;
            dialog.accept();
        });
        if (guarded)
            GuardAgainstHeldKeys(&dialog);
        dialog.show();
    }
};

void Send(QWidget& target, QEvent::Type type, int key, bool marked, quint64 time, const QString& text = {}) {
    QKeyEvent event(type, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, text, marked);
    event.setTimestamp(time);
    QApplication::sendEvent(&target, &event);
}

// The repeats of a held Enter or Esc, in both forms the window system sends them, reach the dialog, its field
// and its default button without closing it or clicking the button; a release and a new press do. A dialog
// without the guard closes on the first repeat: the toolkit's own Esc and default button take repeats as
// presses.
TEST(HeldKeys, RepeatsOfEnterOrEscapeCloseOnlyAGuardedDialogOnANewPress) {
    const struct {
        const char* what;
        int key;
        bool pairs;  // each repeat a release and a press of one moment, neither marked
        bool accepted;
    } cases[] = {{"Esc, marked", Qt::Key_Escape, false, false},
                 {"Esc, release and press", Qt::Key_Escape, true, false},
                 {"Return, marked", Qt::Key_Return, false, true},
                 {"Return, release and press", Qt::Key_Return, true, true},
                 {"keypad Enter, marked", Qt::Key_Enter, false, true},
                 {"keypad Enter, release and press", Qt::Key_Enter, true, true}};
    for (const auto& c : cases) {
        for (const bool guarded : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (guarded ? ", guarded" : ", unguarded"));
            SDialog d(guarded);
            quint64 clock = 5000;
            // The key went down in a window closed since; its release there came just before.
            for (QWidget* target :
                 {static_cast<QWidget*>(d.field), static_cast<QWidget*>(d.ok), static_cast<QWidget*>(&d.dialog)}) {
                clock += 40;
                if (c.pairs)
                    Send(*target, QEvent::KeyRelease, c.key, false, clock);
                Send(*target, QEvent::KeyPress, c.key, !c.pairs, clock);
                if (!guarded)
                    break;
            }
            if (!guarded) {
                EXPECT_FALSE(d.dialog.isVisible()) << "the toolkit closes on a repeat";
                continue;
            }
            EXPECT_TRUE(d.dialog.isVisible());
            EXPECT_EQ(d.clicks, 0);
            Send(*d.field, QEvent::KeyRelease, c.key, false, clock += 40);
            Send(*d.field, QEvent::KeyPress, c.key, false, clock += 300);
            EXPECT_FALSE(d.dialog.isVisible()) << "a new press closes it";
            EXPECT_EQ(d.dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
            EXPECT_EQ(d.clicks, c.accepted ? 1 : 0);
        }
    }
}

// The guard keeps to its keys and its window: a held letter still types its repeats, and another window's
// Esc repeats are its own business.
TEST(HeldKeys, OtherKeysAndOtherWindowsKeepTheirRepeats) {
    SDialog guarded(true);
    SDialog other(false);
    for (quint64 time = 100; time <= 220; time += 40)
        Send(*guarded.field, QEvent::KeyPress, Qt::Key_A, time > 100, time, QStringLiteral("a"));
    EXPECT_EQ(guarded.field->text(), QStringLiteral("aaaa"));
    Send(other.dialog, QEvent::KeyPress, Qt::Key_Escape, true, 300);
    EXPECT_FALSE(other.dialog.isVisible());
    EXPECT_TRUE(guarded.dialog.isVisible());
}

// A press within the window system's pairing time of a release of the same key is a repeat; a press of another
// key, a press long after, or one without a release with a time is new.
TEST(HeldKeys, APressIsARepeatOnlyWhenMarkedOrPairedWithTheReleaseOfItsKey) {
    const struct {
        int key;
        bool marked;
        quint64 at;
        SHeldKeyRelease release;
        bool repeat;
    } cases[] = {{Qt::Key_Escape, true, 0, {}, true},
                 {Qt::Key_Escape, false, 1000, {Qt::Key_Escape, 1000}, true},
                 {Qt::Key_Escape, false, 1005, {Qt::Key_Escape, 1000}, true},
                 {Qt::Key_Escape, false, 1006, {Qt::Key_Escape, 1000}, false},
                 {Qt::Key_Escape, false, 1000, {Qt::Key_Return, 1000}, false},
                 {Qt::Key_Escape, false, 0, {Qt::Key_Escape, 0}, false},
                 {Qt::Key_Escape, false, 999, {Qt::Key_Escape, 1000}, false},
                 {Qt::Key_A, true, 0, {}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " marked " << c.marked << " at " << c.at);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), c.marked);
        press.setTimestamp(c.at);
        EXPECT_EQ(IsHeldEnterOrEscape(press, c.release), c.repeat);
    }
}

}  // namespace
