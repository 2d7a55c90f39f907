/*
 * Relays the page's calls to the window, first asking IsHeard, which also turns them away while
 * the retry panel shows.
 */
#include "Network/widgets/TwiceVerifyBridge.h"

#include "Network/widgets/TwiceVerifyWnd.h"

// The window is also the QObject parent and deletes the bridge, so the plain pointer needs no null
// check.
CTwiceVerifyBridge::CTwiceVerifyBridge(CTwiceVerifyWnd* window) : QObject(window), m_window(window) {}

void CTwiceVerifyBridge::JS_VerifyInfo(const QString& answer) {
    if (m_window->IsHeard())
        m_window->OnVerifyInfo(answer);
}

void CTwiceVerifyBridge::JS_LoadFinished() {}

void CTwiceVerifyBridge::JS_Refresh() {
    if (m_window->IsHeard())
        m_window->OnRefresh();
}
