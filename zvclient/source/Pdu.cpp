/*
 * Converts PDUs between objects and their wire form. For input, the factory peeks at the type,
 * creates the matching object and lets it decode itself; CPduBase handles the header and leaves
 * the fields to the virtual ReadBody and WriteBody. The read, write and length methods of a type
 * must agree on its fields and their order, since the length computed from the decoded fields
 * decides how far the read position moves.
 */
#include "zvclient/source/Pdu.h"

#include "zvclient/ZVCdr.h"
#include "zvclient/ZVLog.h"

#include <limits>

namespace {
constexpr uint32_t kHeaderLength = 8;
}

// A failed header leaves the read position untouched, while a failed body leaves it just behind
// the header. Bytes following the body stay in the block for the caller.
bool CPduBase::StreamFrom(ACE_Message_Block* block) {
    CZVInputCDR header(block);
    if (!header.ReadU32(m_type) || !header.ReadU32(m_sequenceID))
        return false;
    ZVAdvanceChain(block, kHeaderLength);

    CZVInputCDR body(block);
    if (!ReadBody(body) || !body.good())
        return false;
    // The distance comes from the fields just read: a token of 5 bytes makes GetLength 8 + 4 + 5 =
    // 17, so the position moves 9 more bytes.
    ZVAdvanceChain(block, GetLength() - kHeaderLength);
    return true;
}

// Only this block's write pointer is moved, so it needs GetLength() bytes of free space. When the
// body fails, the header remains counted as written.
bool CPduBase::StreamTo(ACE_Message_Block* block) {
    CZVOutputCDR header(block);
    if (!header.WriteU32(m_type) || !header.WriteU32(m_sequenceID))
        return false;
    block->wr_ptr(kHeaderLength);

    CZVOutputCDR body(block);
    if (!WriteBody(body) || !body.good())
        return false;
    block->wr_ptr(body.Written());
    return true;
}

uint32_t CPduBase::GetLength() const {
    // Summed in 64 bits so that it cannot wrap: a body of 4294967290 bytes gives 4294967298, which
    // is capped at 4294967295 rather than becoming 2.
    const uint64_t length = kHeaderLength + BodyLength();
    return length > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(length);
}

bool CPduGetTokenRsp::ReadBody(CZVInputCDR& in) { return in.ReadText(m_token); }
bool CPduGetTokenRsp::WriteBody(CZVOutputCDR& out) const { return out.WriteText(m_token); }

bool CPduLoginReq::ReadBody(CZVInputCDR& in) {
    // The order of the reads is the wire format, and && stops at the first field that fails,
    // leaving the later members as they were.
    return in.ReadText(m_userID) && in.ReadText(m_digest) && in.ReadU32(m_number) && in.ReadText(m_text);
}
bool CPduLoginReq::WriteBody(CZVOutputCDR& out) const {
    return out.WriteText(m_userID) && out.WriteText(m_digest) && out.WriteU32(m_number) && out.WriteText(m_text);
}

bool CPduLoginRsp::ReadBody(CZVInputCDR& in) {
    return in.ReadText(m_text) && in.ReadU32(m_result) && in.ReadU32(m_number);
}
bool CPduLoginRsp::WriteBody(CZVOutputCDR& out) const {
    return out.WriteText(m_text) && out.WriteU32(m_result) && out.WriteU32(m_number);
}

bool CPduLogout::ReadBody(CZVInputCDR& in) { return in.ReadText(m_userID) && in.ReadU32(m_number); }
bool CPduLogout::WriteBody(CZVOutputCDR& out) const { return out.WriteText(m_userID) && out.WriteU32(m_number); }

bool CPduKeepAlive::ReadBody(CZVInputCDR& in) { return in.ReadU32(m_time); }
bool CPduKeepAlive::WriteBody(CZVOutputCDR& out) const { return out.WriteU32(m_time); }

bool CPduApp::ReadBody(CZVInputCDR& in) {
    return in.ReadText(m_userID) && in.ReadText(m_message) && in.ReadU32(m_result) && in.ReadU32(m_last);
}
bool CPduApp::WriteBody(CZVOutputCDR& out) const {
    return out.WriteText(m_userID) && out.WriteText(m_message) && out.WriteU32(m_result) && out.WriteU32(m_last);
}

bool CPduZopNotify::ReadBody(CZVInputCDR& in) { return in.ReadText(m_text) && in.ReadText(m_message); }
bool CPduZopNotify::WriteBody(CZVOutputCDR& out) const { return out.WriteText(m_text) && out.WriteText(m_message); }

// The status takes two bytes with no padding: a 3-byte text makes a body of 4 + 3 + 2 = 9 bytes.
bool CPduUserStatus::ReadBody(CZVInputCDR& in) { return in.ReadText(m_text) && in.ReadU16(m_status); }
bool CPduUserStatus::WriteBody(CZVOutputCDR& out) const { return out.WriteText(m_text) && out.WriteU16(m_status); }

bool CPduOnlineUsers::ReadBody(CZVInputCDR& in) {
    // Without this, decoding into an object used before would append to its old names and make
    // GetLength too large.
    m_names.clear();
    if (!in.ReadU16(m_count))
        return false;
    // Every name takes at least its 4 length bytes, so a count larger than the payload fails at the
    // first missing name without reserving anything for the count.
    for (int i = 0; i < int(int16_t(m_count)); ++i) {
        std::string name;
        if (!in.ReadText(name))
            return false;
        m_names.push_back(std::move(name));
    }
    return true;
}
bool CPduOnlineUsers::WriteBody(CZVOutputCDR& out) const {
    // The count is written as it stands, not taken from the list, so whoever fills the object must
    // keep it equal to m_names.size(). With a count of 1 and two names, a reader would take one
    // name and leave the other unread.
    if (!out.WriteU16(m_count))
        return false;
    for (const std::string& name : m_names)
        if (!out.WriteText(name))
            return false;
    return true;
}
uint64_t CPduOnlineUsers::BodyLength() const {
    // Starts with the two bytes of the count; the names "ab" and "cde" add 6 and 7, giving 15.
    uint64_t length = 2;
    for (const std::string& name : m_names)
        length += TextFieldLength(name);
    return length;
}

bool CPduGetUserInfoReq::ReadBody(CZVInputCDR& in) { return in.ReadText(m_text) && in.ReadU32(m_number); }
bool CPduGetUserInfoReq::WriteBody(CZVOutputCDR& out) const { return out.WriteText(m_text) && out.WriteU32(m_number); }

bool CPduGetUserInfoRsp::ReadBody(CZVInputCDR& in) {
    return in.ReadText(m_text1) && in.ReadU32(m_number1) && in.ReadText(m_text2) && in.ReadU32(m_number2) &&
           in.ReadText(m_text3) && in.ReadU32(m_number3) && in.ReadU32(m_number4);
}
bool CPduGetUserInfoRsp::WriteBody(CZVOutputCDR& out) const {
    return out.WriteText(m_text1) && out.WriteU32(m_number1) && out.WriteText(m_text2) && out.WriteU32(m_number2) &&
           out.WriteText(m_text3) && out.WriteU32(m_number3) && out.WriteU32(m_number4);
}

// The caller takes over the new object. A new PDU type needs a case here, or StreamFrom rejects it
// as unknown.
CPduBase* CZVPduBase::Create(uint32_t type) {
    switch (type) {
    case kPduGetTokenReq:
        return new CPduGetTokenReq();
    case kPduGetTokenRsp:
        return new CPduGetTokenRsp();
    case kPduLoginReq:
        return new CPduLoginReq();
    case kPduLoginRsp:
        return new CPduLoginRsp();
    case kPduLogout:
        return new CPduLogout();
    case kPduKeepAlive:
        return new CPduKeepAlive();
    case kPduAck:
        return new CPduAck();
    case kPduApp:
        return new CPduApp();
    case kPduZopNotify:
        return new CPduZopNotify();
    case kPduUserStatus:
        return new CPduUserStatus();
    case kPduOnlineUsers:
        return new CPduOnlineUsers();
    case kPduGetUserInfoReq:
        return new CPduGetUserInfoReq();
    case kPduGetUserInfoRsp:
        return new CPduGetUserInfoRsp();
    default:
        return nullptr;
    }
}

bool CZVPduBase::StreamFrom(ACE_Message_Block* block, CPduRef& pdu) {
    uint32_t type = 0;
    // Reading through this stream does not move the block's read position, so the PDU's own
    // StreamFrom still finds the complete header, type included.
    CZVInputCDR peek(block);
    if (!peek.ReadU32(type)) {
        ZV_LOG_ERROR("CZVPduBase::StreamFrom: decode error");
        return false;
    }
    CPduBase* created = Create(type);
    if (!created) {
        ZV_LOG_ERROR("CZVPduBase::StreamFrom: can't find pdu type=" << type);
        return false;
    }
    // Handed to the reference before decoding, so that the object has an owner even when the
    // decode fails. On the earlier exits `pdu` stays as it was passed in.
    pdu = created;
    if (!pdu->StreamFrom(block)) {
        ZV_LOG_ERROR("CZVPduBase::StreamFrom: decode pdu error, type=" << type);
        return false;
    }
    return true;
}
