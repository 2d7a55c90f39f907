#pragma once
// The screen resolution the waybill layouts are laid out at (printing/LayoutUnits.h, InstallScreenDpi),
// taken from the desktop's primary screen: installed by every window that lays out or prints waybills
// (the template manager, the trade manager's print entries) before it does. UI thread only; tests install
// a fixed resolution instead.

// Installs the primary screen's logical resolution, read at each use (96 when there is no screen).
void InstallDesktopScreenDpi();
