/*
 * Frames messages by compressing the longer ones, encrypting the result and putting a fixed header
 * in front, and undoes these steps on receipt. Receiving has two stages, header and then body, and
 * m_header keeps the parsed header between calls while the body is still incomplete. Both
 * directions use one cipher under m_cipherLock, so a key set through SetOption applies to whatever
 * is encrypted or decrypted after it.
 */
#include "zvclient/ZVConnCompressEncrypt.h"

#include "zvclient/ZVCdr.h"
#include "zvclient/ZVClientConfig.h"
#include "zvclient/ZVLog.h"
#include "zvclient/ZVTransCheck.h"

#include <zlib.h>

#include <vector>

namespace {

constexpr int kKeyBits = 256;

SZVFrameworkSettings Settings() { return ZVFrameworkSettings(); }

}  // namespace

CZVConnWithCompressAndEncrypt::CZVConnWithCompressAndEncrypt(const CZVTransportRef& transport)
    : CZVConnBase(transport),
      m_cipher(Settings().initialKey, kKeyBits, Settings().keyFiller),
      m_header(new CZVPduConnHeader()) {}

int CZVConnWithCompressAndEncrypt::SetOption(int option, const std::string& value) {
    if (option != 1)
        return -1;
    std::lock_guard<std::mutex> guard(m_cipherLock);
    // Messages already in the send queue were encrypted when they were appended, so they still
    // leave under the previous key.
    m_cipher.SetKey(value);
    return 0;
}

bool CZVConnWithCompressAndEncrypt::AppendMsgToBuffer(ACE_Message_Block* message) {
    const std::string plain = ZVChainBytes(message);
    // Taken before compression and encryption, so the receiver can verify the message only after
    // undoing both.
    const uint32_t check = CZVTransCheck::Compute(plain);

    uint8_t flags = kZVFlagsPlain;
    std::string compressed;
    // Length alone decides: 100 bytes go out plain, 101 are compressed, and the result is used
    // even if it came out longer.
    if (plain.size() > kZVCompressAbove) {
        // compressBound gives the worst-case size for the buffer; compress then stores the real
        // length, to which the text is cut below.
        uLongf length = compressBound(uLong(plain.size()));
        compressed.resize(length);
        const int rc = compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
                                reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()));
        if (rc != Z_OK) {
            ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::AppendMsgToBuffer: compress failed, rv=" << rc);
            return false;
        }
        compressed.resize(length);
        flags = kZVFlagsCompressed;
    }

    std::string body;
    int rc = 0;
    {
        std::lock_guard<std::mutex> guard(m_cipherLock);
        rc = m_cipher.Encrypt(body, flags == kZVFlagsCompressed ? compressed : plain);
    }
    if (rc != 0) {
        ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::AppendMsgToBuffer: encrypt failed, rv=" << rc);
        return false;
    }

    ZVBlockPtr header = ZVNewBlock(kZVFrameHeaderLength);
    CZVOutputCDR out(header.get());
    // The field order and widths must match ReadHeader_i: three single bytes, four u32 values and
    // a last byte make 3 + 16 + 1 = 20.
    out.WriteByte(kZVFrameHeadTag);
    out.WriteByte(kZVFrameVersion);
    out.WriteByte(flags);
    out.WriteU32(check);
    out.WriteU32(uint32_t(body.size()));
    out.WriteU32(uint32_t(plain.size()));
    out.WriteU32(flags == kZVFlagsCompressed ? uint32_t(compressed.size()) : 0);
    out.WriteByte(0);
    if (!out.good())
        return false;
    // The writer leaves the block's write position where it was; without this step the header
    // would count as empty and not be sent.
    header->wr_ptr(kZVFrameHeaderLength);
    header->cont(ZVBlockFromBytes(body).release());
    AppendEntry(std::move(header));
    return true;
}

bool CZVConnWithCompressAndEncrypt::ReadHeader_i() {
    CZVPduConnHeader& header = *m_header;
    // The header was read by an earlier call that then lacked body bytes. Reading again would take
    // the start of the body for a header.
    if (header.version != 0)
        return true;
    char bytes[kZVFrameHeaderLength];
    TakeBytes(bytes, sizeof bytes);
    CZVInputCDR in(bytes, sizeof bytes);
    in.ReadByte(header.headTag);
    in.ReadByte(header.version);
    in.ReadByte(header.flags);
    in.ReadU32(header.transCheck);
    in.ReadU32(header.packageSize);
    in.ReadU32(header.sizeBeforeCompress);
    in.ReadU32(header.sizeAfterCompress);
    in.ReadByte(header.reserved);

    // A header that does not mark itself as read cannot tell where its frame ends.
    if (header.version == 0) {
        ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::ProduceAPackage: header without version");
        FailConnection_i();
        return false;
    }
    // Lengths are bounded before any of them is buffered, cut or allocated.
    if (header.packageSize > m_maxPackageBytes || header.sizeBeforeCompress > m_maxPackageBytes ||
        header.sizeAfterCompress > m_maxPackageBytes) {
        ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::ProduceAPackage: package too large, packageSize="
                     << header.packageSize << " sizeBeforeCompress=" << header.sizeBeforeCompress
                     << " sizeAfterCompress=" << header.sizeAfterCompress << " limit=" << m_maxPackageBytes);
        FailConnection_i();
        return false;
    }
    return true;
}

// Null means either that more bytes are needed or that the connection has just been closed; the
// loop in OnReceive stops for both.
ZVBlockPtr CZVConnWithCompressAndEncrypt::ProduceAPackage() {
    // Once the header is read only its body is waited for: a short body that comes in a read of its own
    // is fewer bytes than a header.
    if (m_header->version == 0 && Buffered() < kZVFrameHeaderLength)
        return nullptr;
    if (!ReadHeader_i())
        return nullptr;
    CZVPduConnHeader& header = *m_header;
    // The parsed header stays in place. With packageSize 48 and 30 bytes buffered, the next chunk
    // brings the call straight back to this test.
    if (Buffered() < header.packageSize)
        return nullptr;

    std::string body(header.packageSize, '\0');
    TakeBytes(body.data(), body.size());

    std::string plain;
    int rc = 0;
    {
        std::lock_guard<std::mutex> guard(m_cipherLock);
        rc = m_cipher.Decrypt(plain, body);
    }
    if (rc != 0) {
        ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::ProduceAPackage: encrypt failed, rv=" << rc);
        FailConnection_i();
        return nullptr;
    }

    std::string package;
    if (header.flags & 0x01) {
        // The decrypted text can be longer than the zlib stream because the body is a multiple of
        // 16: a stream of 45 bytes in a 48-byte body is cut back to 45.
        if (plain.size() > header.sizeAfterCompress)
            plain.resize(header.sizeAfterCompress);
        // At least one element, so that there is a real buffer to point to even when the announced
        // length is 0.
        std::vector<Bytef> inflated(std::max<std::size_t>(1, header.sizeBeforeCompress));
        // This is also the limit for uncompress: a stream that inflates to more than the header
        // announced is refused with an error.
        uLongf length = header.sizeBeforeCompress;
        rc = uncompress(inflated.data(), &length, reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()));
        if (rc != Z_OK) {
            ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::ProduceAPackage: Uncompress error, rv" << rc);
            FailConnection_i();
            return nullptr;
        }
        package.assign(reinterpret_cast<const char*>(inflated.data()), length);
    } else {
        package = std::move(plain);
    }

    // Must come before the check value, which reads sizeBeforeCompress bytes and would otherwise
    // run past the end of a shorter package.
    if (package.size() < header.sizeBeforeCompress) {
        ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::ProduceAPackage: returnPkgSize="
                     << package.size() << " sizeBeforeCompress=" << header.sizeBeforeCompress);
        FailConnection_i();
        return nullptr;
    }
    const uint32_t check = CZVTransCheck::Compute(package.data(), header.sizeBeforeCompress);
    if (check != header.transCheck) {
        ZV_LOG_ERROR("CZVConnWithCompressAndEncrypt::ProduceAPackage: recv package, checksum error, calc="
                     << check << " transCheck=" << header.transCheck);
        FailConnection_i();
        return nullptr;
    }
    // Sets version back to 0, which makes the next call start with a new header.
    header.Clear();
    return ZVBlockFromBytes(package);
}
