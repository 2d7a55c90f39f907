#pragma once
// Whole text files in four encodings, told apart by their byte-order mark.

#include <QByteArray>
#include <QString>

#include <cstdint>

enum ETextEncoding : int32_t {
    TextEncodingNone = 0,     // before detection
    TextEncodingAnsi = 1,     // the ANSI code page, no byte-order mark
    TextEncodingUtf8 = 2,     // EF BB BF
    TextEncodingUtf16LE = 3,  // FF FE
    TextEncodingUtf16BE = 4,  // FE FF
};

class CTextFile {
public:
    // Reads and decodes the whole file. False (with both buffers empty) when the file cannot be opened
    // or read. A UTF-8 file with an invalid sequence reads successfully with an empty text and
    // HasInvalidText() set.
    bool Read(const QString& path);
    // The same for content already in memory (a downloaded file).
    bool ReadBytes(const QByteArray& content);

    // The text; an ANSI file is converted on the first call.
    const QString& GetText();

    ETextEncoding Encoding() const { return m_encoding; }
    bool HasInvalidText() const { return m_invalidText; }

private:
    bool DetectEncoding(const QByteArray& content);
    bool ReadContent(const QByteArray& content);
    void Decode();
    void Clear();

    QByteArray m_raw;  // ANSI bytes, or UTF-8 bytes until decoded
    QString m_text;
    ETextEncoding m_encoding = TextEncodingNone;
    bool m_invalidText = false;
};

// Writes the text in the given encoding (1 to 4), replacing the file as a whole: the new content goes to
// a temporary file beside it that is renamed over the old one, so a failed write leaves the previous
// file as it was. Characters the ANSI code page lacks are written as '?'.
bool WriteTextFile(const QString& path, const QString& text, int32_t encoding);

// The bytes WriteTextFile writes for a text, byte-order mark included; empty for an unknown encoding.
QByteArray EncodeTextFile(const QString& text, int32_t encoding);
