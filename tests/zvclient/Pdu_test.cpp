/*
 * Checks how PDUs become bytes and come back, from exact layouts of single types to a round trip
 * through a table of types. Encode and Decode wrap the streaming calls, while Text and U32 build
 * the expected bytes independently of the encoder, so an encoding mistake cannot hide behind a
 * matching decoding mistake. Each PDU starts with a four-byte type and a four-byte sequence
 * number, low byte first, followed by its fields. The later tests feed in payloads that are cut,
 * unknown or oversized and check both the failed result and the logged line.
 */
#include "zvclient/source/Pdu.h"

#include "zvclient/ZVTestDoubles.h"

#include <gtest/gtest.h>

#include <functional>

using zvtest::Bytes;

namespace {

// The block has room for exactly GetLength() bytes, so a PDU that writes more than it announces
// has no space for it, and the length comparison catches one that writes less.
std::string Encode(CPduBase& pdu) {
    ZVBlockPtr block = ZVNewBlock(pdu.GetLength());
    EXPECT_TRUE(pdu.StreamTo(block.get()));
    EXPECT_EQ(block->length(), pdu.GetLength());
    return ZVChainBytes(block.get());
}

// A failed decode gives an empty reference, whatever StreamFrom left in pdu. Callers that must
// tell the outcome apart pass ok.
CPduRef Decode(const std::string& bytes, bool* ok = nullptr) {
    ZVBlockPtr block = ZVBlockFromBytes(bytes);
    CPduRef pdu;
    const bool decoded = CZVPduBase::StreamFrom(block.get(), pdu);
    if (ok)
        *ok = decoded;
    return decoded ? pdu : CPduRef();
}

// Builds a text field: a four-byte length, low byte first, then the characters without a
// terminator. The upper two length bytes are fixed at zero, so the helper only suits texts shorter
// than 65536 bytes.
std::string Text(const std::string& text) {
    std::string bytes = Bytes({int(text.size() & 0xFF), int((text.size() >> 8) & 0xFF), 0, 0});
    return bytes + text;
}

// The last shift needs no mask because value is unsigned and only eight bits remain. U32(10003)
// gives 0x13, 0x27, 0, 0.
std::string U32(uint32_t value) {
    return Bytes({int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), int(value >> 24)});
}

}  // namespace

// The type bytes 0x11, 0x27 read low byte first are 0x2711, which is 10001, and the sequence
// number 0x01020304 appears reversed for the same reason.
TEST(Pdu, GetTokenReqIsItsEightByteHeader) {
    CPduGetTokenReq pdu;
    pdu.m_sequenceID = 0x01020304;
    EXPECT_EQ(Encode(pdu), Bytes({0x11, 0x27, 0, 0, 4, 3, 2, 1}));
}

// The 46 bytes are 8 of header, 4 + 6 for the user, 4 + 16 for the digest, 4 for the number and 4
// for the length of the empty text. An empty text still writes its zero length, which is the final
// U32(0).
TEST(Pdu, LoginReqCarriesTheDigestAsASixteenByteText) {
    const std::string digest(16, '\x9c');
    CPduLoginReq pdu("seller", digest, 0, "");
    pdu.m_sequenceID = 2;
    const std::string bytes = Encode(pdu);
    EXPECT_EQ(bytes.size(), 24u + 6 + 16);
    EXPECT_EQ(bytes, U32(10003) + U32(2) + Text("seller") + Text(digest) + U32(0) + U32(0));
}

// The constructor takes last before result, but the wire has them the other way round: 7 and 5 go
// in, and 5 then 7 come out. Swapping either order alone would still compile, since both are plain
// numbers.
TEST(Pdu, AppWritesTheResultBeforeTheLastField) {
    CPduApp pdu("u", "req", /*last*/ 7, /*result*/ 5);
    EXPECT_EQ(Encode(pdu), U32(10008) + U32(0) + Text("u") + Text("req") + U32(5) + U32(7));
}

// Every type survives encoding and decoding with its fields.
TEST(Pdu, EveryTypeRoundTrips) {
    // One row per type: make builds a filled PDU, and check looks at the decoded copy, casting it
    // to the type that make returned.
    struct Case {
        const char* name;
        std::function<CPduBase*()> make;
        std::function<void(CPduBase*)> check;
    };
    const std::vector<Case> cases = {
        {"GetTokenReq", [] { return new CPduGetTokenReq(); }, [](CPduBase*) {}},
        {"GetTokenRsp",
         [] {
             auto* p = new CPduGetTokenRsp();
             p->m_token = "tok";
             return p;
         },
         [](CPduBase* p) { EXPECT_EQ(static_cast<CPduGetTokenRsp*>(p)->m_token, "tok"); }},
        {"LoginReq", [] { return new CPduLoginReq("a", std::string("\0\1", 2), 3, "t"); },
         [](CPduBase* p) {
             auto* q = static_cast<CPduLoginReq*>(p);
             EXPECT_EQ(q->m_userID, "a");
             // The explicit length of 2 matters: built from the bare literal, the string would end
             // at its leading zero byte and be empty.
             EXPECT_EQ(q->m_digest, std::string("\0\1", 2));
             EXPECT_EQ(q->m_number, 3u);
             EXPECT_EQ(q->m_text, "t");
         }},
        {"LoginRsp",
         [] {
             auto* p = new CPduLoginRsp();
             p->m_text = "x";
             p->m_result = 1001;
             p->m_number = 9;
             return p;
         },
         [](CPduBase* p) {
             auto* q = static_cast<CPduLoginRsp*>(p);
             EXPECT_EQ(q->m_text, "x");
             EXPECT_EQ(q->m_result, 1001u);
             EXPECT_EQ(q->m_number, 9u);
         }},
        {"Logout", [] { return new CPduLogout("me", 4); },
         [](CPduBase* p) {
             EXPECT_EQ(static_cast<CPduLogout*>(p)->m_userID, "me");
             EXPECT_EQ(static_cast<CPduLogout*>(p)->m_number, 4u);
         }},
        {"KeepAlive", [] { return new CPduKeepAlive(0xFFFFFFF0u); },
         [](CPduBase* p) { EXPECT_EQ(static_cast<CPduKeepAlive*>(p)->m_time, 0xFFFFFFF0u); }},
        {"Ack", [] { return new CPduAck(77); }, [](CPduBase* p) { EXPECT_EQ(p->m_sequenceID, 77u); }},
        {"App", [] { return new CPduApp("u", std::string(300, 'z'), 1, 2); },
         [](CPduBase* p) {
             auto* q = static_cast<CPduApp*>(p);
             EXPECT_EQ(q->m_message, std::string(300, 'z'));
             EXPECT_EQ(q->m_last, 1u);
             EXPECT_EQ(q->m_result, 2u);
         }},
        {"ZopNotify",
         [] {
             auto* p = new CPduZopNotify();
             p->m_text = "k";
             // Bytes above 0x7F must come through unchanged, since a text is carried as raw bytes.
             p->m_message = "\xe6\xb6\x88\xe6\x81\xaf";
             return p;
         },
         [](CPduBase* p) { EXPECT_EQ(static_cast<CPduZopNotify*>(p)->m_message, "\xe6\xb6\x88\xe6\x81\xaf"); }},
        {"UserStatus",
         [] {
             auto* p = new CPduUserStatus();
             p->m_text = "s";
             // The top bit of the 16 is set, so a decode that sign-extended the value would give a
             // negative number and fail the comparison.
             p->m_status = 0xBEEF;
             return p;
         },
         [](CPduBase* p) { EXPECT_EQ(static_cast<CPduUserStatus*>(p)->m_status, 0xBEEF); }},
        {"OnlineUsers",
         [] {
             auto* p = new CPduOnlineUsers();
             // The count is a field of its own beside the list, so it has to be set to match the
             // two names by hand.
             p->m_count = 2;
             p->m_names = {"a", "bc"};
             return p;
         },
         [](CPduBase* p) {
             EXPECT_EQ(static_cast<CPduOnlineUsers*>(p)->m_names, (std::list<std::string>{"a", "bc"}));
             // The fixed 10 bytes are the header and a two-byte count; "a" then takes 4 + 1 and
             // "bc" takes 4 + 2, 21 in all.
             EXPECT_EQ(p->GetLength(), 10u + 5 + 6);
         }},
        {"GetUserInfoReq",
         [] {
             auto* p = new CPduGetUserInfoReq();
             p->m_text = "q";
             p->m_number = 3;
             return p;
         },
         [](CPduBase* p) { EXPECT_EQ(static_cast<CPduGetUserInfoReq*>(p)->m_number, 3u); }},
        {"GetUserInfoRsp",
         [] {
             auto* p = new CPduGetUserInfoRsp();
             p->m_text1 = "1";
             p->m_text2 = "22";
             p->m_text3 = "333";
             p->m_number4 = 4;
             return p;
         },
         [](CPduBase* p) {
             auto* q = static_cast<CPduGetUserInfoRsp*>(p);
             EXPECT_EQ(q->m_text3, "333");
             EXPECT_EQ(q->m_number4, 4u);
             // The three texts hold 1 + 2 + 3 = 6 bytes. Of the other 36, the header takes 8 and
             // the three length prefixes 12, which leaves 16 for the fixed-size fields.
             EXPECT_EQ(p->GetLength(), 36u + 6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPduRef original(c.make());
        // An ack's sequence number is the number it acknowledges, set to 77 by its constructor.
        // Overwriting it with 41 would break that row's check.
        original->m_sequenceID = original->m_type == kPduAck ? original->m_sequenceID : 41;
        bool ok = false;
        CPduRef decoded = Decode(Encode(*original), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(decoded->m_type, original->m_type);
        EXPECT_EQ(decoded->m_sequenceID, original->m_sequenceID);
        EXPECT_EQ(decoded->GetLength(), original->GetLength());
        c.check(decoded.Get());
    }
}

// A keep-alive takes 12 bytes, so 12 of the 20 are consumed and the eight of "trailing" stay
// readable in the block.
TEST(Pdu, DecodingMovesTheReadPositionByTheLengthAndIgnoresExtraBytes) {
    CPduKeepAlive pdu(5);
    const std::string bytes = Encode(pdu) + "trailing";
    ZVBlockPtr block = ZVBlockFromBytes(bytes);
    CPduRef decoded;
    ASSERT_TRUE(CZVPduBase::StreamFrom(block.get(), decoded));
    EXPECT_EQ(static_cast<CPduKeepAlive*>(decoded.Get())->m_time, 5u);
    EXPECT_EQ(ZVChainBytes(block.get()), "trailing");
}

TEST(Pdu, AnAckOfEightBytesCarriesTheAcknowledgedNumber) {
    CPduRef pdu = Decode(U32(10007) + U32(12));
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->m_type, uint32_t(kPduAck));
    EXPECT_EQ(pdu->m_sequenceID, 12u);
}

// Payloads that are not a complete PDU of a known type yield no PDU, with the line that says why.
TEST(Pdu, BrokenPayloadsYieldNoPdu) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;
    };
    // Each row stops the decoder at a later point: in the type, at the type lookup, in the
    // sequence number, in the body, at a text length and at a last number. Once the type has been
    // read, the expected line names it.
    const std::vector<Case> cases = {
        {"shorter than a type", Bytes({0x11, 0x27, 0}), "CZVPduBase::StreamFrom: decode error"},
        {"unknown type", U32(20000) + U32(1), "can't find pdu type=20000"},
        {"header cut", U32(10006) + Bytes({1, 0}), "decode pdu error, type=10006"},
        {"body cut", U32(10006) + U32(1) + Bytes({1, 2}), "decode pdu error, type=10006"},
        {"text longer than the payload", U32(10002) + U32(1) + U32(1000000) + "abc", "decode pdu error, type=10002"},
        {"app cut after the texts", U32(10008) + U32(1) + Text("u") + Text("m") + U32(0),
         "decode pdu error, type=10008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps a line logged by an earlier row from satisfying a
        // later one.
        zvtest::CLogCapture log;
        // Starts as true so that the check below passes only if the decode really reported
        // failure.
        bool ok = true;
        Decode(c.bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(log.AnyContains(c.line));
    }
}

// Read as signed 16-bit numbers, 0xFFFF is -1 and 0x8000 is -32768. Such counts decode
// successfully with no names, leaving just the 8-byte header and the 2-byte count.
TEST(Pdu, OnlineUsersCountsFromHalfTheRangeUpReadNoNames) {
    for (uint16_t count : {uint16_t(0xFFFF), uint16_t(0x8000)}) {
        SCOPED_TRACE(count);
        bool ok = false;
        CPduRef pdu = Decode(U32(30002) + U32(1) + Bytes({count & 0xFF, count >> 8}), &ok);
        ASSERT_TRUE(ok);
        auto* users = static_cast<CPduOnlineUsers*>(pdu.Get());
        EXPECT_TRUE(users->m_names.empty());
        EXPECT_EQ(pdu->GetLength(), 10u);
    }
    // The count bytes 0x10, 0x00 announce 16 names while one follows, so reading the second name
    // runs out of input.
    bool ok = true;
    Decode(U32(30002) + U32(1) + Bytes({0x10, 0x00}) + Text("only one"), &ok);
    EXPECT_FALSE(ok) << "a count larger than the names present fails the decode";
}
