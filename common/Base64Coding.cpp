/*
 * Converts between bytes and Base64 text, with '=' closing the data in both directions. Both
 * Encode forms share EncodeInto and differ in line breaks; both Decode forms share DecodeInput,
 * which stops at the first '='. The first decode of an object fills its table, and entry 0 tells
 * whether that has happened. Input and output must be different objects, because the output is
 * emptied before the input is read.
 */
#include "common/Base64Coding.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kEndMark = '=';
constexpr int kGroupsPerLine = 18;

// Appends the characters to whatever `out` is (a QString or a QByteArray).
template <class Out>
void EncodeInto(const QByteArray& data, Out& out, bool lineBreaks) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    // An upper bound: four characters per group plus a closing one, and two per line break, where
    // 54 bytes fill a line of 18 groups.
    out.reserve((size / 3 + 1) * 4 + (size / 54 + 1) * 2);

    qsizetype at = 0;
    int groups = 0;
    for (; size - at >= 3; at += 3) {
        const unsigned b0 = bytes[at], b1 = bytes[at + 1], b2 = bytes[at + 2];
        // "abc" (97, 98, 99) gives the indexes 24, 22, 9 and 35, which are "YWJj".
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out += kAlphabet[b2 & 63];
        if (lineBreaks && ++groups == kGroupsPerLine) {
            // The break follows a full line even when the data ends there, so 54 bytes give 72
            // characters, CR LF and then "=".
            groups = 0;
            out += '\r';
            out += '\n';
        }
    }

    const qsizetype left = size - at;
    // The missing low bits are filled with zeros: "a" gives "YQ==" and "ab" gives "YWI=".
    if (left == 1) {
        const unsigned b0 = bytes[at];
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[(b0 & 3) << 4];
        out += kEndMark;
        out += kEndMark;
    } else if (left == 2) {
        const unsigned b0 = bytes[at], b1 = bytes[at + 1];
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += kAlphabet[(b1 & 15) << 2];
        out += kEndMark;
    } else {
        out += kEndMark;  // the end mark after a last complete group, or alone for empty data
    }
}

unsigned CharacterAt(const QString& text, qsizetype at) { return text.at(at).unicode(); }
// The cast keeps bytes above 127 from becoming negative and then huge as unsigned.
unsigned CharacterAt(const QByteArray& data, qsizetype at) { return static_cast<unsigned char>(data.at(at)); }

}  // namespace

CBase64Coding::CBase64Coding() { m_decoderTable[0] = 0; }

void CBase64Coding::InitDecoderTable() {
    // This fill must come first, since the later loops overwrite single entries.
    for (uint8_t& entry : m_decoderTable)
        entry = kInvalid;
    for (int i = 0; i < 64; ++i)
        m_decoderTable[static_cast<unsigned char>(kAlphabet[i])] = uint8_t(i);
    for (const unsigned char skipped : {'\t', '\n', '\r', ' '})
        m_decoderTable[skipped] = kSkipped;
}

template <class Input>
bool CBase64Coding::DecodeInput(const Input& input, QByteArray& out) {
    if (m_decoderTable[0] == 0)
        InitDecoderTable();
    out.clear();
    const qsizetype size = input.size();
    if (size == 0)
        return false;
    out.reserve(size / 4 * 3 + 2);

    qsizetype at = 0;
    for (;;) {
        unsigned s[4] = {};
        int count = 0;
        bool lastSkipped = false;
        while (count < 4) {
            if (at >= size) {
                // The data ends without its end mark. After a complete group (the last character
                // significant) the bytes stay, otherwise nothing does; either way it is no success.
                if (count != 0 || lastSkipped)
                    out.clear();
                return false;
            }
            const unsigned c = CharacterAt(input, at++);
            if (c == unsigned(kEndMark)) {
                // The end mark closes the data; a group cut short by it gives what its characters hold.
                if (count == 2) {
                    // "YWI=" holds 24, 22 and 8, which give back 97 and 98.
                    out += char((s[0] << 2) | (s[1] >> 4));
                } else if (count == 3) {
                    out += char((s[0] << 2) | (s[1] >> 4));
                    out += char(((s[1] & 15) << 4) | (s[2] >> 2));
                }
                // One pending character holds six bits, too few for a byte, so it adds nothing and
                // the call still succeeds. Input after the mark is not read.
                return true;
            }
            // Text characters can exceed 255, beyond the end of the table.
            const uint8_t value = c < 256 ? m_decoderTable[c] : kInvalid;
            if (value == kSkipped) {
                // Skipped characters may stand inside a group, as they do not raise the count. The
                // flag matters at the end of the data: "YWJj" keeps "abc", while "YWJj" and a line
                // feed leaves nothing.
                lastSkipped = true;
                continue;
            }
            if (value == kInvalid) {
                out.clear();
                return false;
            }
            lastSkipped = false;
            s[count++] = value;
        }
        out += char((s[0] << 2) | (s[1] >> 4));
        out += char(((s[1] & 15) << 4) | (s[2] >> 2));
        out += char(((s[2] & 3) << 6) | s[3]);
    }
}

bool CBase64Coding::Decode(const QString& text, QByteArray& out) { return DecodeInput(text, out); }

bool CBase64Coding::Decode(const QByteArray& data, QByteArray& out) { return DecodeInput(data, out); }

bool CBase64Coding::Encode(const QByteArray& data, QString& out) {
    out.clear();
    EncodeInto(data, out, true);
    return true;
}

bool CBase64Coding::Encode(const QByteArray& data, QByteArray& out) {
    out.clear();
    EncodeInto(data, out, false);
    return true;
}
