#include "common/widgets/XApplication.h"

#include "common/MainThreadCall.h"
#include "common/PumpStep.h"

CXApplication::CXApplication(int& argc, char** argv) : QApplication(argc, argv) {
    connect(this, &QCoreApplication::aboutToQuit, this, [] { CMainThreadCallWnd::instance().BeginQuit(); });
}

bool CXApplication::notify(QObject* receiver, QEvent* event) {
    return CPumpStep::Run([&] { return QApplication::notify(receiver, event); });
}
