#include "shell/BrowserSandbox.h"

#include "common/DebugLog.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr char kSandboxSwitch[] = "QTWEBENGINE_DISABLE_SANDBOX";

}  // namespace

bool PrepareBrowserSandbox(bool runningAsRoot) {
    if (!runningAsRoot || qEnvironmentVariableIsSet(kSandboxSwitch))
        return false;
    qputenv(kSandboxSwitch, "1");
    const QString line = QStringLiteral("Running as root: the embedded browser runs without its process sandbox");
    CDebugLog::instance().Normal(line);
    // On the terminal too: the seller who runs the program as root should know.
    qWarning("%s", qPrintable(line));
    return true;
}

bool PrepareBrowserSandbox() {
#ifdef Q_OS_UNIX
    return PrepareBrowserSandbox(geteuid() == 0);
#else
    return PrepareBrowserSandbox(false);
#endif
}
