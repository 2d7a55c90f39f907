// Base64 as the signatures use it: the bytes are decoded both as bytes and as text (alike, since each
// character is one input position), what decodes re-encodes to a text that decodes to the same bytes,
// and the bytes themselves, encoded in either form, decode back to themselves.

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "common/Base64Coding.h"

int FuzzBase64(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::string quoted = FuzzQuote(input.toStdString());
    CBase64Coding coder;

    QByteArray fromBytes;
    const bool bytesClosed = coder.Decode(input, fromBytes);
    QByteArray fromText;
    const bool textClosed = coder.Decode(QString::fromLatin1(input), fromText);
    FUZZ_CHECK(bytesClosed == textClosed && fromBytes == fromText, "bytes and text decode differently: " + quoted);
    FUZZ_CHECK(!bytesClosed || input.contains('='), "decoded without its end mark: " + quoted);

    if (bytesClosed) {
        QByteArray encoded;
        coder.Encode(fromBytes, encoded);
        QByteArray again;
        FUZZ_CHECK(coder.Decode(encoded, again) && again == fromBytes,
                   "decoded bytes re-encode to other bytes: " + quoted);
    }

    for (const bool asText : {false, true}) {
        QByteArray decoded;
        bool closed = false;
        if (asText) {
            QString encoded;
            coder.Encode(input, encoded);
            FUZZ_CHECK(encoded.endsWith(u'='), "an encoded text without its end mark");
            closed = coder.Decode(encoded, decoded);
        } else {
            QByteArray encoded;
            coder.Encode(input, encoded);
            FUZZ_CHECK(!encoded.contains('\r') && !encoded.contains('\n'), "the byte form broke its lines");
            closed = coder.Decode(encoded, decoded);
        }
        FUZZ_CHECK(closed && decoded == input,
                   std::string(asText ? "text" : "byte") + " form does not decode back to its bytes: " + quoted);
    }
    return 0;
}
