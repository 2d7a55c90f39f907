#include "common/SplitString.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitString, DropsExactlyOneCharacterAfterEachSeparator) {
    const struct {
        const char* text;
        const char* separator;
        QStringList pieces;
    } cases[] = {
        {"", ";", {""}},
        {"a", ";", {"a"}},
        {"a;b", ";", {"a", "b"}},
        {"a;b;", ";", {"a", "b", ""}},
        {";", ";", {"", ""}},
        {";;", ";", {"", "", ""}},
        {"1:2:Colour:Red;1:-5:Colour:Sky", ";", {"1:2:Colour:Red", "1:-5:Colour:Sky"}},
        {"1:2:颜色:红", ":", {"1", "2", "颜色", "红"}},
        // A longer separator still drops one character: the rest of it stays in the next piece.
        {"a;;b", ";;", {"a", ";b"}},
        {"a<>b<>", "<>", {"a", ">b", ">"}},
        {"abc", "abcd", {"abc"}},
        // An empty separator cannot make progress: the text stays whole.
        {"a;b", "", {"a;b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitString(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), c.pieces)
            << c.text << " | " << c.separator;
}

}  // namespace
