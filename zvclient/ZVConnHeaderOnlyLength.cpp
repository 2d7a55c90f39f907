#include "zvclient/ZVConnHeaderOnlyLength.h"

#include "zvclient/ZVCdr.h"
#include "zvclient/ZVLog.h"

bool CZVConnWithHeaderOnlyLength::AppendMsgToBuffer(ACE_Message_Block* message) {
    ZVBlockPtr prefix = ZVNewBlock(4);
    CZVOutputCDR out(prefix.get());
    if (!out.WriteU32(uint32_t(ZVChainLength(message))))
        return false;
    prefix->wr_ptr(4);
    if (message)
        prefix->cont(message->duplicate());
    AppendEntry(std::move(prefix));
    return true;
}

ZVBlockPtr CZVConnWithHeaderOnlyLength::ProduceAPackage() {
    if (m_expectedLength == 0) {
        // A body is waited for only once its length is read; a body of fewer than 4 bytes that comes in a
        // read of its own is whole as it is.
        if (Buffered() < 4)
            return nullptr;
        char bytes[4];
        TakeBytes(bytes, sizeof bytes);
        CZVInputCDR in(bytes, sizeof bytes);
        in.ReadU32(m_expectedLength);
        if (m_expectedLength > m_maxPackageBytes) {
            ZV_LOG_ERROR("CZVConnWithHeaderOnlyLength::ProduceAPackage: package too large, length="
                         << m_expectedLength << " limit=" << m_maxPackageBytes);
            m_expectedLength = 0;
            FailConnection_i();
            return nullptr;
        }
    }
    if (m_expectedLength > Buffered())
        return nullptr;
    ZVBlockPtr package = TakeBlock(m_expectedLength);
    m_expectedLength = 0;
    return package;
}
