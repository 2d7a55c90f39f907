#pragma once
// Connects the auto-login launcher of the network library (Network/AutoLoginTicket.h) to the desktop's
// browser through the UI services (common/widgets/UiServices.h), which refuse anything but http and https
// addresses. The application installs it once at start-up, on the UI thread.

// Installs the desktop's opener; RemoveDesktopBrowserOpener takes it away again (at exit, or after a test).
void InstallDesktopBrowserOpener();
void RemoveDesktopBrowserOpener();
