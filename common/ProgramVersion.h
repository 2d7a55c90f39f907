#pragma once
// The program's version: what the marketplace's login service and its timestamp request are told, the
// auto-login page's asker and server name, and the About box's line. Its one source is the project's
// version in the top-level CMakeLists.txt, written into the build's ProgramVersion.cpp when configuring
// (common/ProgramVersion.cpp.in); the marketplace may rely on it, so it changes only on purpose. Any thread.

#include <QString>

QString ProgramVersion();
