/*
 * Holds a quick JSON reader to the results of nlohmann::json, text by text. The tests share one
 * helper that runs the quick reader first and the library only on a text it took; a declined text
 * ends there, and the outcome goes back through a pointer. A table fixes which texts are taken and
 * which declined, nesting is tried at two depths, and a seeded random run damages sound texts to
 * look for differences the table does not list.
 */
#include "Network/QuickJsonReader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Whatever the quick reader takes must read to exactly what the library's parser makes of it: the same
// values of the same kinds (a dump tells 1, 1.0 and -1 apart). What it declines is the library's.
void ExpectSameAsTheLibrary(const std::string& text, bool* taken = nullptr) {
    nlohmann::json quick;
    const bool read = ReadJsonQuickly(text, quick);
    if (taken)
        *taken = read;
    if (!read)
        return;
    // Parsed with exceptions off, bad text comes back as a discarded value that the next check can
    // report.
    const nlohmann::json library = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(library.is_discarded()) << "taken, but the library refuses: " << text;
    EXPECT_EQ(quick.dump(), library.dump()) << text;
}

// A case with taken false is not necessarily invalid JSON: the library reads past a byte-order
// mark, while the quick reader leaves such a text to it.
struct SQuickCase {
    const char* name;
    std::string text;
    bool taken;
};

TEST(QuickJsonReaderTest, ReadsWhatTheLibraryReadsAndLeavesTheRestToIt) {
    // Among the numbers, 18446744073709551615 is the largest unsigned 64-bit integer and stays
    // whole; one more has to become a double, as in the library, or the dumps differ.
    const std::vector<SQuickCase> cases = {
        {"an item answer",
         R"({"item_get_response":{"item":{"num_iid":5300000001,"title":"春季新款 连衣裙","price":"128.00",)"
         R"("desc":"<p style=\"color:red\">好看\/实用<\/p>\n<img src=\"http://img.zanvel.test/a.jpg\">",)"
         R"("item_imgs":{"item_img":[{"id":1,"position":0,"url":"http://img.zanvel.test/1.jpg"}]},)"
         R"("has_discount":false,"props_name":null,"rate":4.5,"delta":-3,"big":1e3}}})",
         true},
        {"white space everywhere", " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } , \"c\" : [ ] } \n", true},
        {"a key given twice keeps its last value", R"({"a":1,"a":"two"})", true},
        {"escapes, a surrogate pair and a zero character", R"(["\"\\\/\b\f\n\r\t","\u4e2d\uD83D\uDE00\u0000"])", true},
        {"numbers of every kind",
         "[0,-0,18446744073709551615,18446744073709551616,-9223372036854775808,"
         "-9223372036854775809,1.5,-2.25e-3,6E+2,123456789012345678901234567890]",
         true},
        {"a lone low surrogate", R"(["\uDE00"])", false},
        {"a high surrogate without its pair", R"(["\uD83Dx"])", false},
        {"a control character in a text", "[\"a\tb\"]", false},
        {"an overlong UTF-8 form", "[\"\xC0\xAF\"]", false},
        {"an encoded surrogate", "[\"\xED\xA0\x80\"]", false},
        {"a cut UTF-8 sequence", "[\"\xE4\xB8\"]", false},
        {"a leading zero", "[01]", false},
        {"a bare minus", "[-]", false},
        {"a point without digits", "[1.]", false},
        {"a number too large for a double", "[1e400]", false},
        {"a trailing comma", "[1,]", false},
        {"something after the value", "{} x", false},
        {"a byte-order mark", "\xEF\xBB\xBF{}", false},
        {"a comment", "{/* c */}", false},
        {"an unknown escape", R"(["\x41"])", false},
        {"a cut word", "[tru]", false},
        {"nothing", "", false},
    };
    for (const SQuickCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool taken = false;
        ExpectSameAsTheLibrary(c.text, &taken);
        EXPECT_EQ(taken, c.taken);
    }
}

TEST(QuickJsonReaderTest, DeepNestingIsLeftToTheLibrary) {
    // 150 levels are still taken and 5000 are declined; where the limit lies between them is not
    // fixed here.
    const std::string deep = std::string(150, '[') + std::string(150, ']');
    bool taken = false;
    ExpectSameAsTheLibrary(deep, &taken);
    EXPECT_TRUE(taken);
    const std::string deeper = std::string(5000, '[') + std::string(5000, ']');
    nlohmann::json value;
    EXPECT_FALSE(ReadJsonQuickly(deeper, value));
}

// Damaged answers, made by changing, adding and cutting bytes of sound ones: each is read the library's way
// or left to it.
TEST(QuickJsonReaderTest, DamagedAnswersAreReadAsTheLibraryReadsThemOrLeftToIt) {
    const std::vector<std::string> seeds = {
        R"({"a":[1,-2,3.5e1,"x\u00e9y",true,false,null],"b":{"c":"中文\n","d":18446744073709551615}})",
        R"({"error_response":{"code":27,"msg":"Invalid session","sub_code":"isv.session-expired"}})",
        R"(["\uD83D\uDE00","\\\"",0,-0,1E-5,{"":[]}])",
    };
    const std::string alphabet =
        std::string("{}[]:,\"\\/-+.eE0123456789uabcdefnrt ") + "\x01\x1f\x7f\x80\xbf\xc2\xe4\xed\xef\xf0\xf4\xff";
    // A fixed seed gives the same texts in each run, so a reported text can be produced again.
    std::mt19937 random(20261215);
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[size_t(round) % seeds.size()];
        const int changes = 1 + int(random() % 3);
        // Three erasures cannot empty the present seeds. The check for an empty text matters once
        // a very short seed is added, since the remainder by its size would then divide by zero.
        for (int i = 0; i < changes && !text.empty(); ++i) {
            const size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(text.begin() + std::ptrdiff_t(at), c);
                break;
            default:
                text.erase(at, 1);
                break;
            }
        }
        bool read = false;
        ExpectSameAsTheLibrary(text, &read);
        // A fatal check leaves only the helper, so the loop has to look for a failure itself; it
        // stops at the first bad text instead of going on through thousands.
        if (HasFailure())
            return;
        taken += read ? 1 : 0;
    }
    // A reader that declined everything would pass the loop without one comparison; the count
    // rules that out.
    EXPECT_GT(taken, 1000) << "the damage left many answers whole enough to read";
}

}  // namespace
