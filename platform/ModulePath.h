#pragma once
// Where the running program file lives, from which the program finds its own folders (settings,
// catalogues, language packs) whatever the working folder. Any thread may call it; it reads the system's
// answer at each call and keeps nothing.

#include <QString>

namespace platform {

// Full path of the running program file as the system reports it; empty when it cannot be read.
QString ExecutablePath();

}  // namespace platform
