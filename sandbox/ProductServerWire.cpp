/*
 * Builds and opens the frames of both framings. On the way out a PDU gets its check value, is
 * compressed when long, zero-filled and enciphered, and the header is written last because it
 * holds the lengths found on the way. On the way in the steps run backwards: decipher, inflate
 * when flagged, then compare size and check value with the header. Every number passes through the
 * little-endian writer and reader, whose failure flag sticks, so that a caller can read several
 * fields and ask once at the end.
 */
#include "sandbox/ProductServerWire.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace productserver {

WireWriter& WireWriter::U8(uint8_t value) {
    m_bytes.push_back(char(value));
    return *this;
}

WireWriter& WireWriter::U32(uint32_t value) {
    // Lowest byte first: 258 goes out as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(char((value >> shift) & 0xFF));
    return *this;
}

WireWriter& WireWriter::Text(const std::string& text) {
    U32(uint32_t(text.size()));
    m_bytes += text;
    return *this;
}

bool WireReader::U8(uint8_t& value) {
    // The offset never passes the size, so this subtraction cannot wrap below zero.
    if (!m_ok || m_size - m_offset < 1)
        return m_ok = false;
    value = uint8_t(m_data[m_offset++]);
    return true;
}

bool WireReader::U32(uint32_t& value) {
    if (!m_ok || m_size - m_offset < 4)
        return m_ok = false;
    value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(m_data[m_offset + std::size_t(i)]);
    m_offset += 4;
    return true;
}

bool WireReader::Text(std::string& text) {
    uint32_t length = 0;
    if (!U32(length))
        return false;
    // Compares with what is left instead of adding the length to the offset, so a huge length
    // cannot overflow the sum. The caller's text stays untouched on failure.
    if (m_size - m_offset < length)
        return m_ok = false;
    text.assign(m_data + m_offset, length);
    m_offset += length;
    return true;
}

uint32_t CheckValue(const char* data, std::size_t size) {
    uint16_t r = 55665;
    uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The signed reading matters: a first byte of 0 gives 0xD9 (55665 >> 8), which counts as
        // -39 and not as 217. Negative steps make the unsigned sum wrap, which is intended.
        const int c = int(int8_t(uint8_t((r >> 8) ^ uint8_t(data[i]))));
        sum += uint32_t(c);
        // Unsigned: the key update overflows a signed int for almost every byte; only its low 16 bits count.
        r = uint16_t((uint32_t(r) + uint32_t(c)) * 52845u + 22719u);
    }
    return sum;
}

std::string Md5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string RunCipher(const unsigned char* key, const std::string& input, bool encrypt) {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
    // Without padding the output is exactly as long as the input, and no final call is needed; in
    // return the input must be whole 16-byte blocks, which both callers see to.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::string output(input.size() + 32, '\0');
    int written = 0;
    if (!input.empty())
        EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.data()), int(input.size()));
    output.resize(std::size_t(written));
    return output;
}

}  // namespace

Aes256Ecb::Aes256Ecb() = default;
Aes256Ecb::~Aes256Ecb() { std::memset(m_key, 0, sizeof m_key); }

// A key longer than 32 bytes is cut. A 5-byte key is followed by 27 filler bytes, so both ends
// must use the same filler.
void Aes256Ecb::SetKey(const std::string& key, uint8_t filler) {
    std::memset(m_key, filler, sizeof m_key);
    std::memcpy(m_key, key.data(), std::min(key.size(), sizeof m_key));
}

std::string Aes256Ecb::Encrypt(const std::string& plain) const {
    std::string filled = plain;
    // A text of 37 bytes gets 11 zeros and becomes 48; one of 48 gets none. The fill cannot be
    // told from data, hence the lengths in the frame header.
    if (filled.size() % 16 != 0)
        filled.append(16 - filled.size() % 16, '\0');
    return RunCipher(m_key, filled, true);
}

bool Aes256Ecb::Decrypt(const std::string& cipher, std::string& plain) const {
    if (cipher.size() % 16 != 0)
        return false;
    plain = RunCipher(m_key, cipher, false);
    return true;
}

// The field order is the wire format: 3 single bytes, 4 numbers of 4 bytes and 1 byte make the 20
// of kFrameHeaderSize.
std::string EncodeHeader(const FrameHeader& header) {
    WireWriter out;
    out.U8(header.headTag).U8(header.version).U8(header.flags).U32(header.transCheck).U32(header.packageSize);
    out.U32(header.sizeBeforeCompress).U32(header.sizeAfterCompress).U8(header.reserved);
    return out.Bytes();
}

// The caller must hold at least 20 bytes at data. Tag, version and sizes are only read here, not
// judged.
bool DecodeHeader(const char* data, FrameHeader& header) {
    WireReader in(data, kFrameHeaderSize);
    in.U8(header.headTag);
    in.U8(header.version);
    in.U8(header.flags);
    in.U32(header.transCheck);
    in.U32(header.packageSize);
    in.U32(header.sizeBeforeCompress);
    in.U32(header.sizeAfterCompress);
    in.U8(header.reserved);
    return in.ok();
}

std::string EncryptedFrame(const std::string& pdu, const Aes256Ecb& cipher) {
    FrameHeader header;
    header.headTag = 19;
    header.version = 1;
    header.flags = 0x20;
    header.transCheck = CheckValue(pdu);
    header.sizeBeforeCompress = uint32_t(pdu.size());
    std::string content = pdu;
    // A PDU of exactly 100 bytes still goes uncompressed. Should compress fail, the flags stay
    // 0x20 and the plain PDU is sent.
    if (pdu.size() > kCompressAbove) {
        uLongf length = compressBound(uLong(pdu.size()));
        std::string packed(length, '\0');
        if (compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(pdu.data()),
                     uLong(pdu.size())) == Z_OK) {
            packed.resize(length);
            content = packed;
            header.flags = 0x21;
            header.sizeAfterCompress = uint32_t(packed.size());
        }
    }
    const std::string body = cipher.Encrypt(content);
    // Counts the enciphered bytes with their fill, so a receiver knows how much to read: 48 for a
    // PDU of 37 bytes.
    header.packageSize = uint32_t(body.size());
    return EncodeHeader(header) + body;
}

std::string PlainFrame(const std::string& pdu) { return WireWriter().U32(uint32_t(pdu.size())).Bytes() + pdu; }

bool OpenEncryptedBody(const FrameHeader& header, const std::string& body, const Aes256Ecb& cipher, std::string& pdu) {
    std::string plain;
    if (!cipher.Decrypt(body, plain))
        return false;
    if (header.flags & 0x01) {
        // Cuts the zero fill off, so that zlib gets only the compressed stream.
        if (plain.size() > header.sizeAfterCompress)
            plain.resize(header.sizeAfterCompress);
        std::string inflated(std::max<std::size_t>(1, header.sizeBeforeCompress), '\0');
        uLongf length = header.sizeBeforeCompress;
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
                       uLong(plain.size())) != Z_OK)
            return false;
        inflated.resize(length);
        plain = inflated;
    }
    // An uncompressed body may be longer than the header says, by its zero fill, but never
    // shorter; the check value below covers only the stated length.
    if (plain.size() < header.sizeBeforeCompress)
        return false;
    if (CheckValue(plain.data(), header.sizeBeforeCompress) != header.transCheck)
        return false;
    pdu = plain;
    return true;
}

}  // namespace productserver
