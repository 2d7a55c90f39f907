#pragma once
#include <QString>

namespace platform {

// Full path of the running program file as the system reports it; empty when it cannot be read.
QString ExecutablePath();

}  // namespace platform
