/*
 * Converts between UTF-8 bytes and UTF-16 text, in one forward pass each way and with no state
 * kept between calls. Decoding takes a sequence's length from its lead byte and six bits from each
 * byte after it. Encoding joins surrogate pairs first, then picks the length from the size of the
 * code.
 */
#include "platform/Utf8Codec.h"

namespace platform {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Number of continuation bytes a lead byte announces; -1 for a byte that cannot start a sequence.
int TrailCount(unsigned char lead) {
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    // Reached by continuation bytes (80 to BF) and by F8 to FF.
    return -1;
}

}  // namespace

Utf8Decoded DecodeUtf8(const char* data, qsizetype size) {
    Utf8Decoded result;
    QString& text = result.text;
    // Enough in every case: one to three bytes give one UTF-16 unit, four bytes give two.
    text.reserve(size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        const int trail = TrailCount(lead);
        if (trail < 0)
            return {QString(), false};
        if (i + trail >= size && trail > 0) {
            // A sequence cut off by the end of the text: drop it, unless what is there is already wrong.
            for (qsizetype k = i + 1; k < size; ++k) {
                if (!IsContinuation(bytes[k]))
                    return {QString(), false};
            }
            break;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // trailing bytes. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        char32_t code = trail == 0 ? lead : (lead & (0x3F >> trail));
        for (int k = 1; k <= trail; ++k) {
            const unsigned char next = bytes[i + k];
            if (!IsContinuation(next))
                return {QString(), false};
            code = (code << 6) | (next & 0x3F);
        }
        i += trail + 1;
        // Four bytes can carry more than Unicode has: F4 90 80 80 gives 0x110000.
        if (code > 0x10FFFF)
            return {QString(), false};
        if (code >= 0x10000) {
            text.append(QChar::highSurrogate(code));
            text.append(QChar::lowSurrogate(code));
        } else {
            text.append(QChar(static_cast<char16_t>(code)));
        }
    }
    return result;
}

QByteArray EncodeUtf8(const QString& text) {
    QByteArray out;
    // Three bytes per unit is the worst case, as a surrogate pair takes four bytes for two units.
    out.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            // Skips the low half, which is already part of the code.
            ++i;
        }
        if (code < 0x80) {
            out.append(static_cast<char>(code));
        } else if (code < 0x800) {
            out.append(static_cast<char>(0xC0 | (code >> 6)));
            out.append(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.append(static_cast<char>(0xE0 | (code >> 12)));
            out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.append(static_cast<char>(0xF0 | (code >> 18)));
            out.append(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

}  // namespace platform
