/*
 * Checks the INI document class in both directions: text is parsed into sections and keys, and a
 * document is written back as text. Reading goes through FindSection, NextSection, FindKey and
 * NextKey, which hand out pointers into the document and null at the end. By default sections and
 * keys are ordered by name, with equal names kept in the order they came; EIniOrder::AsAdded keeps
 * the order of the file instead. Duplicates are kept in both modes, and a lookup by name gives the
 * first one.
 */
#include "common/IniNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The whole document as (section, key, value) lines in iteration order, for compact expectations.
std::vector<QString> Dump(const CIniNode& doc) {
    std::vector<QString> lines;
    // An empty name asks for the first section or key whatever it is called. In an empty document
    // that is null, so the loop does not run and the result is empty.
    for (CIniSection* s = doc.FindSection(QString()); s; s = doc.NextSection(s)) {
        lines.push_back(QStringLiteral("[%1]").arg(CIniNode::GetSectionName(s)));
        for (CIniKey* k = CIniNode::FindKey(s, QString()); k; k = CIniNode::NextKey(k))
            lines.push_back(CIniNode::GetKeyName(k) + u'=' + CIniNode::GetValue(k));
    }
    return lines;
}

}  // namespace

struct IniParseCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    QString text;
    std::vector<QString> expected;
};

class IniParse : public testing::TestWithParam<IniParseCase> {};

// The cases are parsed in the default name order, so a new case with several different names has
// to list them sorted and not as they stand in its text.
TEST_P(IniParse, GivesTheDocument) {
    CIniNode doc(GetParam().text);
    EXPECT_EQ(Dump(doc), GetParam().expected);
}

// Some cases traced: "[a]b]" ends at the last bracket, so the name is "a]b". "[open" has no
// closing bracket and "[]" has no name; both are skipped, and k1 and k2 stay in [S]. A semicolon
// ends the line's content unless a backslash precedes it, so "k;x=4" is cut before its equals sign
// and yields no key, while "k=a\;b" yields "a;b". A backslash at the very end has nothing to
// escape and is kept.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniParse,
    testing::Values(
        IniParseCase{"simple",
                     QStringLiteral("[Login]\r\nLastLoginUser=abc\r\n"),
                     {QStringLiteral("[Login]"), QStringLiteral("LastLoginUser=abc")}},
        IniParseCase{"indentedSectionLine",
                     QStringLiteral("  \t[Login]\nk=v"),
                     {QStringLiteral("[Login]"), QStringLiteral("k=v")}},
        IniParseCase{"sectionNameNotTrimmed",
                     QStringLiteral("[ Misc ] ; note\nk=v"),
                     {QStringLiteral("[ Misc ]"), QStringLiteral("k=v")}},
        IniParseCase{
            "lastClosingBracket", QStringLiteral("[a]b]\nk=v"), {QStringLiteral("[a]b]"), QStringLiteral("k=v")}},
        IniParseCase{"unclosedAndEmptyBracketsKeepTheSection",
                     QStringLiteral("[S]\n[open\nk1=1\n[]\nk2=2"),
                     {QStringLiteral("[S]"), QStringLiteral("k1=1"), QStringLiteral("k2=2")}},
        IniParseCase{
            "commentEndsValue", QStringLiteral("[S]\nk=v;comment"), {QStringLiteral("[S]"), QStringLiteral("k=v")}},
        IniParseCase{
            "escapedSemicolon", QStringLiteral("[S]\nk=a\\;b"), {QStringLiteral("[S]"), QStringLiteral("k=a;b")}},
        IniParseCase{
            "escapedBackslash", QStringLiteral("[S]\nk=a\\\\b"), {QStringLiteral("[S]"), QStringLiteral("k=a\\b")}},
        IniParseCase{"escapedTab", QStringLiteral("[S]\nk=x\\ty"), {QStringLiteral("[S]"), QStringLiteral("k=x\ty")}},
        IniParseCase{"unknownEscapeGivesTheCharacter",
                     QStringLiteral("[S]\nk=x\\qy"),
                     {QStringLiteral("[S]"), QStringLiteral("k=xqy")}},
        IniParseCase{
            "trailingBackslashKept", QStringLiteral("[S]\nk=ab\\"), {QStringLiteral("[S]"), QStringLiteral("k=ab\\")}},
        IniParseCase{"blanksAroundEqualsStay",
                     QStringLiteral("[S]\nKey = v "),
                     {QStringLiteral("[S]"), QStringLiteral("Key = v ")}},
        IniParseCase{"emptyValue", QStringLiteral("[S]\nk="), {QStringLiteral("[S]"), QStringLiteral("k=")}},
        IniParseCase{
            "ignoredLines", QStringLiteral("[S]\n;c=1\n#c=2\n_c=3\n=c\nk;x=4\nnoequals\n"), {QStringLiteral("[S]")}},
        IniParseCase{"keysBeforeAnySectionAreLost",
                     QStringLiteral("k=v\n[S]\nj=w"),
                     {QStringLiteral("[S]"), QStringLiteral("j=w")}},
        IniParseCase{"nonAsciiKeyName",
                     QString::fromUtf8("[S]\n名称=值"),
                     {QStringLiteral("[S]"), QString::fromUtf8("名称=值")}},
        IniParseCase{"duplicatesKeptInOrder",
                     QStringLiteral("[S]\nk=1\nk=2\n[S]\nk=3"),
                     {QStringLiteral("[S]"), QStringLiteral("k=1"), QStringLiteral("k=2"), QStringLiteral("[S]"),
                      QStringLiteral("k=3")}},
        IniParseCase{"empty", QString(), {}}, IniParseCase{"onlyBlanks", QStringLiteral(" \r\n\t\n"), {}}),
    [](const testing::TestParamInfo<IniParseCase>& info) { return info.param.name; });

TEST(IniNode, LookupsFindTheFirstOfEqualNames) {
    CIniNode doc(QStringLiteral("[Misc]\na=first\na=second\n[Misc]\nb=only-by-iteration\n"));
    CIniSection* misc = doc.FindSection(QStringLiteral("Misc"));
    ASSERT_NE(misc, nullptr);
    EXPECT_EQ(CIniNode::GetValue(CIniNode::FindKey(misc, QStringLiteral("a"))), QStringLiteral("first"));
    // FindKey searches only the section it is given. "b" stands in the second [Misc], so it can be
    // reached only by walking on with NextSection.
    EXPECT_EQ(CIniNode::FindKey(misc, QStringLiteral("b")), nullptr);
    CIniSection* second = doc.NextSection(misc);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CIniNode::GetValue(CIniNode::FindKey(second, QStringLiteral("b"))), QStringLiteral("only-by-iteration"));
    EXPECT_EQ(doc.NextSection(second), nullptr);
}

// Because null is accepted and passed on, lookups can be chained without a check after each step:
// a missing section gives a missing key, and that gives an empty value.
TEST(IniNode, LookupsAreCaseSensitiveAndNullSafe) {
    CIniNode doc(QStringLiteral("[Login]\nKey=v\n"));
    EXPECT_EQ(doc.FindSection(QStringLiteral("login")), nullptr);
    EXPECT_EQ(CIniNode::FindKey(doc.FindSection(QStringLiteral("Login")), QStringLiteral("key")), nullptr);
    EXPECT_EQ(CIniNode::FindKey(nullptr, QStringLiteral("Key")), nullptr);
    EXPECT_TRUE(CIniNode::GetValue(nullptr).isEmpty());
    EXPECT_TRUE(CIniNode::GetSectionName(nullptr).isEmpty());
    // AddKey also gives null for a null section, so its result can be dereferenced only when the
    // section is known to exist.
    EXPECT_EQ(CIniNode::AddKey(nullptr, QStringLiteral("k")), nullptr);
}

TEST(IniNode, ParseReplacesTheWholeContent) {
    CIniNode doc(QStringLiteral("[Old]\nk=v\n"));
    doc.Parse(QStringLiteral("[New]\nj=w\n"));
    EXPECT_EQ(Dump(doc), (std::vector<QString>{QStringLiteral("[New]"), QStringLiteral("j=w")}));
}

TEST(IniWrite, OneSectionOneKeyExactText) {
    CIniNode doc;
    // AddKey returns the new key, and the value is set through that pointer.
    CIniNode::AddKey(doc.AddSection(QStringLiteral("S")), QStringLiteral("k"))->value = QStringLiteral("v");
    // Lines end with CR LF, and a blank line follows each section, the last one included.
    EXPECT_EQ(doc.Text(), QStringLiteral("[S]\r\nk=v\r\n\r\n"));
    EXPECT_EQ(CIniNode().Text(), QString());
}

// Code-unit order puts capitals first: B is 66, a is 97, b is 98, and likewise Z comes before z.
// The two z keys keep the order they were added in, 1 before 3. The prefix goes before key lines
// only, not before section lines.
TEST(IniWrite, SectionsAndKeysInCodeUnitOrderWithPrefix) {
    CIniNode doc;
    for (const char* name : {"b", "B", "a"})
        doc.AddSection(QString::fromLatin1(name));
    CIniSection* a = doc.FindSection(QStringLiteral("a"));
    CIniNode::AddKey(a, QStringLiteral("z"))->value = QStringLiteral("1");
    CIniNode::AddKey(a, QStringLiteral("Z"))->value = QStringLiteral("2");
    CIniNode::AddKey(a, QStringLiteral("z"))->value = QStringLiteral("3");
    EXPECT_EQ(doc.Text(QStringLiteral("> ")),
              QStringLiteral("[B]\r\n\r\n[a]\r\n> Z=2\r\n> z=1\r\n> z=3\r\n\r\n[b]\r\n\r\n"));
}

TEST(IniWrite, EscapesRoundTrip) {
    const std::vector<QString> values = {
        QStringLiteral("a;b\\c\rd\ne"),
        QStringLiteral("tab\there"),
        QStringLiteral("  leading and trailing  "),
        QString::fromUtf8("中文\U0001F600"),
        QString(),
    };
    // These characters would damage the line if written as they are: a semicolon would start a
    // comment, a line break would end the value, and a lone backslash would be read as an escape.
    EXPECT_EQ(EscapeIniValue(values[0]), QStringLiteral("a\\;b\\\\c\\rd\\ne"));
    for (const QString& value : values) {
        CIniNode doc;
        CIniNode::AddKey(doc.AddSection(QStringLiteral("S")), QStringLiteral("k"))->value = value;
        // Parsing the written text again tests both sides together. Leading and trailing blanks
        // survive because neither side trims them.
        CIniNode back(doc.Text());
        EXPECT_EQ(CIniNode::GetValue(CIniNode::FindKey(back.FindSection(QStringLiteral("S")), QStringLiteral("k"))),
                  value)
            << value.toStdString();
    }
}

TEST(IniNode, AsAddedKeepsSectionsAndKeysInFileOrderForReadingAndWriting) {
    const QString text = QStringLiteral("[Column]\nz=1\nA=2\n[Sort]\nb=3\n[Column]\nk=4\n[Apple]\n");
    CIniNode doc(text, EIniOrder::AsAdded);
    EXPECT_EQ(Dump(doc),
              (std::vector<QString>{QStringLiteral("[Column]"), QStringLiteral("z=1"), QStringLiteral("A=2"),
                                    QStringLiteral("[Sort]"), QStringLiteral("b=3"), QStringLiteral("[Column]"),
                                    QStringLiteral("k=4"), QStringLiteral("[Apple]")}));
    EXPECT_EQ(doc.Text(), QStringLiteral("[Column]\r\nz=1\r\nA=2\r\n\r\n[Sort]\r\nb=3\r\n\r\n[Column]\r\nk=4\r\n\r\n"
                                         "[Apple]\r\n\r\n"));
    // Lookups by name are those of a document in name order: the first of equal names.
    CIniSection* column = doc.FindSection(QStringLiteral("Column"));
    EXPECT_EQ(CIniNode::GetValue(CIniNode::FindKey(column, QStringLiteral("z"))), QStringLiteral("1"));
    // In name order the second [Column] would come next; here the walk follows the file and
    // reaches [Sort].
    EXPECT_EQ(CIniNode::GetSectionName(doc.NextSection(column)), QStringLiteral("Sort"));

    // Added sections and keys go at the end; parsing again starts the order afresh.
    CIniNode built(EIniOrder::AsAdded);
    CIniSection* second = built.AddSection(QStringLiteral("b"));
    built.AddSection(QStringLiteral("a"));
    // The pointer was taken before section "a" was added, so adding a section must leave earlier
    // section pointers valid.
    CIniNode::AddKey(second, QStringLiteral("y"))->value = QStringLiteral("1");
    CIniNode::AddKey(second, QStringLiteral("x"))->value = QStringLiteral("2");
    EXPECT_EQ(built.Text(), QStringLiteral("[b]\r\ny=1\r\nx=2\r\n\r\n[a]\r\n\r\n"));
    built.Parse(QStringLiteral("[q]\n[p]\n"));
    // "q" before "p" shows that the document keeps its ordering mode through Parse.
    EXPECT_EQ(Dump(built), (std::vector<QString>{QStringLiteral("[q]"), QStringLiteral("[p]")}));
    EXPECT_EQ(CIniNode(EIniOrder::AsAdded).FindSection(QString()), nullptr);
}
