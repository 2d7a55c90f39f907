#include "dbcommon/DbFailureLog.h"

#include "platform/FileIo.h"

#include "common/AppPathes.h"
#include "common/DebugLog.h"
#include "platform/AnsiCodec.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The writer's own word when its file cannot be opened.
const char16_t kOpenFailed[] = u"打开日志文件失败";

void ToDebuggerOutput(const QString& text) {
    if (!IsDebuggerAttached())
        return;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

}  // namespace

CDbFailureLog::CDbFailureLog(const QString& path, bool) : m_path(path) {
    const QByteArray name = QFile::encodeName(path);
    m_file = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (m_file < 0)
        ToDebuggerOutput(QString::fromUtf16(kOpenFailed) + QStringLiteral("\n"));
}

CDbFailureLog::~CDbFailureLog() {
    if (m_file >= 0)
        ::close(m_file);
}

bool CDbFailureLog::Append(const QString& text) {
    if (m_file < 0)
        return false;
    // Written as a text-mode stream writes: every line break becomes CR LF.
    QString withLineEnds = text;
    withLineEnds.replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = platform::ToAnsi(withLineEnds);
    const std::lock_guard<std::mutex> guard(m_lock);
    // Opened for appending: one write lands whole at the end, also beside the other writer.
    return platform::WriteAllBytes(m_file, bytes.constData(), size_t(bytes.size()));
}

void WriteDbLog(CDbFailureLog& log, int32_t level, const QString& format, XArgs values) {
    if (level < log.LevelThreshold())
        return;
    try {
        const QString text = FormatText(format, format, values);
        log.Append(text);
        ToDebuggerOutput(text);
    } catch (...) {
        // A log entry that cannot be written must not end the work it reports on.
    }
}

QString GetDbFailureLogPath() { return CAppPathes::instance().RootFolder + QStringLiteral("dblog.log"); }

CDbFailureLog& GetTradeDbFailureLog() {
    static CDbFailureLog log(GetDbFailureLogPath(), true);
    return log;
}

CDbFailureLog& GetUserDbFailureLog() {
    static CDbFailureLog log(GetDbFailureLogPath(), true);
    return log;
}
