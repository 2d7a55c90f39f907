/*
 * Hashes files and reshapes short texts: hexadecimal ids, lower-casing, picture addresses and
 * trailing characters. GetFileMD5 opens the file through a closing guard, sizes its buffer from
 * the general settings and feeds an MD5 chunk by chunk; failures leave as catalogue errors
 * carrying the path and the system error. NewUuidText lays out the bytes and BytesToHex spells
 * them. The functions share no changeable state of their own.
 */
#include "common/FileUtils.h"

#include "common/CatalogueError.h"
#include "common/CommonConfiguration.h"
#include "common/Md5.h"
#include "common/SystemErrorText.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The line comes from the caller's __LINE__, so the error names the place that failed and not this
// helper.
[[noreturn]] void RaiseFileError(int line, const QString& code, QString CErrorMsgs::SDisk::*text, const QString& path,
                                 int error) {
    RaiseCatalogueError(QStringLiteral("FileUtils"), line, code, SystemErrorText(error), &CErrorMsgs::Disk, text,
                        {path, error});
}

// Closes the descriptor on every way out.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and by then it could belong to another file.
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

uint32_t HashChunkSize() {
    const auto settings = GetCommonConfigHolder().Get();
    // Without loaded settings the size comes from a default-built record.
    return settings ? HashChunkBytes(*settings) : CCommonConfiguration::SMisc().CalcFileHashBufSize;
}

const char16_t kHexDigits[] = u"0123456789ABCDEF";

}  // namespace

QString GetFileMD5(const QString& path) {
    const QByteArray nativePath = QFile::encodeName(path);
    CFileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    int openError = 0;
    if (file.get() < 0)
        openError = errno;
    else if (::fstat(file.get(), &info) != 0)
        openError = errno;
    else if (S_ISDIR(info.st_mode))
        openError = EISDIR;
    if (openError != 0) {
        RaiseFileError(__LINE__, QStringLiteral("DISKERR_CREATE_READING_FILE"),
                       &CErrorMsgs::SDisk::CreateFileForReading, path, openError);
    }

    const int64_t length = info.st_size;
    // The buffer need not be larger than the file; the digest does not depend on its size.
    const std::size_t chunk = std::size_t(std::min<int64_t>(HashChunkSize(), std::max<int64_t>(length, 1)));
    // For an empty file the length counts as 1, so the buffer has one byte; the loop is then
    // skipped and the result is the MD5 of no data.
    std::vector<char> buffer(chunk);

    CMd5 md5;
    int64_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // errno is copied at once because building the error texts may make calls that
            // overwrite it.
            const int readError = errno;
            RaiseFileError(__LINE__, QStringLiteral("DISKERR_READ_FILE"), &CErrorMsgs::SDisk::ReadFile, path,
                           readError);
        }
        if (got == 0)
            break;  // the file became shorter since it was opened: hash what there was
        md5.Update(buffer.data(), std::size_t(got));
        done += got;
    }
    return md5.FinishHex();
}

QString BytesToHex(const void* bytes, std::size_t count) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    // Written in place: every new goods, picture and video id goes through here.
    QString text(qsizetype(count * 2), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < count; ++i) {
        *out++ = QChar(kHexDigits[data[i] >> 4]);
        *out++ = QChar(kHexDigits[data[i] & 15]);
    }
    return text;
}

QString NewUuidText() {
    const QUuid uuid = QUuid::createUuid();
    unsigned char bytes[16];
    // Shifting puts the low byte first whatever the machine's byte order: a data1 of 0x12345678
    // gives 78 56 34 12, so the text begins "78563412".
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(uuid.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = uint8_t(uuid.data2 >> (8 * i));
        bytes[6 + i] = uint8_t(uuid.data3 >> (8 * i));
    }
    std::memcpy(bytes + 8, uuid.data4, 8);
    return BytesToHex(bytes, sizeof bytes);
}

QString LowerCaseAscii(const QString& text) {
    QString lowered = text;
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered.trimmed();
}

void StripToPictureServerSegment(QString& address) {
    for (int n = 1; n <= 8; ++n) {
        // The search needs a slash before the segment and the cut drops it: "x/i2/a.jpg" becomes
        // "i2/a.jpg". An address that already begins with "i2/" does not match by that segment.
        const qsizetype at = address.indexOf(QStringLiteral("/i%1/").arg(n));
        if (at >= 0) {
            address.remove(0, at + 1);
            return;
        }
    }
}

QString& TrimTrailingChar(QString& text, QChar c) {
    // Counts back first and cuts once; a text made up of the character alone becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == c)
        --end;
    text.truncate(end);
    return text;
}
