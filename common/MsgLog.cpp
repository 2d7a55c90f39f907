#include "common/MsgLog.h"

#include "platform/FileIo.h"

#include "common/AppPathes.h"
#include "common/DateTime.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

const char kByteOrderMark[] = "\xFF\xFE";

// The text as UTF-16 code units, low byte first, whatever the machine's byte order.
QByteArray Utf16LittleEndian(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

}  // namespace

CMsgLog::CMsgLog(const QString& fileName) {
    const QByteArray path = QFile::encodeName(CAppPathes::instance().RootFolder + fileName);

    // Creating exclusively tells a new file (which receives the byte-order mark) from an existing one.
    bool created = true;
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return;
    // Others may read the log while it is held but not write it: one holder per file.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    if (created && !platform::WriteAllBytes(fd, kByteOrderMark, 2)) {
        // Leave no file without its mark behind; the next run makes it anew.
        ::unlink(path.constData());
        ::close(fd);
        return;
    }
    m_file = fd;
    m_opened = true;
}

CMsgLog::~CMsgLog() {
    if (m_opened)
        ::close(m_file);
}

bool CMsgLog::Write(const QString& message) {
    if (!m_opened)
        return false;
    try {
        const QByteArray line = Utf16LittleEndian(FormatNow(kLocalDateTimeFormat) + QStringLiteral(" ->") + message +
                                                  QStringLiteral("\r\n"));
        const std::lock_guard<std::mutex> lock(m_lock);
        // The file is opened for appending, so each write lands at its end in one call.
        return platform::WriteAllBytes(m_file, line.constData(), size_t(line.size()));
    } catch (...) {
        return false;
    }
}
