#pragma once
// The length-prefix framing: a u32 little-endian body length, then the message bytes unchanged. A length
// beyond the configured bound closes the connection and tells the sink.

#include "zvclient/ZVConnBase.h"

class CZVConnWithHeaderOnlyLength : public CZVConnBase {
public:
    explicit CZVConnWithHeaderOnlyLength(const CZVTransportRef& transport) : CZVConnBase(transport) {}

protected:
    bool AppendMsgToBuffer(ACE_Message_Block* message) override;
    ZVBlockPtr ProduceAPackage() override;

private:
    uint32_t m_expectedLength = 0;  // 0: the length of the next package is still to be read
};

// The connection the single-worker connector makes for the length-prefix framing.
class CZVConnSimpleSingle : public CZVConnWithHeaderOnlyLength {
public:
    using CZVConnWithHeaderOnlyLength::CZVConnWithHeaderOnlyLength;
};
