/*
 * Takes over Qt's message output: each message is appended to a log file, and warnings and worse
 * are also passed on to a terminal writer or the handler that was there before. Installing,
 * removing and writing share one state behind a mutex, since messages can come from any thread.
 */
#include "shell/ProgramMessages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

struct SProgramMessages {
    std::mutex lock;
    QString path;
    QFile file;
    TerminalWriter terminal;
    // The handler replaced by ours, kept for passing messages on and for putting it back on
    // removal.
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

SProgramMessages& State() {
    static SProgramMessages state;
    return state;
}

const char* TypeName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "message";
}

void WriteMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    SProgramMessages& state = State();
    TerminalWriter terminal;
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // The file is opened by the first message after installing. After a failure the cleared
        // path prevents another try with each message, until the next install sets a path.
        if (!state.file.isOpen() && !state.path.isEmpty()) {
            QDir().mkpath(QFileInfo(state.path).absolutePath());
            state.file.setFileName(state.path);
            // A file that cannot be opened costs the log, never the program.
            if (!state.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                state.path.clear();
        }
        if (state.file.isOpen()) {
            // A warning "lost" in category "net" is logged as the time and "warning [net] lost";
            // in the default category as "warning lost".
            const QString category = context.category && qstrcmp(context.category, "default") != 0
                                         ? QStringLiteral(" [%1]").arg(QString::fromUtf8(context.category))
                                         : QString();
            state.file.write(QStringLiteral("%1 %2%3 %4\n")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                                      QString::fromLatin1(TypeName(type)), category, text)
                                 .toUtf8());
            // Qt ends the program after a fatal message, so the line must reach the file now.
            state.file.flush();
        }
        // Copied under the lock and called after it: a writer that itself logs would otherwise
        // wait for the mutex its own thread holds.
        terminal = state.terminal;
        previous = state.previous;
    }
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (terminal)
        terminal(type, context, text);
    else if (previous)
        previous(type, context, text);
}

}  // namespace

void InstallProgramMessages(const QString& logFile, TerminalWriter terminal) {
    SProgramMessages& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Closing makes the next message open the new path; an open file would go on being used.
    state.file.close();
    state.path = logFile;
    state.terminal = std::move(terminal);
    // A second install must not fetch the previous handler again: it would get WriteMessage
    // itself, which would then call itself without end.
    if (!state.installed) {
        state.previous = qInstallMessageHandler(&WriteMessage);
        state.installed = true;
    }
}

void RemoveProgramMessages() {
    SProgramMessages& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.installed)
        qInstallMessageHandler(state.previous);
    state.installed = false;
    state.previous = nullptr;
    state.file.close();
    state.path.clear();
    state.terminal = {};
}
