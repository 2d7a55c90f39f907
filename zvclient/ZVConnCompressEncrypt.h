#pragma once
// The compress-and-encrypt framing: every message travels as a 20-byte header and an AES-256 (ECB)
// enciphered body. Messages longer than 100 bytes are compressed with zlib first; the header carries a
// check value of the plain message.
//
//   offset size field               sent
//   0      1    headTag             19
//   1      1    version             1 (non-zero marks a header as read)
//   2      1    flags               0x20, 0x21 when the body is compressed (bit 0)
//   3      4    transCheck          check value of the plain message
//   7      4    packageSize         body bytes that follow (a multiple of 16)
//   11     4    sizeBeforeCompress  length of the plain message
//   15     4    sizeAfterCompress   length of the compressed message, 0 when not compressed
//   19     1    reserved            0
//
// Whatever the peer sends that cannot be cut, decrypted, inflated or checked, or announces lengths
// beyond the configured bound, closes the connection and tells the sink: the bytes after a bad frame
// cannot be trusted to start a frame.

#include "zvclient/ZVAES.h"
#include "zvclient/ZVConnBase.h"
#include "zvclient/source/ZVReference.h"

#include <mutex>

constexpr std::size_t kZVFrameHeaderLength = 20;
constexpr std::size_t kZVCompressAbove = 100;
constexpr uint8_t kZVFrameHeadTag = 19;
constexpr uint8_t kZVFrameVersion = 1;
constexpr uint8_t kZVFlagsPlain = 0x20;
constexpr uint8_t kZVFlagsCompressed = 0x21;

class CZVPduConnHeader : public CZVReference {
public:
    uint8_t headTag = 0;
    uint8_t version = 0;
    uint8_t flags = 0;
    uint32_t transCheck = 0;
    uint32_t packageSize = 0;
    uint32_t sizeBeforeCompress = 0;
    uint32_t sizeAfterCompress = 0;
    uint8_t reserved = 0;

    void Clear() { *this = CZVPduConnHeader(); }

    CZVPduConnHeader() = default;
    CZVPduConnHeader& operator=(const CZVPduConnHeader& other) {
        headTag = other.headTag;
        version = other.version;
        flags = other.flags;
        transCheck = other.transCheck;
        packageSize = other.packageSize;
        sizeBeforeCompress = other.sizeBeforeCompress;
        sizeAfterCompress = other.sizeAfterCompress;
        reserved = other.reserved;
        return *this;
    }
};

class CZVConnWithCompressAndEncrypt : public CZVConnBase {
public:
    explicit CZVConnWithCompressAndEncrypt(const CZVTransportRef& transport);

    // Option 1: the value becomes the cipher key (after login, the session key). Any other option: -1.
    int SetOption(int option, const std::string& value) override;

protected:
    bool AppendMsgToBuffer(ACE_Message_Block* message) override;
    ZVBlockPtr ProduceAPackage() override;

private:
    // Reads the header when it is still to be read and checks its lengths; false when the connection
    // had to be closed.
    bool ReadHeader_i();

    // The key may change on the session's thread while this connection's thread encrypts or decrypts.
    std::mutex m_cipherLock;
    CZVAES m_cipher;
    CZVRef<CZVPduConnHeader> m_header;
};
