#pragma once
// The main window's close box while a modal window blocks it. Qt drops the window system's close request for
// a window a modal window blocks, so the main window would never hear of it and its close box would do nothing
// during a download. This filter sees the X11 window manager's request (a WM_DELETE_WINDOW client message) for
// the main window before Qt drops it, and hands it to the main window after the event has been handled; other
// events, and the request when nothing blocks the window (Qt delivers it then), pass on. Made and used on the
// UI thread.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class CBlockedCloseBox : public QAbstractNativeEventFilter {
public:
    // The two atoms of the request as the X server numbers them; `onClose` runs on the UI thread after the
    // event that carried the request.
    CBlockedCloseBox(QWidget* mainWindow, uint32_t protocolsAtom, uint32_t deleteWindowAtom,
                     std::function<void()> onClose);
    ~CBlockedCloseBox() override;

    // Installed in the application for the main window when the program runs on X11 (null elsewhere, and
    // when the X server gives no atoms).
    static std::unique_ptr<CBlockedCloseBox> InstallForX11(QWidget* mainWindow, std::function<void()> onClose);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_mainWindow;
    uint32_t m_protocolsAtom = 0;
    uint32_t m_deleteWindowAtom = 0;
    std::function<void()> m_onClose;
    bool m_installed = false;
};
