// The one log line that names what did not fit in an answer.

#include "Network/ZopValueFaults.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZopValueFaults, OneEntryPerKeyAndKindAndABoundedLine) {
    ZopValueFaults faults;
    EXPECT_TRUE(faults.IsEmpty());
    for (int round = 0; round < 3; ++round) {  // a broken field repeated over a list
        faults.Note("tid", ZopValueFaults::WrongType, "an integer", "a text");
        faults.Note("order", ZopValueFaults::ElementNotObject);
    }
    EXPECT_FALSE(faults.IsEmpty());
    EXPECT_EQ(faults.Describe("r"),
              QStringLiteral("unexpected values in r: tid is a text where an integer belongs, read "
                             "as absent; order has an element that is not an object, skipped"));
    for (int i = 0; i < 40; ++i)
        faults.Note("key" + std::to_string(i), ZopValueFaults::BeyondInt64);
    EXPECT_TRUE(faults.Describe("r").endsWith(QStringLiteral("; and 10 more")));
}

}  // namespace
