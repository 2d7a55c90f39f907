#pragma once
// UTF-8 for text files. The decoder is lenient the way settings files have always been read
// (overlong forms and encoded surrogates are taken as they are), but a stray or truncated sequence
// inside the text makes the whole text invalid. Four-byte sequences decode to surrogate pairs and
// characters outside the BMP are written as four-byte sequences.

#include <QByteArray>
#include <QString>

namespace platform {

struct Utf8Decoded {
    QString text;
    bool valid = true;  // false: an invalid sequence was found and `text` is empty
};

// An incomplete sequence at the very end of the bytes is dropped without making the text invalid.
Utf8Decoded DecodeUtf8(const char* data, qsizetype size);
inline Utf8Decoded DecodeUtf8(const QByteArray& bytes) { return DecodeUtf8(bytes.constData(), bytes.size()); }

// Lone surrogates are written in their three-byte form, as before; pairs as one four-byte sequence.
QByteArray EncodeUtf8(const QString& text);

}  // namespace platform
