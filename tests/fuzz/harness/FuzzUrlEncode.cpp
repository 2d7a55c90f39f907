// Percent-encoding: any bytes encode to ASCII made only of the characters that pass and "%XX" escapes,
// and decode back to themselves; a text encoded in the ANSI code page or in UTF-8 decodes back to the
// text (as far as the code page holds it and up to a NUL).

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "common/UrlEncode.h"
#include "platform/AnsiCodec.h"
#include "platform/Utf8Codec.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool PassesUnescaped(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'' || c == '(' ||
           c == ')' || c == '*' || c == '-' || c == '.' || c == '_';
}

}  // namespace

int FuzzUrlEncode(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::string quoted = FuzzQuote(bytes.toStdString());

    const QByteArray encoded = CURLEncode::EncodeBytes(bytes);
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '%') {
            FUZZ_CHECK(i + 2 < encoded.size() && IsHexDigit(encoded.at(i + 1)) && IsHexDigit(encoded.at(i + 2)),
                       "a '%' without two upper-case digits in " + FuzzQuote(encoded.toStdString()));
            i += 2;
        } else {
            FUZZ_CHECK(PassesUnescaped(c),
                       "an unescaped character that must be escaped in " + FuzzQuote(encoded.toStdString()));
        }
    }
    FUZZ_CHECK(CURLEncode::DecodeBytes(encoded) == bytes, "encoded bytes do not decode back: " + quoted);

    // Decoding never fails, whatever follows a '%'.
    (void)CURLEncode::DecodeBytes(bytes);

    const QString text = fuzz::TextFromBytes(bytes.toStdString());
    QString expected = platform::FromAnsi(platform::ToAnsi(text));
    const qsizetype nul = expected.indexOf(QChar(u'\0'));
    if (nul >= 0)
        expected.truncate(nul);
    FUZZ_CHECK(CURLEncode::Decode(CURLEncode::Encode(text)) == expected,
               "an ANSI text does not decode back: " + quoted);

    const QString utf8 = CURLEncode::EncodeUtf8(text);
    const platform::Utf8Decoded decoded = platform::DecodeUtf8(CURLEncode::DecodeBytes(utf8.toLatin1()));
    FUZZ_CHECK(decoded.valid && decoded.text == text, "a UTF-8 text does not decode back: " + quoted);
    return 0;
}
