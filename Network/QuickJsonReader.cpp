/*
 * Turns a JSON text into an nlohmann::json value by recursive descent over one moving pointer.
 * ReadJsonQuickly sets up a CQuickReader for the text, and ReadDocument hands over to ReadValue,
 * which picks a reading method by the first byte. Objects and arrays call ReadValue again one
 * level deeper. A method that meets something it does not accept returns false, and this passes
 * straight up without rewinding, so a reader that has failed cannot be used further.
 */
#include "Network/QuickJsonReader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace {

using Json = nlohmann::json;

// Deeper documents go to the library's parser, which keeps its own stack.
constexpr int kMaxDepth = 200;

// The defaults are the ordinary range of a continuation byte. Narrower bounds are passed for a
// second byte whose lead byte allows only part of that range.
bool IsContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at `p` that starts with a byte of 0x80 or above, as
// RFC 3629 draws them (no overlong forms, no surrogates, nothing above U+10FFFF); 0 when it is not one.
int Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    // Lead bytes outside the three ranges below end in 0: 0x80 to 0xBF are continuation bytes,
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF.
    const unsigned char lead = p[0];
    // Must be asked before p[1] and later bytes are read, as the text may end in the middle of a
    // sequence.
    const auto has = [&](int count) { return end - p >= count; };
    if (lead >= 0xC2 && lead <= 0xDF)
        return has(2) && IsContinuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!has(3))
            return 0;
        // After 0xE0 the second byte starts at 0xA0, since E0 A0 80 is U+0800, the first code that
        // needs three bytes. After 0xED it stops at 0x9F, since ED 9F BF is U+D7FF, the last code
        // before the surrogates.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return IsContinuation(p[1], low, high) && IsContinuation(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!has(4))
            return 0;
        // The same for four bytes: F0 90 80 80 is U+10000, the lowest code of this length, and F4
        // 8F BF BF is U+10FFFF, the highest code there is.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return IsContinuation(p[1], low, high) && IsContinuation(p[2]) && IsContinuation(p[3]) ? 4 : 0;
    }
    return 0;
}

// Expects a code that is no surrogate and not above U+10FFFF; ReadEscape sees to that. For U+20AC
// the third branch gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which are the bytes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Holds pointers into the caller's text and no copy, so the text must outlive the reader. Bytes
// are kept unsigned so that comparisons with 0x80 and above work whatever the sign of char. The
// text needs no closing zero, because reads are checked against m_end.
class CQuickReader {
public:
    explicit CQuickReader(std::string_view text)
        : m_p(reinterpret_cast<const unsigned char*>(text.data())), m_end(m_p + text.size()) {}

    bool ReadDocument(Json& out) {
        SkipSpace();
        if (!ReadValue(out, 0))
            return false;
        // Space may follow the value but nothing else: "1 2" reads the 1 and then fails because
        // the end is not reached.
        SkipSpace();
        return m_p == m_end;
    }

private:
    void SkipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Moves on only when the byte matches, so a caller can test for one sign and then try another
    // at the same place.
    bool Take(unsigned char c) {
        if (m_p >= m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // Callers skip space first. The depth is the number of objects and arrays around the value.
    bool ReadValue(Json& out, int depth) {
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case '{':
            return ReadObject(out, depth);
        case '[':
            return ReadArray(out, depth);
        case '"': {
            std::string text;
            if (!ReadString(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            return ReadWord("true", Json(true), out);
        case 'f':
            return ReadWord("false", Json(false), out);
        case 'n':
            return ReadWord("null", Json(nullptr), out);
        default:
            return ReadNumber(out);
        }
    }

    bool ReadWord(std::string_view word, Json value, Json& out) {
        // The length is compared first so that the view stays inside the text. In "truex" the word
        // matches and the x is left over, which the caller then refuses.
        if (size_t(m_end - m_p) < word.size() ||
            std::string_view(reinterpret_cast<const char*>(m_p), word.size()) != word)
            return false;
        m_p += word.size();
        out = std::move(value);
        return true;
    }

    bool ReadObject(Json& out, int depth) {
        // The outermost container has depth 0, so 200 nested levels are read and the next one is
        // refused. This bounds the recursion on the thread's stack.
        if (depth >= kMaxDepth)
            return false;
        ++m_p;
        out = Json::object();
        // Stays valid through the loop because out is not assigned again while members are being
        // added.
        Json::object_t& object = out.get_ref<Json::object_t&>();
        SkipSpace();
        if (Take('}'))
            return true;
        for (;;) {
            SkipSpace();
            std::string key;
            // Also refuses a comma before the closing brace: in {"a":1,} the next round finds '}'
            // where a key must start.
            if (m_p >= m_end || *m_p != '"' || !ReadString(key))
                return false;
            SkipSpace();
            if (!Take(':'))
                return false;
            SkipSpace();
            Json value;
            if (!ReadValue(value, depth + 1))
                return false;
            // A key given twice keeps its last value, as the library's parser does.
            object[std::move(key)] = std::move(value);
            SkipSpace();
            if (Take(','))
                continue;
            return Take('}');
        }
    }

    bool ReadArray(Json& out, int depth) {
        if (depth >= kMaxDepth)
            return false;
        ++m_p;
        out = Json::array();
        Json::array_t& array = out.get_ref<Json::array_t&>();
        SkipSpace();
        if (Take(']'))
            return true;
        for (;;) {
            SkipSpace();
            Json value;
            // After a comma a value must follow. In [1,] the ']' reaches ReadNumber by way of
            // ReadValue and is refused there.
            if (!ReadValue(value, depth + 1))
                return false;
            array.push_back(std::move(value));
            SkipSpace();
            if (Take(','))
                continue;
            return Take(']');
        }
    }

    // Moves the pointer only after four good digits. "00e9" builds up 0, 0, 14 and 14 * 16 + 9 =
    // 233.
    bool ReadHex4(uint32_t& code) {
        if (m_end - m_p < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = m_p[i];
            uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            code = code * 16 + digit;
        }
        m_p += 4;
        return true;
    }

    // Called with the pointer on the backslash; on success it leaves the pointer after the whole
    // escape, including the second half of a surrogate pair.
    bool ReadEscape(std::string& out) {
        ++m_p;  // the backslash
        if (m_p >= m_end)
            return false;
        const unsigned char c = *m_p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += char(c);
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        uint32_t code = 0;
        if (!ReadHex4(code))
            return false;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;  // a low surrogate without its high one
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !ReadHex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        return true;
    }

    bool ReadString(std::string& out) {
        ++m_p;  // the opening quote
        for (;;) {
            // Plain ASCII is gathered as a run and appended in one go. The run stops at a quote, a
            // backslash, a control character or a byte of 0x80 and above, which are dealt with
            // below, and it may be empty.
            const unsigned char* run = m_p;
            while (m_p < m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\')
                ++m_p;
            out.append(reinterpret_cast<const char*>(run), size_t(m_p - run));
            if (m_p >= m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c == '\\') {
                if (!ReadEscape(out))
                    return false;
                continue;
            }
            if (c < 0x20)
                return false;  // a control character must come escaped
            const int length = Utf8SequenceLength(m_p, m_end);
            if (length == 0)
                return false;
            out.append(reinterpret_cast<const char*>(m_p), size_t(length));
            m_p += length;
        }
    }

    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

    bool ReadNumber(Json& out) {
        const unsigned char* start = m_p;
        const bool negative = Take('-');
        // ReadValue sends every byte it does not know here, so this check is also what refuses
        // stray letters and signs.
        if (m_p >= m_end || !IsDigit(*m_p))
            return false;
        // A leading zero stands alone. In "012" the number ends after the 0, and the 1 left over
        // makes the caller fail.
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && IsDigit(*m_p))
                ++m_p;
        }
        bool integral = true;
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p >= m_end || !IsDigit(*m_p))
                return false;
            while (m_p < m_end && IsDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || !IsDigit(*m_p))
                return false;
            while (m_p < m_end && IsDigit(*m_p))
                ++m_p;
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(m_p);
        if (integral) {
            // Whole numbers that fit are kept exact, unsigned without a sign; a larger one becomes a
            // floating number, as the library does.
            if (negative) {
                Json::number_integer_t value = 0;
                const auto [end, error] = std::from_chars(first, last, value);
                if (error == std::errc() && end == last) {
                    out = value;
                    return true;
                }
            } else {
                Json::number_unsigned_t value = 0;
                const auto [end, error] = std::from_chars(first, last, value);
                // 18446744073709551615 still fits and stays exact; one more is out of range and
                // falls through to the floating number below.
                if (error == std::errc() && end == last) {
                    out = value;
                    return true;
                }
            }
        }
        // A floating number, rounded correctly; one outside the range of a double is the library's.
        double value = 0;
        // Unlike strtod, from_chars does not depend on the locale's decimal sign. A value such as
        // 1e400 is reported as out of range, and the reader answers false.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last)
            return false;
        out = value;
        return true;
    }

    // The next unread byte; it moves forward only and does not pass m_end.
    const unsigned char* m_p;
    const unsigned char* m_end;
};

}  // namespace

bool ReadJsonQuickly(std::string_view text, nlohmann::json& out) {
    CQuickReader reader(text);
    return reader.ReadDocument(out);
}
