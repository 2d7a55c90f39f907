// The PDUs of the product-server protocol: whatever a peer sends is decoded by the PDU factory, from one
// block and from the same bytes cut into a chain of two blocks. A decoded PDU re-encodes to exactly the
// bytes it came from, and the read position moved by exactly its length; both cuts decode alike.

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "zvclient/ZVBlock.h"
#include "zvclient/source/Pdu.h"

namespace {

struct SDecoded {
    bool decoded = false;
    uint32_t length = 0;
    std::string reencoded;
    size_t left = 0;  // bytes after the read positions
};

SDecoded Decode(ZVBlockPtr& chain, const std::string& bytes) {
    SDecoded result;
    CPduRef pdu;
    result.decoded = CZVPduBase::StreamFrom(chain.get(), pdu);
    result.left = ZVChainLength(chain.get());
    if (!result.decoded)
        return result;
    FUZZ_CHECK(pdu.Get() != nullptr, "a decode that succeeded without a PDU");
    result.length = pdu->GetLength();
    ZVBlockPtr out = ZVNewBlock(result.length);
    FUZZ_CHECK(pdu->StreamTo(out.get()), "a decoded PDU does not encode: " + FuzzQuote(bytes));
    result.reencoded = ZVChainBytes(out.get());
    return result;
}

}  // namespace

int FuzzPdu(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    ZVBlockPtr whole = ZVBlockFromBytes(bytes);
    const SDecoded one = Decode(whole, bytes);

    const size_t cut = size / 2;
    ZVBlockPtr chain = ZVBlockFromBytes(bytes.data(), cut);
    chain->cont(ZVBlockFromBytes(bytes.data() + cut, size - cut).release());
    const SDecoded two = Decode(chain, bytes);

    FUZZ_CHECK(one.decoded == two.decoded && one.reencoded == two.reencoded,
               "one block and a chain decode differently: " + FuzzQuote(bytes));
    if (!one.decoded)
        return 0;
    FUZZ_CHECK(one.length <= size, "a PDU longer than its bytes: " + FuzzQuote(bytes));
    FUZZ_CHECK(one.reencoded == bytes.substr(0, one.length),
               "a decoded PDU re-encodes to other bytes: " + FuzzQuote(bytes) + " became " + FuzzQuote(one.reencoded));
    FUZZ_CHECK(one.left == size - one.length && two.left == size - one.length,
               "the read position did not move by the PDU's length: " + FuzzQuote(bytes));
    return 0;
}
