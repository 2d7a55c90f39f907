#pragma once
// The product server's side of the wire: the stand-in's own reading of the PDU format and of the two
// framings, written apart from the client so that a test in which both agree shows that both follow
// the protocol.
//
// PDU: u32 type, u32 sequence number, then the body; numbers little-endian without padding, a text is a
// u32 byte count and the bytes.
// Plain framing: u32 length, then the PDU.
// Encrypted framing: a 20-byte header (tag 19, version 1, flags 0x20 or 0x21 when compressed, check
// value of the plain PDU, body length, plain length, compressed length or 0, a reserved 0) and the body:
// AES-256-ECB of the PDU, zlib-compressed first when longer than 100 bytes, zero-filled to whole blocks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace productserver {

enum PduType : uint32_t {
    kGetTokenReq = 10001,
    kGetTokenRsp = 10002,
    kLoginReq = 10003,
    kLoginRsp = 10004,
    kLogout = 10005,
    kKeepAlive = 10006,
    kAck = 10007,
    kApp = 10008,
    kZopNotify = 10009,
};

// Little-endian writer.
class WireWriter {
public:
    WireWriter& U8(uint8_t value);
    WireWriter& U32(uint32_t value);
    WireWriter& Text(const std::string& text);
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Little-endian reader; a read past the end fails it and every later read.
class WireReader {
public:
    WireReader(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit WireReader(const std::string& bytes) : WireReader(bytes.data(), bytes.size()) {}
    bool U8(uint8_t& value);
    bool U32(uint32_t& value);
    bool Text(std::string& text);
    bool ok() const { return m_ok; }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
    bool m_ok = true;
};

// The check value of the encrypted framing's header: the eexec encryption step with the enciphered byte
// taken as a signed 8-bit number.
uint32_t CheckValue(const char* data, std::size_t size);
inline uint32_t CheckValue(const std::string& bytes) { return CheckValue(bytes.data(), bytes.size()); }

// The raw 16 bytes of MD5.
std::string Md5(const std::string& bytes);

// AES-256 in ECB mode; keys shorter than 32 bytes are filled up with the filler byte.
class Aes256Ecb {
public:
    Aes256Ecb();
    ~Aes256Ecb();
    Aes256Ecb(const Aes256Ecb&) = delete;
    Aes256Ecb& operator=(const Aes256Ecb&) = delete;

    void SetKey(const std::string& key, uint8_t filler);
    // Zero-fills the last block.
    std::string Encrypt(const std::string& plain) const;
    // False for a length that is not a multiple of 16.
    bool Decrypt(const std::string& cipher, std::string& plain) const;

private:
    unsigned char m_key[32] = {};
};

struct FrameHeader {
    uint8_t headTag = 0;
    uint8_t version = 0;
    uint8_t flags = 0;
    uint32_t transCheck = 0;
    uint32_t packageSize = 0;
    uint32_t sizeBeforeCompress = 0;
    uint32_t sizeAfterCompress = 0;
    uint8_t reserved = 0;
};

constexpr std::size_t kFrameHeaderSize = 20;
constexpr std::size_t kCompressAbove = 100;

std::string EncodeHeader(const FrameHeader& header);
bool DecodeHeader(const char* data, FrameHeader& header);

// A whole frame of the encrypted framing for one PDU.
std::string EncryptedFrame(const std::string& pdu, const Aes256Ecb& cipher);
// A whole frame of the plain framing for one PDU.
std::string PlainFrame(const std::string& pdu);

// Opens the body of an encrypted frame: decrypt, inflate when flagged, size and check value. False when
// any step fails.
bool OpenEncryptedBody(const FrameHeader& header, const std::string& body, const Aes256Ecb& cipher, std::string& pdu);

}  // namespace productserver
