/*
 * Registers a callback that asks the primary screen for its logical DPI on each call and rounds
 * it, so 95.6 becomes 96.
 */
#include "printing/widgets/DesktopScreenDpi.h"

#include "printing/LayoutUnits.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

void InstallDesktopScreenDpi() {
    InstallScreenDpi([] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return SScreenDpi{};
        return SScreenDpi{int(std::lround(screen->logicalDotsPerInchX())),
                          int(std::lround(screen->logicalDotsPerInchY()))};
    });
}
