#pragma once
// Percent-encoding as the marketplace and the goods store have always written it.
//
// Encoding works on bytes: the 24 characters of the unsafe set, controls, space, bytes from 0x7B to
// 0x80, and bytes above 0x80 are written as '%' and two upper-case hexadecimal digits. A byte above 0x80
// also forces the byte after it to be escaped (whatever it is), and escaping that follower clears the
// rule again: "中文1" in UTF-8 ends "%E6%96%871". Letters, digits and ' ( ) * - . _ pass unchanged.
//
// Decoding replaces every '%' and the two bytes after it by one byte without checking the digits, and
// always reads the result in the ANSI code page.

#include <QByteArray>
#include <QString>

#include <cstdint>

class CURLEncode {
public:
    virtual ~CURLEncode() = default;

    // The text in the ANSI code page, percent-encoded; the result is ASCII.
    static QString Encode(const QString& text);
    // The text in UTF-8, percent-encoded; the result is ASCII.
    static QString EncodeUtf8(const QString& text);
    static QByteArray EncodeBytes(const QByteArray& bytes);
    // '%' and the byte's two hexadecimal digits.
    static QByteArray EscapeByte(uint8_t byte);
    // The byte as two upper-case hexadecimal digits.
    static QByteArray ToHex(uint8_t byte);
    // The value of one hexadecimal digit of either case; -1 for any other character.
    static int HexDigitValue(QChar c);

    // Takes the text in the ANSI code page, percent-decodes it and reads the bytes back in the ANSI code
    // page. The result ends at the first decoded NUL byte.
    static QString Decode(const QString& text);
    // A '%' with fewer than two bytes after it is copied as it stands, with what follows it.
    static QByteArray DecodeBytes(const QByteArray& bytes);
};
