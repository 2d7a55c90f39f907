/*
 * Checks that secrets are replaced by a fixed "***", both as single values and inside a query
 * string. In a query the parameter name decides, and the names, the order and the other parameters
 * stay as they were.
 */
#include "common/SecretMask.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretMaskTest, AMaskedValueShowsNeitherContentNorLength) {
    EXPECT_EQ(MaskSecret(QStringLiteral("e14fcd72fc01736928c70c08a0328de5")), QStringLiteral("***"));
    EXPECT_EQ(MaskSecret(QStringLiteral("x")), QStringLiteral("***"));
}

TEST(SecretMaskTest, MasksTheSecretParametersOfAQuery) {
    struct Case {
        const char* query;
        const char* masked;
    };
    // Names are compared as a whole and without regard to case: "session" and "Session" are
    // masked, while "session_uid" and "use_md5_password" are left alone although they contain a
    // secret's name.
    const Case cases[] = {
        {"LGN_username=ann&LGN_password=secret&LGN_checkcode=ab12",
         "LGN_username=ann&LGN_password=***&LGN_checkcode=ab12"},
        {"md5_password=e10adc&use_md5_password=yes", "md5_password=***&use_md5_password=yes"},
        {"api_key=K&session=S123&session_uid=9&sign=AB", "api_key=K&session=***&session_uid=9&sign=AB"},
        {"LGN_username=ann&ticket=T-1&version==4.7.0.8", "LGN_username=ann&ticket=***&version==4.7.0.8"},
        {"Session=S", "Session=***"},  // another spelling of a secret is masked too
        {"session", "session"},        // no value, nothing to mask
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskSecretParameters(QString::fromUtf8(c.query)), QString::fromUtf8(c.masked)) << c.query;
}

}  // namespace
