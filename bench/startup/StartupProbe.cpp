// Linked into a program that the start-up benchmark starts: the program ends, with exit code 0, as soon
// as its first dialog has been painted. It adds nothing else to the program; the probe registers itself
// when the program makes its Qt application object.

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

namespace {

class CFirstDialogFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) {
                std::fflush(stdout);
                std::_Exit(0);  // the frame is on screen: nothing after it is measured
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void InstallFirstFrameProbe() { QCoreApplication::instance()->installEventFilter(new CFirstDialogFrame()); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstFrameProbe)
