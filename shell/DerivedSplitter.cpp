#include "shell/DerivedSplitter.h"

#include <QSplitterHandle>

namespace {

// A bar that takes no mouse input: presses, drags and the sizing cursor all pass it by.
class CFixedSplitterHandle : public QSplitterHandle {
public:
    CFixedSplitterHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::ArrowCursor);
        setEnabled(false);
    }
};

}  // namespace

CDerivedSplitter::CDerivedSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setHandleWidth(kBarWidth);
    setChildrenCollapsible(false);
    setOpaqueResize(false);
    setContentsMargins(0, 0, 0, 0);
}

bool CDerivedSplitter::IsBarDraggable(int index) const {
    const QSplitterHandle* bar = handle(index);
    return bar && bar->isEnabled() && !bar->testAttribute(Qt::WA_TransparentForMouseEvents);
}

QSplitterHandle* CDerivedSplitter::createHandle() { return new CFixedSplitterHandle(orientation(), this); }
