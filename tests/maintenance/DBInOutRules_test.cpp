/*
 * Checks the path rules behind import and backup of a user's store: how the paths are derived,
 * which refusal a choice earns and which text each refusal shows. The rules are plain functions,
 * so the tests call them directly. Only the refusal test needs real folders, because one rule
 * depends on an images folder being on the disk.
 */
#include "maintenance/DBInOutRules.h"

#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DBInOutRules, PathsOfTheRun) {
    EXPECT_EQ(GetUserDbPath(QStringLiteral("卖家")),
              CAppPathes::instance().GetUserFolder(QStringLiteral("卖家")) + QStringLiteral("User4.db"));
    // The folder comes back without its trailing separator, and both slash and backslash count as
    // separators. A bare file name has no folder, so the result is empty and not ".".
    EXPECT_EQ(PathFolder(QStringLiteral("/a/b/c.db")), QStringLiteral("/a/b"));
    EXPECT_EQ(PathFolder(QStringLiteral("C:\\x\\y.db")), QStringLiteral("C:\\x"));
    EXPECT_EQ(PathFolder(QStringLiteral("plain.db")), QString());
    // The trailing slash is part of the result, so a file name can be appended directly.
    EXPECT_EQ(BackupPicturesFolder(QStringLiteral("/a/b/bak.db")), QStringLiteral("/a/b/images/"));

    // The copy stays in the store's own folder, with 32 uppercase hex digits put before the file
    // name. The same source asked twice must give two names, or a second copy would land on the
    // first.
    const QString first = NewSafetyCopyPath(QStringLiteral("/u/m/User4.db"));
    const QString second = NewSafetyCopyPath(QStringLiteral("/u/m/User4.db"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/u/m/[0-9A-F]{32}User4\\.db$")).match(first).hasMatch())
        << first.toStdString();
    EXPECT_NE(first, second);
}

TEST(DBInOutRules, ThePathDialogRefusesInItsOrder) {
    const QString member = test::NewTempFolder() + QStringLiteral("/Users/seller");
    QDir().mkpath(member);
    const QString withImages = test::NewTempFolder();
    QDir().mkpath(withImages + QStringLiteral("/images"));
    const QString withUpperImages = test::NewTempFolder();
    QDir().mkpath(withUpperImages + QStringLiteral("/Images"));
    const QString free = test::NewTempFolder();

    // As the rows below use them, the values of a choice are the path, the member folder, then the
    // flags for import, backup, merge and replace.
    struct SCase {
        const char* name;
        SInOutChoice choice;
        EInOutRefusal refusal;
    };
    // The member folder is compared without regard to case or a trailing slash, but by whole
    // folder names: ".../seller2/x.db" starts with ".../seller" and still passes. An images folder
    // blocks only a backup. The extension matters only for a replace, where "b.mdb" is refused
    // while "b.DB" and "b" pass.
    const std::vector<SCase> cases = {
        {"empty", {QStringLiteral("  "), member, true, false, true, false}, EInOutRefusal::EmptyPath},
        {"member folder",
         {member + QStringLiteral("/x.db"), member, true, false, true, false},
         EInOutRefusal::MemberFolder},
        {"member folder other case",
         {member.toUpper() + QStringLiteral("/x.db"), member, false, true, false, false},
         EInOutRefusal::MemberFolder},
        {"below the member folder",
         {member + QStringLiteral("/Images/x.db"), member + u'/', true, false, true, false},
         EInOutRefusal::MemberFolder},
        {"a sibling with a longer name",
         {member + QStringLiteral("2/x.db"), member, true, false, true, false},
         EInOutRefusal::None},
        {"backup beside images",
         {withImages + QStringLiteral("/b.db"), member, false, true, false, false},
         EInOutRefusal::ImagesFolderExists},
        {"backup beside Images",
         {withUpperImages + QStringLiteral("/b.db"), member, false, true, false, false},
         EInOutRefusal::ImagesFolderExists},
        {"import beside images",
         {withImages + QStringLiteral("/b.db"), member, true, false, true, false},
         EInOutRefusal::None},
        {"backup", {free + QStringLiteral("/b.db"), member, false, true, false, false}, EInOutRefusal::None},
        {"no choice",
         {free + QStringLiteral("/b.db"), member, true, false, false, false},
         EInOutRefusal::NoImportChoice},
        {"merge mdb", {free + QStringLiteral("/b.mdb"), member, true, false, true, false}, EInOutRefusal::None},
        {"replace mdb", {free + QStringLiteral("/b.mdb"), member, true, false, false, true}, EInOutRefusal::NotDbFile},
        {"replace DB", {free + QStringLiteral("/b.DB"), member, true, false, false, true}, EInOutRefusal::None},
        {"replace without extension",
         {free + QStringLiteral("/b"), member, true, false, false, true},
         EInOutRefusal::None},
    };
    for (const SCase& item : cases)
        EXPECT_EQ(CheckInOutChoice(item.choice), item.refusal) << item.name;
}

TEST(DBInOutRules, EveryRefusalHasItsCatalogueMessage) {
    const auto catalogue = GetMainLanguage();
    EXPECT_EQ(InOutRefusalMessage(EInOutRefusal::EmptyPath), catalogue->Messages.ShouldNotEmptyPath);
    EXPECT_EQ(InOutRefusalMessage(EInOutRefusal::MemberFolder), catalogue->Messages.ShouldNotCurrentPath);
    EXPECT_EQ(InOutRefusalMessage(EInOutRefusal::ImagesFolderExists), catalogue->Messages.ShouldNotImagePath);
    EXPECT_EQ(InOutRefusalMessage(EInOutRefusal::NoImportChoice), catalogue->Messages.ChoiseCombOrInst);
    EXPECT_EQ(InOutRefusalMessage(EInOutRefusal::NotDbFile), catalogue->Messages.ShouldConDbPostfix);
    // No refusal gives an empty text, not some default message.
    EXPECT_TRUE(InOutRefusalMessage(EInOutRefusal::None).isEmpty());
}

}  // namespace
