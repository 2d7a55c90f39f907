/*
 * Routes the network library's browser launches to the desktop; removal puts a default-constructed
 * opener in its place.
 */
#include "Network/widgets/DesktopBrowserOpener.h"

#include "Network/AutoLoginTicket.h"

#include "common/widgets/UiServices.h"

void InstallDesktopBrowserOpener() {
    InstallBrowserOpener([](const QString& address) { return OpenUrlInBrowser(address); });
}

void RemoveDesktopBrowserOpener() { InstallBrowserOpener(BrowserOpener()); }
