#pragma once
// The system's message for an error number (errno), as raised errors carry it in their extra description.

#include <QString>

QString SystemErrorText(int error);
