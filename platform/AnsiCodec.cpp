#include "platform/AnsiCodec.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kAnsiCharset = "CP936";
// QString holds UTF-16 in host order, which is little-endian on every machine we build for.
static_assert(std::endian::native == std::endian::little);
constexpr const char* kUtf16Charset = "UTF-16LE";

// One iconv conversion descriptor per direction and thread: iconv_t is not thread-safe, and opening
// one per call would cost more than the conversion of a short text.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (Valid())
            iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

// Converts with iconv, replacing every input character that cannot be converted by `replacement`;
// `unitSize` tells how many input bytes that character takes.
template <class UnitSize>
QByteArray Convert(const IconvHandle& handle, const char* in, size_t inSize, const QByteArray& replacement,
                   UnitSize unitSize) {
    QByteArray out;
    if (!handle.Valid() || inSize == 0)
        return out;
    iconv_t cd = handle.Get();
    out.resize(static_cast<qsizetype>(inSize * 2 + 16));
    char* src = const_cast<char*>(in);
    size_t srcLeft = inSize;
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (srcLeft > 0) {
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // EILSEQ (cannot map) or EINVAL (incomplete at the end): one replacement per unit.
        const size_t skip = std::min(unitSize(src, srcLeft), srcLeft);
        src += skip;
        srcLeft -= skip;
        if (dstLeft < static_cast<size_t>(replacement.size())) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2 + replacement.size());
            dst = out.data() + used;
            dstLeft = static_cast<size_t>(out.size() - used);
        }
        memcpy(dst, replacement.constData(), static_cast<size_t>(replacement.size()));
        dst += replacement.size();
        dstLeft -= static_cast<size_t>(replacement.size());
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(dst - out.data());
    return out;
}

const IconvHandle& ToAnsiHandle() {
    thread_local IconvHandle handle(kAnsiCharset, kUtf16Charset);
    return handle;
}

const IconvHandle& FromAnsiHandle() {
    thread_local IconvHandle handle(kUtf16Charset, kAnsiCharset);
    return handle;
}

// A surrogate pair is one character: an unmappable one gets a single replacement.
size_t Utf16CharacterSize(const char* at, size_t left) {
    char16_t unit = 0;
    memcpy(&unit, at, 2);
    if (QChar::isHighSurrogate(unit) && left >= 4) {
        char16_t next = 0;
        memcpy(&next, at + 2, 2);
        if (QChar::isLowSurrogate(next))
            return 4;
    }
    return 2;
}

QByteArray ToAnsiWith(const QString& text, const QByteArray& replacement) {
    // The code page keeps ASCII as it is: an all-ASCII text (a percent-encoded query, a key, a time) is a
    // copy, which costs far less than the converter.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    return Convert(ToAnsiHandle(), reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2,
                   replacement, Utf16CharacterSize);
}

}  // namespace

QByteArray ToAnsi(const QString& text) { return ToAnsiWith(text, QByteArray("?")); }

QString FromAnsi(const char* data, qsizetype size) {
    if (size <= 0)
        return QString();
    // ASCII reads the same in the code page: a copy, as in the other direction.
    if (std::all_of(data, data + size, [](char c) { return uint8_t(c) < 0x80; }))
        return QString::fromLatin1(data, size);
    const QByteArray utf16 = Convert(FromAnsiHandle(), data, static_cast<size_t>(size), QByteArray("?\0", 2),
                                     [](const char*, size_t) -> size_t { return 1; });
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QString FromAnsi(const QByteArray& bytes) { return FromAnsi(bytes.constData(), bytes.size()); }

qsizetype AnsiByteLength(const QString& text) { return ToAnsi(text).size(); }

qsizetype AnsiMeasuredLength(const QString& text) { return ToAnsiWith(text, QByteArray("??")).size(); }

}  // namespace platform
