#pragma once
// Base64 as the marketplace's signatures expect it. Two habits differ from RFC 4648 and must stay,
// because signatures are computed over these exact texts:
//  - every encoded output ends with '=': after a final partial group as padding, and after a last
//    complete group (or an empty input) as a lone end mark ("abc" gives "YWJj=");
//  - the text encoder breaks lines with CR LF after every 18 complete groups (72 characters).
// Decoding succeeds only for data closed by '='. Do not use this coder for general Base64 data.
//
// An object belongs to one thread at a time: its decoding table is built on the first decode.

#include <QByteArray>
#include <QString>

#include <cstdint>

class CBase64Coding {
public:
    CBase64Coding();

    // Builds the decoding table: alphabet characters map to 0..63, TAB, LF, CR and space are skipped,
    // everything else (NUL included) is invalid.
    virtual void InitDecoderTable();
    virtual ~CBase64Coding() = default;

    // Replace `out` with the decoded bytes. True only when the data is closed by '='. An invalid
    // character, or data that ends inside a group or in skipped characters, leaves `out` empty; data that
    // ends right after a complete group keeps its bytes but gives false. The text form takes each
    // character as one input position; characters above 0xFF are invalid.
    virtual bool Decode(const QString& text, QByteArray& out);
    virtual bool Decode(const QByteArray& data, QByteArray& out);

    // Replace `out` with the Base64 form of `data`; always true. The text form breaks lines, the byte
    // form does not.
    virtual bool Encode(const QByteArray& data, QString& out);
    virtual bool Encode(const QByteArray& data, QByteArray& out);

    static constexpr uint8_t kSkipped = 254;
    static constexpr uint8_t kInvalid = 255;

private:
    template <class Input>
    bool DecodeInput(const Input& input, QByteArray& out);

    // Entry 0 is 0 until the table is built (NUL is invalid, 255, once it is).
    uint8_t m_decoderTable[256] = {};
};
