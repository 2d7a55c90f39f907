#include "common/widgets/XApplication.h"

#include "common/MainThreadCall.h"
#include "common/PumpStep.h"
#include "common/widgets/SettingsWriteMessage.h"

CXApplication::CXApplication(int& argc, char** argv) : QApplication(argc, argv) {
    connect(this, &QCoreApplication::aboutToQuit, this, [] { CMainThreadCallWnd::instance().BeginQuit(); });
    // Whoever runs the program learns of a settings file it could not write.
    InstallSettingsWriteMessage();
}

bool CXApplication::notify(QObject* receiver, QEvent* event) {
    return CPumpStep::Run([&] { return QApplication::notify(receiver, event); });
}
