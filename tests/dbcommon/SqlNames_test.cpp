// Names written into statement texts: only plain names and names from the caller's fixed list.

#include "dbcommon/SqlNames.h"

#include "DbTestSupport.h"

#include <gtest/gtest.h>

using namespace sqlite3xx;
using dbtest::Raised;

namespace {

// Checks the guard on names that have to be written into SQL text, where no parameter can be
// bound. IsPlainSqlName judges the spelling alone, while RequireListedName returns the name if the
// caller's list holds it and otherwise raises the error a failed prepare would give.
TEST(SqlNamesTest, PlainNamesAreLettersDigitsAndUnderscores) {
    for (const char* name : {"a", "Title", "_x1", "nick_order", "A9"})
        EXPECT_TRUE(IsPlainSqlName(QString::fromLatin1(name))) << name;
    // The empty name and a leading digit fail too, and "a\n" shows that a trailing line break
    // counts as part of the name.
    for (const char* name : {"", "1a", "a b", "a;", "a-b", "\"a\"", "a'", "a--", "a\n"})
        EXPECT_FALSE(IsPlainSqlName(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(IsPlainSqlName(QStringLiteral("名")));
}

TEST(SqlNamesTest, ANameOutsideTheFixedListIsRefusedBeforeItReachesSql) {
    const QStringList columns = {QStringLiteral("Title"), QStringLiteral("Price")};
    const QString sql = QStringLiteral("SELECT rowid FROM Goods ORDER BY %s %s");
    EXPECT_EQ(RequireListedName(QStringLiteral("Price"), columns, sql), QStringLiteral("Price"));
    // "price" is refused because the match is case-sensitive, although SQLite itself ignores case
    // in column names.
    for (const QString& name : {QStringLiteral("price"), QStringLiteral("Title; DROP TABLE Goods"), QString()}) {
        const auto e = Raised([&] { RequireListedName(name, columns, sql); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Code, QStringLiteral("DBERR_DATABASE_PREPARING"));
        EXPECT_EQ(e->Desc,
                  QStringLiteral("Database preparing sql failed. The sql is : \"%1\". sqlite errcode: 1.").arg(sql));
        EXPECT_EQ(e->ExtraDesc, QStringLiteral("no such column: ") + name);
    }
}

}  // namespace
