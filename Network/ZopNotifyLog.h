#pragma once
// The process-wide push log ZopNotifyLog.log, kept while ZopNotifyLog of network.ini is exactly "TRUE".
// The first network controller made with the setting on opens it and closes it when it goes.

#include <QString>

// Opens the log when the setting is on and the log is not open; true when this call opened it.
bool OpenZopNotifyLog();
void CloseZopNotifyLog();
// Writes one line when the log is open.
void WriteZopNotifyLog(const QString& line);
