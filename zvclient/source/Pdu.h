#pragma once
// The PDUs of the product-server protocol: an 8-byte header (type, sequence number) and a body whose
// fields depend on the type. Numbers are little-endian without padding; a text is a u32 byte count and
// the bytes, with no terminator and no character-set conversion.

#include "zvclient/ZVSharedRef.h"
#include "zvclient/source/ZVReference.h"

#include <ace/Message_Block.h>

#include <cstdint>
#include <list>
#include <string>

class CZVInputCDR;
class CZVOutputCDR;

enum EZVPduType : uint32_t {
    kPduGetTokenReq = 10001,
    kPduGetTokenRsp = 10002,
    kPduLoginReq = 10003,
    kPduLoginRsp = 10004,
    kPduLogout = 10005,
    kPduKeepAlive = 10006,
    kPduAck = 10007,
    kPduApp = 10008,
    kPduZopNotify = 10009,
    kPduUserStatus = 30001,
    kPduOnlineUsers = 30002,
    kPduGetUserInfoReq = 30003,
    kPduGetUserInfoRsp = 30004,
};

class CPduBase : public CZVReference {
public:
    explicit CPduBase(uint32_t type = 0, uint32_t sequenceID = 0) : m_type(type), m_sequenceID(sequenceID) {}

    // Decodes header and body from the block's read position; the read position advances by the
    // encoded length. True when every field was read.
    virtual bool StreamFrom(ACE_Message_Block* block);
    // Encodes header and body at the block's write position, which advances by the encoded length. True
    // when every field fitted.
    virtual bool StreamTo(ACE_Message_Block* block);
    // The encoded length in bytes.
    virtual uint32_t GetLength() const;

    uint32_t m_type;
    uint32_t m_sequenceID;

protected:
    virtual bool ReadBody(CZVInputCDR&) { return true; }
    virtual bool WriteBody(CZVOutputCDR&) const { return true; }
    virtual uint64_t BodyLength() const { return 0; }
};

// Length of a text field on the wire.
inline uint64_t TextFieldLength(const std::string& text) { return 4 + uint64_t(text.size()); }

class CPduGetTokenReq : public CPduBase {
public:
    CPduGetTokenReq() : CPduBase(kPduGetTokenReq) {}
};

class CPduGetTokenRsp : public CPduBase {
public:
    CPduGetTokenRsp() : CPduBase(kPduGetTokenRsp) {}
    std::string m_token;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return TextFieldLength(m_token); }
};

class CPduLoginReq : public CPduBase {
public:
    CPduLoginReq() : CPduBase(kPduLoginReq) {}
    CPduLoginReq(const std::string& userID, const std::string& digest, uint32_t number, const std::string& text)
        : CPduBase(kPduLoginReq), m_userID(userID), m_digest(digest), m_number(number), m_text(text) {}
    std::string m_userID;
    std::string m_digest;
    uint32_t m_number = 0;
    std::string m_text;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override {
        return TextFieldLength(m_userID) + TextFieldLength(m_digest) + 4 + TextFieldLength(m_text);
    }
};

class CPduLoginRsp : public CPduBase {
public:
    CPduLoginRsp() : CPduBase(kPduLoginRsp) {}
    std::string m_text;
    uint32_t m_result = 0;
    uint32_t m_number = 0;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return TextFieldLength(m_text) + 8; }
};

class CPduLogout : public CPduBase {
public:
    CPduLogout() : CPduBase(kPduLogout) {}
    CPduLogout(const std::string& userID, uint32_t number) : CPduBase(kPduLogout), m_userID(userID), m_number(number) {}
    std::string m_userID;
    uint32_t m_number = 0;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return TextFieldLength(m_userID) + 4; }
};

class CPduKeepAlive : public CPduBase {
public:
    CPduKeepAlive() : CPduBase(kPduKeepAlive) {}
    explicit CPduKeepAlive(uint32_t time) : CPduBase(kPduKeepAlive), m_time(time) {}
    uint32_t m_time = 0;  // seconds since 1970 (UTC), lower 32 bits

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return 4; }
};

class CPduAck : public CPduBase {
public:
    CPduAck() : CPduBase(kPduAck) {}
    explicit CPduAck(uint32_t acknowledged) : CPduBase(kPduAck, acknowledged) {}
};

class CPduApp : public CPduBase {
public:
    CPduApp() : CPduBase(kPduApp) {}
    // The last field comes before the result here, while on the wire the result comes first.
    CPduApp(const std::string& userID, const std::string& message, uint32_t last, uint32_t result)
        : CPduBase(kPduApp), m_userID(userID), m_message(message), m_result(result), m_last(last) {}
    std::string m_userID;
    std::string m_message;
    uint32_t m_result = 0;
    uint32_t m_last = 0;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return TextFieldLength(m_userID) + TextFieldLength(m_message) + 8; }
};

class CPduZopNotify : public CPduBase {
public:
    CPduZopNotify() : CPduBase(kPduZopNotify) {}
    std::string m_text;
    std::string m_message;  // UTF-8

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return TextFieldLength(m_text) + TextFieldLength(m_message); }
};

class CPduUserStatus : public CPduBase {
public:
    CPduUserStatus() : CPduBase(kPduUserStatus) {}
    std::string m_text;
    uint16_t m_status = 0;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return TextFieldLength(m_text) + 2; }
};

class CPduOnlineUsers : public CPduBase {
public:
    CPduOnlineUsers() : CPduBase(kPduOnlineUsers) {}
    // The count is taken as a signed 16-bit number when names are read: 0x8000 and above read none.
    uint16_t m_count = 0;
    std::list<std::string> m_names;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override;
};

class CPduGetUserInfoReq : public CPduBase {
public:
    CPduGetUserInfoReq() : CPduBase(kPduGetUserInfoReq) {}
    std::string m_text;
    uint32_t m_number = 0;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override { return TextFieldLength(m_text) + 4; }
};

class CPduGetUserInfoRsp : public CPduBase {
public:
    CPduGetUserInfoRsp() : CPduBase(kPduGetUserInfoRsp) {}
    std::string m_text1;
    uint32_t m_number1 = 0;
    std::string m_text2;
    uint32_t m_number2 = 0;
    std::string m_text3;
    uint32_t m_number3 = 0;
    uint32_t m_number4 = 0;

protected:
    bool ReadBody(CZVInputCDR& in) override;
    bool WriteBody(CZVOutputCDR& out) const override;
    uint64_t BodyLength() const override {
        return TextFieldLength(m_text1) + TextFieldLength(m_text2) + TextFieldLength(m_text3) + 16;
    }
};

using CPduRef = CZVRef<CPduBase>;

// The factory of received PDUs.
class CZVPduBase {
public:
    // Reads the type at the block's read position, creates the PDU of that type into `pdu` and decodes
    // it. False for fewer than 4 bytes, an unknown type or a failed decode; `pdu` then holds nothing or
    // the PDU whose decode failed.
    static bool StreamFrom(ACE_Message_Block* block, CPduRef& pdu);

    // A new PDU object of the type, or null for a type that is not known.
    static CPduBase* Create(uint32_t type);
};
