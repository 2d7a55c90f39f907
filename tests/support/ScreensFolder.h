#pragma once
// The folder the window suites render their pictures into, ending with "/": the environment's
// QUILLMATE_SCREENS_DIR when set, so that the suites can run against a build folder they must not write,
// else the build folder's screens/ compiled in (QUILLMATE_SCREENS_DIR, given by tests/CMakeLists.txt to the
// suites that render). Made when missing. Any thread.

#include <QDir>
#include <QString>

#include <cstdlib>

namespace test {

inline QString ScreensFolder() {
    const char* chosen = std::getenv("QUILLMATE_SCREENS_DIR");
    QString folder = chosen && *chosen ? QString::fromLocal8Bit(chosen) : QStringLiteral(QUILLMATE_SCREENS_DIR);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QDir().mkpath(folder);
    return folder;
}

}  // namespace test
