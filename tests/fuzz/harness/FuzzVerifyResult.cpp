// The second-verification page's answer, read from whatever the page sends: never a crash; a token only
// with success; the failure flag only 0 or 1, and 0 in the automatic mode; the mode left as it was.

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "Network/TwiceVerifyRequest.h"

int FuzzVerifyResult(const uint8_t* data, size_t size) {
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const int32_t mode : {1, 2}) {
        SVerifyResult result;
        result.mode = mode;
        ParseVerifyResult(answer, result);
        FUZZ_CHECK(result.mode == mode, "the mode changed");
        FUZZ_CHECK(result.failureFlag == 0 || result.failureFlag == 1, "a failure flag other than 0 or 1");
        FUZZ_CHECK(mode != 1 || result.failureFlag == 0, "a failure flag in the automatic mode");
        FUZZ_CHECK(result.success || result.token.isEmpty(), "a token without success");
    }
    return 0;
}
