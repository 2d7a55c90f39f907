/*
 * Turns a text file's bytes into a string and back, choosing the encoding by the byte order mark
 * at the front. Both readers run Clear, DetectEncoding, ReadContent and Decode in that order,
 * because each step works on what the one before left in the members. UTF-8 and UTF-16 are decoded
 * during the read, while ANSI bytes wait in m_raw until GetText is called. A failed read leaves
 * the object cleared.
 */
#include "common/TextFile.h"

#include "platform/AnsiCodec.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8Codec.h"

#include <QFile>

namespace {

const char kBomUtf8[] = "\xEF\xBB\xBF";
const char kBomUtf16LE[] = "\xFF\xFE";
const char kBomUtf16BE[] = "\xFE\xFF";

QString Utf16FromBytes(const char* data, qsizetype byteCount, bool swap) {
    QString text(byteCount / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // For U+4E2D the little-endian bytes are 2D 4E, so lo is the first; with swap the pair is
        // 4E 2D and lo is the second.
        const unsigned char lo = in[2 * i + (swap ? 1 : 0)];
        const unsigned char hi = in[2 * i + (swap ? 0 : 1)];
        out[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return text;
}

QByteArray Utf16ToBytes(const QString& text, bool bigEndian) {
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        out[2 * i + (bigEndian ? 1 : 0)] = static_cast<char>(unit & 0xFF);
        out[2 * i + (bigEndian ? 0 : 1)] = static_cast<char>(unit >> 8);
    }
    return out;
}

}  // namespace

void CTextFile::Clear() {
    m_raw.clear();
    m_text.clear();
    m_encoding = TextEncodingNone;
    m_invalidText = false;
}

bool CTextFile::Read(const QString& path) {
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray content = file.readAll();
    // readAll returns no error flag, so a length that differs from the size taken before it is how
    // an incomplete read is noticed.
    if (content.size() != size || !DetectEncoding(content) || !ReadContent(content)) {
        Clear();
        return false;
    }
    Decode();
    return true;
}

bool CTextFile::ReadBytes(const QByteArray& content) {
    Clear();
    if (!DetectEncoding(content) || !ReadContent(content)) {
        Clear();
        return false;
    }
    Decode();
    return true;
}

bool CTextFile::DetectEncoding(const QByteArray& content) {
    m_encoding = TextEncodingAnsi;
    // Shorter content is taken as ANSI, so ReadContent can skip a mark of two or three bytes
    // without checking the length again.
    if (content.size() >= 3) {
        if (content.startsWith(kBomUtf16LE))
            m_encoding = TextEncodingUtf16LE;
        else if (content.startsWith(kBomUtf16BE))
            m_encoding = TextEncodingUtf16BE;
        else if (content.startsWith(kBomUtf8))
            m_encoding = TextEncodingUtf8;
    }
    return true;
}

bool CTextFile::ReadContent(const QByteArray& content) {
    switch (m_encoding) {
    case TextEncodingAnsi:
        m_raw = content;
        return true;
    case TextEncodingUtf8:
        m_raw = content.mid(3);
        return true;
    case TextEncodingUtf16LE:
    case TextEncodingUtf16BE:
        // A trailing odd byte is ignored.
        m_text = Utf16FromBytes(content.constData() + 2, (content.size() - 2) & ~qsizetype(1),
                                m_encoding == TextEncodingUtf16BE);
        return true;
    default:
        return false;
    }
}

void CTextFile::Decode() {
    if (m_encoding != TextEncodingUtf8)
        return;  // UTF-16 is decoded while reading, ANSI on first use
    platform::Utf8Decoded decoded = platform::DecodeUtf8(m_raw);
    m_text = std::move(decoded.text);
    // Malformed UTF-8 does not fail the read; it is only remembered in this flag, beside whatever
    // text the decoder produced.
    m_invalidText = !decoded.valid;
    m_raw.clear();
}

const QString& CTextFile::GetText() {
    // An empty m_text beside a filled m_raw means the ANSI bytes are not decoded yet; later calls
    // return the stored text.
    if (m_text.isEmpty() && !m_raw.isEmpty() && m_encoding == TextEncodingAnsi)
        m_text = platform::FromAnsi(m_raw);
    return m_text;
}

QByteArray EncodeTextFile(const QString& text, int32_t encoding) {
    switch (encoding) {
    case TextEncodingAnsi:
        return platform::ToAnsi(text);
    case TextEncodingUtf8:
        return QByteArray(kBomUtf8) + platform::EncodeUtf8(text);
    case TextEncodingUtf16LE:
        return QByteArray(kBomUtf16LE) + Utf16ToBytes(text, false);
    case TextEncodingUtf16BE:
        return QByteArray(kBomUtf16BE) + Utf16ToBytes(text, true);
    default:
        return QByteArray();
    }
}

bool WriteTextFile(const QString& path, const QString& text, int32_t encoding) {
    // Refused before anything is written, since EncodeTextFile answers an unknown encoding with an
    // empty array, which would otherwise become the file's content.
    if (encoding < TextEncodingAnsi || encoding > TextEncodingUtf16BE)
        return false;
    return platform::AtomicWriteFile(path, EncodeTextFile(text, encoding));
}
