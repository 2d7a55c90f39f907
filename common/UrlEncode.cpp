/*
 * Turns text into bytes with a platform codec, then escapes or unescapes them in a single pass;
 * Encode and EncodeUtf8 differ only in the codec. EncodeBytes decides by a lookup table built at
 * compile time plus one flag carried from byte to byte. DecodeBytes uses the lenient DigitValue,
 * whereas HexDigitValue checks its input and plays no part in decoding.
 */
#include "common/UrlEncode.h"

#include "platform/AnsiCodec.h"
#include "platform/Utf8Codec.h"

#include <array>

namespace {

// The characters that are escaped wherever they stand.
constexpr char kUnsafeSet[] = "\"<>%\\^[]`+$,@:;/!#?=&{}|";
static_assert(sizeof kUnsafeSet - 1 == 24, "the unsafe set has 24 characters");

constexpr std::array<bool, 256> MakeUnsafeTable() {
    std::array<bool, 256> table{};
    for (const char c : kUnsafeSet) {
        // The loop also visits the literal's terminator, which is not part of the set.
        if (c != '\0')
            table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

constexpr std::array<bool, 256> kUnsafe = MakeUnsafeTable();

const char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(QByteArray& out, uint8_t byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
}

// The value of one hexadecimal digit as the decoder has always computed it: bytes below 'A' (in signed
// comparison, so also every byte from 0x80 up) count from '0', all others from 'A' of either case.
// Nothing is validated; a non-digit gives whatever this arithmetic yields.
int DigitValue(char c) {
    // 'f' (0x66) loses its case bit to become 0x46 and gives 15; 'G' gives 16.
    const int value = static_cast<signed char>(c);
    return value < 0x41 ? value - 0x30 : (value & ~0x20) - 0x37;
}

}  // namespace

QString CURLEncode::Encode(const QString& text) { return QString::fromLatin1(EncodeBytes(platform::ToAnsi(text))); }

QString CURLEncode::EncodeUtf8(const QString& text) {
    return QString::fromLatin1(EncodeBytes(platform::EncodeUtf8(text)));
}

QByteArray CURLEncode::EncodeBytes(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() * 3);
    // Set by a byte above 0x80 to force the escape of the next one. "中1" in UTF-8 is E4 B8 AD 31:
    // E4 sets it, B8 clears it, AD sets it again, so the 1 comes out as "%31".
    bool escapeNext = false;
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (kUnsafe[byte]) {
            AppendEscaped(out, byte);
            escapeNext = false;
        } else if (escapeNext) {
            AppendEscaped(out, byte);
            escapeNext = false;
        } else if (byte > 0x80) {
            AppendEscaped(out, byte);
            escapeNext = true;
        } else if (byte >= 0x21 && byte <= 0x7A) {
            out += c;
        } else {
            AppendEscaped(out, byte);
        }
    }
    return out;
}

int CURLEncode::HexDigitValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

QByteArray CURLEncode::EscapeByte(uint8_t byte) { return '%' + ToHex(byte); }

QByteArray CURLEncode::ToHex(uint8_t byte) {
    QByteArray out;
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
    return out;
}

QString CURLEncode::Decode(const QString& text) {
    QByteArray bytes = DecodeBytes(platform::ToAnsi(text));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return platform::FromAnsi(bytes);
}

QByteArray CURLEncode::DecodeBytes(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size; ++at) {
        const char c = bytes.at(at);
        if (c == '%' && at + 2 < size) {
            // Unchecked digits can take the sum outside a byte, so the mask keeps its low eight
            // bits; "4a" gives 16 * 4 + 10 = 74, the letter J.
            out += char((16 * DigitValue(bytes.at(at + 1)) + DigitValue(bytes.at(at + 2))) & 0xFF);
            at += 2;
        } else {
            out += c;
        }
    }
    return out;
}
