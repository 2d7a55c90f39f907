/*
 * Catches the window manager's close request for the main window while another window is modal,
 * and calls a callback in its place. InstallForX11 looks up the two X11 atoms that identify the
 * request, then registers the filter with the application; the destructor unregisters it, so the
 * caller must keep the returned object for as long as the filter should work. For each native
 * event, nativeEventFilter narrows down by type, message, window and modal state. Returning false
 * lets Qt process the event as usual, and true consumes it.
 */
#include "shell/BlockedCloseBox.h"

#include <qguiapplication_platform.h>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Returns 0, which is no valid atom, both when the request fails and when the name is unknown. The
// second argument, 1, asks the server only for an existing atom and does not create one.
uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return 0;
    const uint32_t atom = reply->atom;
    // The reply is allocated by xcb with malloc and belongs to the caller, hence free and not
    // delete.
    std::free(reply);
    return atom;
}

}  // namespace

CBlockedCloseBox::CBlockedCloseBox(QWidget* mainWindow, uint32_t protocolsAtom, uint32_t deleteWindowAtom,
                                   std::function<void()> onClose)
    : m_mainWindow(mainWindow),
      m_protocolsAtom(protocolsAtom),
      m_deleteWindowAtom(deleteWindowAtom),
      m_onClose(std::move(onClose)) {}

CBlockedCloseBox::~CBlockedCloseBox() {
    // Only a filter that was registered is removed, and the application object may already be gone
    // when this runs.
    if (m_installed && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::unique_ptr<CBlockedCloseBox> CBlockedCloseBox::InstallForX11(QWidget* mainWindow, std::function<void()> onClose) {
    // The native interface is null on other platforms such as Wayland, and the caller then gets no
    // filter.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return nullptr;
    const uint32_t protocols = InternAtom(connection, "WM_PROTOCOLS");
    const uint32_t deleteWindow = InternAtom(connection, "WM_DELETE_WINDOW");
    if (protocols == 0 || deleteWindow == 0)
        return nullptr;
    auto filter = std::make_unique<CBlockedCloseBox>(mainWindow, protocols, deleteWindow, std::move(onClose));
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
    filter->m_installed = true;
    return filter;
}

bool CBlockedCloseBox::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr || m_mainWindow == nullptr)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as the window manager's are. A client
    // message is type 33, so it arrives as 161 (33 + 128), and the mask brings it back to 33.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    // The format must be checked before data32 is read: only 32 means the data is made of 32-bit
    // values. The first of them names the protocol, and WM_PROTOCOLS messages with another one
    // pass on.
    if (request->format != 32 || request->type != m_protocolsAtom || request->data.data32[0] != m_deleteWindowAtom)
        return false;
    const QWindow* window = m_mainWindow->windowHandle();
    // Requests for other windows of the program, the modal one included, are left to Qt. Without a
    // window handle the main window has no native window yet to compare with.
    if (window == nullptr || request->window != uint32_t(window->winId()))
        return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == m_mainWindow)
        return false;  // nothing blocks the window: Qt delivers its close
    // Not in the middle of the window system's event: what the main window does may open windows of its own.
    QTimer::singleShot(0, m_mainWindow, m_onClose);
    return true;
}
