// The text decoder: the bytes are read as a text file (its byte-order mark picks one of four encodings).
// What was read, written again in the encoding it was read in, reads back as the same text; UTF-16 is
// written back byte for byte (less an odd last byte); and the UTF-8 and ANSI codecs agree with the file
// reader on the same bytes.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "common/TextFile.h"
#include "platform/AnsiCodec.h"
#include "platform/Utf8Codec.h"

#include <QFile>

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

std::string Quote(const QByteArray& bytes) { return FuzzQuote(bytes.toStdString()); }

}  // namespace

int FuzzTextFile(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzz::ScratchFolder() + QStringLiteral("text.txt");
    if (!WriteBytes(path, content))
        return 0;

    CTextFile file;
    FUZZ_CHECK(file.Read(path), "an existing file did not read: " + Quote(content));
    const ETextEncoding encoding = file.Encoding();
    const QString text = file.GetText();

    switch (encoding) {
    case TextEncodingUtf16LE:
    case TextEncodingUtf16BE: {
        const QByteArray whole = content.left(2 + ((content.size() - 2) & ~qsizetype(1)));
        FUZZ_CHECK(EncodeTextFile(text, encoding) == whole,
                   "UTF-16 does not write back byte for byte: " + Quote(content));
        break;
    }
    case TextEncodingUtf8: {
        const platform::Utf8Decoded decoded = platform::DecodeUtf8(content.mid(3));
        FUZZ_CHECK(file.HasInvalidText() == !decoded.valid && text == decoded.text,
                   "the file reader and the UTF-8 codec disagree: " + Quote(content));
        break;
    }
    case TextEncodingAnsi:
        FUZZ_CHECK(text == platform::FromAnsi(content),
                   "the file reader and the ANSI codec disagree: " + Quote(content));
        break;
    default:
        FUZZ_CHECK(false, "no encoding after a successful read: " + Quote(content));
        return 0;
    }

    // Written again in its own encoding, the text reads back the same.
    if (file.HasInvalidText())
        return 0;
    // An empty UTF-16 text is written as its two-byte mark alone, and a file of two bytes is too short to
    // carry a mark: it reads as ANSI text, as the reader has always done (TextFile_test pins it).
    if ((encoding == TextEncodingUtf16LE || encoding == TextEncodingUtf16BE) && text.isEmpty())
        return 0;
    const QByteArray rewritten = EncodeTextFile(text, encoding);
    if (!WriteBytes(path, rewritten))
        return 0;
    CTextFile again;
    FUZZ_CHECK(again.Read(path), "a rewritten file did not read");
    FUZZ_CHECK(again.Encoding() == encoding, "a rewritten file reads in another encoding: " + Quote(content));
    FUZZ_CHECK(again.GetText() == text,
               "written and read back, the text changed: " + Quote(content) + " became " + Quote(rewritten));
    return 0;
}
