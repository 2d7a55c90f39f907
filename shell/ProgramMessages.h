#pragma once
// Where the messages of Qt and of the libraries under it go while the program runs: every one into the
// program's message log (Log/Messages.log under the data root), and to the terminal that started the
// program only warnings and worse. The embedded browser and Qt's own parts report what they do as
// informational lines by the thousand; on the terminal `make run` starts the program from they would bury
// the few lines the seller must read.

#include <QString>
#include <QtGlobal>

#include <functional>

// Writes one message to the terminal; the default is Qt's own writer (standard error).
using TerminalWriter = std::function<void(QtMsgType type, const QMessageLogContext& context, const QString& text)>;

// Sends the process's messages to the log file (made with its folder at the first message) and the
// terminal; replaces what an earlier call installed.
void InstallProgramMessages(const QString& logFile, TerminalWriter terminal = {});
// Puts back the writer that was in place before the first InstallProgramMessages.
void RemoveProgramMessages();
