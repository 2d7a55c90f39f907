// The main window's close: the detail pane's editor asks first whether what the seller typed may go; and
// while a modal window blocks the window (a download, an upload, any dialog) the modal window asks the
// seller as its own close box does, and the program ends once nothing modal is left.

#include "common/widgets/QuitDuringWork.h"
#include "shell/GoodsDetailFrameView.h"
#include "shell/MainFrame.h"
#include "shell/MainFramePanes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace {

// How often a window that closes once its work has stopped is looked at again.
constexpr int kFreeCheckMs = 50;

}  // namespace

void CMainFrame::closeEvent(QCloseEvent* event) {
    CGoodsDetailFrameView* detail = m_panes ? m_panes->GetDetailView() : nullptr;
    if (detail && !detail->MayDropEdits()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnCloseBoxWhileBlocked() {
    if (m_closeWhenFree)
        return;  // agreed already: the window closes as soon as it can
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this) {
        close();
        return;
    }
    if (auto* work = dynamic_cast<IQuitDuringWork*>(modal)) {
        if (!work->AskToQuit())
            return;
        // It closes itself once its work has stopped.
        m_closeWhenFree = true;
        QTimer::singleShot(0, this, &CMainFrame::CloseWhenFree);
        return;
    }
    modal->close();
    if (modal->isVisible())
        return;  // it asked, and the seller kept it
    // The window under it, if any, is asked next, as if the close box were pressed again.
    QTimer::singleShot(0, this, &CMainFrame::OnCloseBoxWhileBlocked);
}

void CMainFrame::CloseWhenFree() {
    if (!m_closeWhenFree)
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
        QTimer::singleShot(kFreeCheckMs, this, &CMainFrame::CloseWhenFree);
        return;
    }
    m_closeWhenFree = false;
    close();
}
