/*
 * Checks how settings structures are loaded from and written to INI files through their
 * SettingsSections description. The description ties section and key names to fields; loading
 * overlays the values found in a file on what the structure already holds, and writing produces
 * the text from the same description. The sample structures hold recognisable defaults, so a test
 * can tell a kept field from a loaded one. The number parsers and the section writer underneath
 * are tested on their own as well.
 */
#include "common/SettingsBinding.h"
#include "common/SettingsTable.h"

#include "common/TextFile.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

// A structure of every field kind, with defaults that no test value uses.
struct SSample {
    struct SText {
        QString Name = QStringLiteral("default name");
        QString Empty = QStringLiteral("not empty");
    } Text;
    struct SNumbers {
        int32_t Signed = -7;
        uint32_t Unsigned = 7;
        int64_t Wide = 7;
        bool Flag = true;
    } Numbers;
    // The built-in entry shows whether a loaded section replaces the map or is merged into it.
    TextMap Columns = {{QStringLiteral("built-in"), QStringLiteral("1")}};
    TextIntMap Widths = {{QStringLiteral("built-in"), 1}};

    // The keys of a section sit in one std::array, so SettingKey must yield the same type for an
    // integer, a bool or any other field of that structure. A new field is neither read nor
    // written until it is listed here.
    static constexpr auto SettingsSections() {
        return std::tuple{
            KeySection(u"Text", &SSample::Text,
                       std::array{SettingKey(u"Name", &SText::Name), SettingKey(u"Empty", &SText::Empty)}),
            KeySection(
                u"Numbers", &SSample::Numbers,
                std::array{SettingKey(u"Signed", &SNumbers::Signed), SettingKey(u"Unsigned", &SNumbers::Unsigned),
                           SettingKey(u"Wide", &SNumbers::Wide), SettingKey(u"Flag", &SNumbers::Flag)}),
            MapSection(u"Columns", &SSample::Columns),
            MapSection(u"Widths", &SSample::Widths),
        };
    }
};

// Writes the text to a fresh file and loads it over a default structure. EXPECT is used because
// ASSERT needs a function that returns void.
SSample LoadText(const QString& text) {
    const QString path = test::NewTempFolder() + QStringLiteral("sample.ini");
    EXPECT_TRUE(WriteTextFile(path, text, TextEncodingUtf16LE));
    SSample sample;
    EXPECT_TRUE(LoadSettingsFile(path, sample));
    return sample;
}

}  // namespace

// The same text read as a signed and as an unsigned number; an expected value counts only when its
// reads flag is true.
struct NumberCase {
    const char* text;
    bool readsSigned;
    int32_t asSigned;
    bool readsUnsigned;
    uint32_t asUnsigned;
};

TEST(ParseKeyNumber, FollowsStreamExtraction) {
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit. A negative number wraps when read as unsigned: -5 becomes 4294967296 - 5 =
    // 4294967291, and -2147483649 becomes 2147483647.
    const NumberCase cases[] = {
        {"12", true, 12, true, 12},
        {"12abc", true, 12, true, 12},
        {"  \t-5", true, -5, true, 4294967291u},
        {"+9", true, 9, true, 9},
        {"007", true, 7, true, 7},
        {"abc", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"- 5", false, 0, false, 0},
        {"2147483647", true, 2147483647, true, 2147483647u},
        {"2147483648", false, 0, true, 2147483648u},
        {"-2147483648", true, INT32_MIN, true, 2147483648u},
        {"-2147483649", false, 0, true, 2147483647u},
        {"4294967295", false, 0, true, 4294967295u},
        {"4294967296", false, 0, false, 0},
        {"99999999999999999999999", false, 0, false, 0},
    };
    for (const NumberCase& c : cases) {
        // 42 is no expected value in the table, so finding it afterwards proves that a failed
        // parse wrote nothing.
        int32_t s = 42;
        uint32_t u = 42;
        EXPECT_EQ(ParseKeyNumber(QString::fromLatin1(c.text), s), c.readsSigned) << c.text;
        EXPECT_EQ(ParseKeyNumber(QString::fromLatin1(c.text), u), c.readsUnsigned) << c.text;
        EXPECT_EQ(s, c.readsSigned ? c.asSigned : 42) << c.text;
        EXPECT_EQ(u, c.readsUnsigned ? c.asUnsigned : 42u) << c.text;
    }
    int64_t wide = 0;
    EXPECT_TRUE(ParseKeyNumber(QStringLiteral("-9223372036854775808"), wide));
    EXPECT_EQ(wide, INT64_MIN);
    // One more than the largest 64-bit value must be refused and not wrapped or clamped.
    EXPECT_FALSE(ParseKeyNumber(QStringLiteral("9223372036854775808"), wide));
}

TEST(LoadSettingsFile, MissingSectionsAndKeysKeepDefaults) {
    // The file names a single key, so its neighbours in the same section must keep their defaults,
    // and so must the sections that are absent.
    const SSample sample = LoadText(QStringLiteral("[Numbers]\nSigned=3\n"));
    const SSample defaults;
    EXPECT_EQ(sample.Text.Name, defaults.Text.Name);
    EXPECT_EQ(sample.Numbers.Signed, 3);
    EXPECT_EQ(sample.Numbers.Unsigned, defaults.Numbers.Unsigned);
    EXPECT_EQ(sample.Numbers.Flag, defaults.Numbers.Flag);
    EXPECT_EQ(sample.Columns, defaults.Columns);
}

TEST(LoadSettingsFile, MalformedValuesKeepDefaults) {
    // Section and key names are case-sensitive: neither "[numbers]" nor "name" reaches a field. An
    // empty number such as "Wide=" is malformed, not 0.
    const SSample sample = LoadText(QStringLiteral(
        "[Numbers]\nSigned=abc\nUnsigned=99999999999\nWide=\nFlag=2\n[numbers]\nSigned=5\n[Text]\nname=lower case\n"));
    const SSample defaults;
    EXPECT_EQ(sample.Numbers.Signed, defaults.Numbers.Signed);
    EXPECT_EQ(sample.Numbers.Unsigned, defaults.Numbers.Unsigned);
    EXPECT_EQ(sample.Numbers.Wide, defaults.Numbers.Wide);
    EXPECT_EQ(sample.Numbers.Flag, defaults.Numbers.Flag);
    EXPECT_EQ(sample.Text.Name, defaults.Text.Name);
}

TEST(LoadSettingsFile, BooleansAcceptOnlyZeroAndOne) {
    // Each value is loaded over both starting values: words and other numbers change nothing.
    struct {
        const char* value;
        int expected;  // 0 or 1, or -1 for "unchanged"
    } const cases[] = {{"0", 0}, {"1", 1}, {"1abc", 1}, {"2", -1}, {"true", -1}, {"-1", -1}, {"", -1}};
    for (const auto& c : cases) {
        const QString path = test::NewTempFolder() + QStringLiteral("flag.ini");
        ASSERT_TRUE(WriteTextFile(path, QStringLiteral("[Numbers]\nFlag=") + QString::fromLatin1(c.value),
                                  TextEncodingUtf16LE));
        // Starting from both false and true separates "left unchanged" from "set to a value that
        // happened to be there". "1abc" gives true because the number is read from the leading
        // digits.
        for (bool start : {false, true}) {
            SSample sample;
            sample.Numbers.Flag = start;
            ASSERT_TRUE(LoadSettingsFile(path, sample));
            EXPECT_EQ(sample.Numbers.Flag, c.expected < 0 ? start : c.expected == 1) << c.value;
        }
    }
}

TEST(LoadSettingsFile, PresentEmptyTextEmptiesTheField) {
    // For a text field, a key with nothing after '=' is a real value. That differs from numbers,
    // where an empty value keeps the default.
    const SSample sample = LoadText(QStringLiteral("[Text]\nEmpty=\n"));
    EXPECT_TRUE(sample.Text.Empty.isEmpty());
}

TEST(LoadSettingsFile, SectionMapsReplaceOrKeepTheirDefaults) {
    // A section header alone is enough to replace a map, so the empty [Columns] clears the
    // built-in entry. In a number map an unreadable value is stored as 0 and the first of two
    // equal keys wins, so A stays 10.
    SSample present = LoadText(QStringLiteral("[Columns]\n[Widths]\nA=10\nB=x\nA=20\n"));
    EXPECT_TRUE(present.Columns.empty());
    EXPECT_EQ(present.Widths, (TextIntMap{{QStringLiteral("A"), 10}, {QStringLiteral("B"), 0}}));
    SSample absent = LoadText(QStringLiteral("[Text]\nName=n\n"));
    EXPECT_EQ(absent.Columns, SSample().Columns);
    EXPECT_EQ(absent.Widths, SSample().Widths);
}

TEST(LoadSettingsFile, UnreadableFileLeavesTheStructureUntouched) {
    SSample sample;
    sample.Numbers.Signed = 99;
    // Set to the opposite of the expected state, so the call has to write it.
    ESettingsFileState state = ESettingsFileState::Loaded;
    EXPECT_FALSE(LoadSettingsFile(test::NewTempFolder() + QStringLiteral("absent.ini"), sample, &state));
    EXPECT_EQ(state, ESettingsFileState::Missing);
    EXPECT_EQ(sample.Numbers.Signed, 99);

    // A folder where the file should be cannot be read: it is there but unreadable.
    const QString folder = test::NewTempFolder();
    EXPECT_FALSE(LoadSettingsFile(folder, sample, &state));
    EXPECT_EQ(state, ESettingsFileState::Unreadable);
}

TEST(LoadSettingsFile, InvalidUtf8KeepsDefaultsAndIsReportedUnreadable) {
    const QString path = test::NewTempFolder() + QStringLiteral("bad.ini");
    // The marker bytes EF BB BF announce UTF-8, but a lone 80 is not valid in it. The readable
    // line before it is given up too, so Signed does not become 3.
    test::WriteBytes(path, QByteArray("\xEF\xBB\xBF[Numbers]\nSigned=3\n\x80"));
    SSample sample;
    ESettingsFileState state = ESettingsFileState::Loaded;
    // The return value is true here although the state says Unreadable; a caller that must know
    // whether the content was usable has to look at the state.
    EXPECT_TRUE(LoadSettingsFile(path, sample, &state));
    EXPECT_EQ(state, ESettingsFileState::Unreadable);
    EXPECT_EQ(sample.Numbers.Signed, SSample().Numbers.Signed);
}

TEST(LoadSettingsFile, ReadsAnyOfTheFourEncodings) {
    // The encoding is not passed to LoadSettingsFile, which must find it from the file's bytes;
    // the Chinese name would come out wrong if it chose badly.
    for (int32_t encoding : {TextEncodingAnsi, TextEncodingUtf8, TextEncodingUtf16LE, TextEncodingUtf16BE}) {
        const QString path = test::NewTempFolder() + QStringLiteral("enc.ini");
        ASSERT_TRUE(WriteTextFile(path, QString::fromUtf8("[Text]\nName=卖家\n"), encoding));
        SSample sample;
        ASSERT_TRUE(LoadSettingsFile(path, sample));
        EXPECT_EQ(sample.Text.Name, QString::fromUtf8("卖家")) << encoding;
    }
}

TEST(WriteSettingsFile, RoundTripsEveryField) {
    SSample written;
    // Semicolon, backslash, line break and tab could end or alter a value in an INI line, so they
    // must come back exactly as they went in.
    written.Text.Name = QStringLiteral("a;b\\c\r\nd\te");
    written.Text.Empty = QString();
    // The limits matter here: the smallest signed value, an unsigned one above the signed range,
    // and a wide one that needs more than 32 bits.
    written.Numbers.Signed = INT32_MIN;
    written.Numbers.Unsigned = 4000000000u;
    written.Numbers.Wide = -1234567890123;
    written.Numbers.Flag = false;
    written.Columns = {{QStringLiteral("Title"), QStringLiteral("x;y")}, {QString::fromUtf8("价格"), QString()}};
    const QString path = test::NewTempFolder() + QStringLiteral("round.ini");
    ASSERT_TRUE(WriteSettingsFile(path, QString(), written));
    // FF FE is the byte order mark of UTF-16 little-endian, the encoding used for writing.
    EXPECT_TRUE(test::ReadBytes(path).startsWith("\xFF\xFE"));

    SSample read;
    // Without this the default entry would stay, because a section missing from the file keeps the
    // map as it is.
    read.Widths.clear();
    ASSERT_TRUE(LoadSettingsFile(path, read));
    EXPECT_EQ(read.Text.Name, written.Text.Name);
    EXPECT_EQ(read.Text.Empty, written.Text.Empty);
    EXPECT_EQ(read.Numbers.Signed, written.Numbers.Signed);
    EXPECT_EQ(read.Numbers.Unsigned, written.Numbers.Unsigned);
    EXPECT_EQ(read.Numbers.Wide, written.Numbers.Wide);
    EXPECT_EQ(read.Numbers.Flag, written.Numbers.Flag);
    EXPECT_EQ(read.Columns, written.Columns);
    EXPECT_TRUE(read.Widths.empty());  // number maps are never written
}

TEST(WriteSettingsFile, SectionsAndKeysInNameOrderAndEmptyMapsLeftOut) {
    SSample sample;
    // An empty map must leave no trace, not even a header. Loading such a file therefore keeps a
    // map's defaults and does not empty it.
    sample.Columns.clear();
    const QString path = test::NewTempFolder() + QStringLiteral("order.ini");
    ASSERT_TRUE(WriteSettingsFile(path, QString(), sample));
    CTextFile file;
    ASSERT_TRUE(file.Read(path));
    // The description lists Text before Numbers and Signed first, yet the file is sorted by name.
    // A blank line closes each section, and Widths is missing although it holds an entry.
    EXPECT_EQ(file.GetText(), QStringLiteral("[Numbers]\r\nFlag=1\r\nSigned=-7\r\nUnsigned=7\r\nWide=7\r\n\r\n"
                                             "[Text]\r\nEmpty=not empty\r\nName=default name\r\n\r\n"));
}

TEST(CIniWriter, SectionsOfTheSameNameFollowEachOther) {
    CIniNode doc;
    CIniWriter writer(doc);
    CIniSectionRef first = writer.Section(QStringLiteral("Column"));
    SaveKeyString(first, QStringLiteral("ColumnField"), QStringLiteral("a"));
    // Asking for a new section of the same name opens a second [Column], so the second ColumnField
    // does not join or overwrite the first.
    CIniSectionRef second = writer.NewSectionSameName(first);
    SaveKeyString(second, QStringLiteral("ColumnField"), QStringLiteral("b"));
    // A section that receives no key does not appear in the text.
    CIniSectionRef unused = writer.Section(QStringLiteral("Unused"));
    EXPECT_EQ(doc.Text(), QStringLiteral("[Column]\r\nColumnField=a\r\n\r\n[Column]\r\nColumnField=b\r\n\r\n"));
}

namespace {

// A structure written in the order of its description, with the two kinds only such files use.
struct SOrdered {
    struct SLayout {
        QString Zeta = QStringLiteral("z");
        uint8_t Show = 1;
        double Offset = 0.0;
        // Deliberately not in alphabetical order, so sorting the list would be noticed.
        QStringList Lines = {QStringLiteral("b"), QStringLiteral("a")};
    } Layout;
    // Given as y, x but written as x, y: the map itself is sorted, and the document order does not
    // change that.
    TextMap Extra = {{QStringLiteral("y"), QStringLiteral("2")}, {QStringLiteral("x"), QStringLiteral("1")}};
    struct SAlpha {
        int32_t Beta = 2;
        int32_t Alpha = 1;
    } Alpha;

    // Selects the order of the description for sections and keys; SSample has no such member and
    // is written in name order.
    static constexpr EIniOrder kSettingsDocumentOrder = EIniOrder::AsAdded;
    static constexpr auto SettingsSections() {
        return std::tuple{
            KeySection(u"Layout", &SOrdered::Layout,
                       std::array{SettingKey(u"Zeta", &SLayout::Zeta), SettingKey(u"Show", &SLayout::Show),
                                  SettingKey(u"Offset", &SLayout::Offset), SettingKey(u"Lines", &SLayout::Lines)}),
            MapSection(u"Extra", &SOrdered::Extra),
            KeySection(u"Alpha", &SOrdered::Alpha,
                       std::array{SettingKey(u"Beta", &SAlpha::Beta), SettingKey(u"Alpha", &SAlpha::Alpha)})};
    }
};

}  // namespace

TEST(ParseKeyDouble, ReadsTheLongestNumberPrefix) {
    struct SCase {
        const char* text;
        bool reads;
        double value;
    };
    // An exponent counts only when digits follow: "1e3" is 1000, but "1e" is 1 with the "e" left
    // over. A digit may be missing before or after the point, though not on both sides.
    const SCase cases[] = {{"1.5", true, 1.5},    {" -2.5", true, -2.5}, {"+3", true, 3},   {".5", true, 0.5},
                           {"7.", true, 7},       {"1e3", true, 1000},   {"1e", true, 1},   {"2.5mm", true, 2.5},
                           {"1E-2x", true, 0.01}, {"", false, 0},        {"abc", false, 0}, {"-", false, 0},
                           {".", false, 0},       {"x1", false, 0}};
    for (const SCase& c : cases) {
        double value = -99;
        EXPECT_EQ(ParseKeyDouble(QString::fromLatin1(c.text), value), c.reads) << c.text;
        if (c.reads) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(DoubleToText(0.0), QStringLiteral("0"));
    EXPECT_EQ(DoubleToText(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(DoubleToText(-2.5), QStringLiteral("-2.5"));
    // Six significant digits are written, so 1234567 becomes 1.23457e+06 and longer numbers lose
    // their last digits in a file.
    EXPECT_EQ(DoubleToText(1234567.0), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(DoubleToText(1e-7), QStringLiteral("1e-07"));
}

TEST(WriteSettingsFile, AnOrderedStructureKeepsItsDescriptionOrderAndItsBytesAndDoublesRoundTrip) {
    SOrdered written;
    written.Layout.Show = 30;
    // -2.5 is exact in binary and short as text, so the value read back can be compared for
    // equality.
    written.Layout.Offset = -2.5;
    const QString path = test::NewTempFolder() + QStringLiteral("ordered.ini");
    ASSERT_TRUE(WriteSettingsFile(path, QString(), written));
    CTextFile file;
    ASSERT_TRUE(file.Read(path));
    EXPECT_EQ(file.Encoding(), TextEncodingUtf16LE);
    // A list becomes one line with the same key for each element, in list order: Lines=b, then
    // Lines=a. Layout, Extra and Alpha stand as described, and Beta stays before Alpha.
    EXPECT_EQ(file.GetText(),
              QStringLiteral("[Layout]\r\nZeta=z\r\nShow=30\r\nOffset=-2.5\r\nLines=b\r\nLines=a\r\n\r\n"
                             "[Extra]\r\nx=1\r\ny=2\r\n\r\n"
                             "[Alpha]\r\nBeta=2\r\nAlpha=1\r\n\r\n"));

    SOrdered read;
    // Changed from its default, so the 30 must come from the file.
    read.Layout.Show = 0;
    ASSERT_TRUE(LoadSettingsFile(path, read));
    EXPECT_EQ(read.Layout.Show, 30);
    EXPECT_EQ(read.Layout.Offset, -2.5);

    // A byte keeps the low eight bits of its number; a double that does not begin with a number keeps its value.
    const QString odd = test::NewTempFolder() + QStringLiteral("odd.ini");
    // 286 is 256 + 30, so the byte becomes 30; it is neither refused nor limited to 255.
    ASSERT_TRUE(WriteTextFile(odd, QStringLiteral("[Layout]\r\nShow=286\r\nOffset=abc\r\n"), TextEncodingUtf16LE));
    SOrdered oddRead;
    // Differs from the default 0.0, so a reset to the default would show up as well as a wrong
    // parse.
    oddRead.Layout.Offset = 4.0;
    ASSERT_TRUE(LoadSettingsFile(odd, oddRead));
    EXPECT_EQ(oddRead.Layout.Show, 30);
    EXPECT_EQ(oddRead.Layout.Offset, 4.0);
}
