/*
 * Converts, checks, splits and orders request text byte by byte. The functions share no state and
 * report bad input through their results: nullopt from the conversions, false from the UTF-8
 * check, and unchanged bytes from percent decoding. Form bodies are meant to go through SplitForm
 * first and PercentDecode second, since splitting looks for raw separators. Utf16Order compares
 * UTF-8 strings directly, producing UTF-16 units one code point at a time without converting whole
 * strings.
 */
#include "sandbox/WireText.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace zvsandbox {

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // The size is only a first guess, since the loop grows the buffer on E2BIG. The extra 16 bytes
    // keep it from being tiny for short input.
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                // resize may move the buffer, so out is rebuilt from the count of bytes already
                // written. iconv has advanced in and inLeft past what it converted, so the next
                // round continues from there.
                const size_t used = output.size() - outLeft;
                output.resize(output.size() * 2);
                out = output.data() + used;
                outLeft = output.size() - used;
                continue;
            }
            // Any other error, such as an invalid sequence or a character cut off at the end,
            // fails the whole conversion; the part already converted is dropped.
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // Cuts off the unused tail; for empty input the loop never runs and this leaves an empty
    // string, not nullopt.
    output.resize(output.size() - outLeft);
    return output;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a valid digit value, so callers must test for a negative result.
    return -1;
}

// Next code point of a UTF-8 text; invalid bytes count as themselves so that ordering stays total.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // extra is 0 for ASCII and -1 for a byte that cannot lead. These, and a sequence running past
    // the end, consume one byte, so i advances on every call and callers' loops end.
    if (extra <= 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return lead;
    }
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// The UTF-16 code units of one code point: one, or a surrogate pair.
void Utf16Units(char32_t cp, char16_t units[2], int& count) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        // For U+1F600 this leaves 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits
        // 0x200 give 0xDE00.
        cp -= 0x10000;
        units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<char16_t>(cp);
        count = 1;
    }
}

}  // namespace

std::optional<std::string> Cp936ToUtf8(std::string_view bytes) { return Convert("UTF-8", "CP936", bytes); }

std::optional<std::string> Utf8ToCp936(std::string_view text) { return Convert("CP936", "UTF-8", text); }

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int extra;
        // Smallest code point that needs this length; anything below it is an overlong form,
        // refused further down.
        char32_t min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            extra = 1;
            min = 0x80;
        } else if ((c >> 4) == 0xE) {
            extra = 2;
            min = 0x800;
        } else if ((c >> 3) == 0x1E) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // i + extra is the index of the last byte of the sequence, so it must lie inside the text
        // before the loop reads it.
        if (i + static_cast<size_t>(extra) >= bytes.size())
            return false;
        // The mask keeps the payload bits of the lead byte. For E4 B8 AD, extra is 2 and the mask
        // 0x0F, giving 4, then 0x138, then 0x4E2D.
        char32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc >> 6) != 0x2)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Well-formed bits are not enough: C0 80 decodes to 0, below its minimum of 0x80, and
        // surrogates have no place in UTF-8.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // A decoded byte is appended without being looked at again, so %2B gives a plus
                // sign even when plusIsSpace is set, and %2541 gives %41.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::string PercentEncode(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        // The byte must be unsigned, or one above 0x7F would give a negative index into kDigits.
        // 0xE4 is written with digits 14 and 4, as %E4.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> SplitForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // start may equal the size, as for an empty body or after a trailing &, which yields an empty
    // piece. The last piece sets start to size + 1 and ends the loop.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            if (eq == std::string_view::npos)
                fields.emplace_back(std::string(piece), std::string());
            else
                fields.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Byte order would differ beyond U+FFFF: U+1F600 starts with the unit 0xD83D and so sorts before
// U+FF01, although its code point is larger.
bool Utf16Order::operator()(const std::string& a, const std::string& b) const {
    size_t i = 0;
    size_t j = 0;
    char16_t ua[2] = {};
    char16_t ub[2] = {};
    int na = 0;
    int nb = 0;
    int ka = 0;
    int kb = 0;
    for (;;) {
        // ka equal to na means the units of the last code point are used up, so the next one is
        // read. A surrogate pair is thus compared over two rounds.
        if (ka == na) {
            // Everything so far was equal. a comes first only if b still has text or an unread
            // unit; equal texts give false, as std::map requires.
            if (i >= a.size())
                return j < b.size() || kb < nb;
            Utf16Units(NextCodePoint(a, i), ua, na);
            ka = 0;
        }
        if (kb == nb) {
            if (j >= b.size())
                return false;
            Utf16Units(NextCodePoint(b, j), ub, nb);
            kb = 0;
        }
        if (ua[ka] != ub[kb])
            return ua[ka] < ub[kb];
        ++ka;
        ++kb;
    }
}

}  // namespace zvsandbox
