/*
 * Exercises the file side of templates, each a pair in one folder: name.ini with the settings and,
 * where there is one, name.jpg with the picture. The contents are short marker texts such as "old
 * ini", since these operations deal in whole files and the text then tells which file ended up
 * where. An unusable name yields an empty path, and the operations tried with one refuse it.
 * Copying, restoring, deleting and renaming are judged by what is left on disk, after failures as
 * well as successes.
 */
#include "printing/TemplateFiles.h"

#include "printing/TemplateFixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kSystemName = QString::fromUtf8("系统-迅达速运");

// A null picture means that none is written, which is how the tests make a template without one.
// An empty but non-null array would still create a file of zero bytes.
void PutTemplate(const QString& folder, const QString& name, const QByteArray& settings, const QByteArray& picture) {
    test::WriteBytes(TemplateSettingsPathIn(folder, name), settings);
    if (!picture.isNull())
        test::WriteBytes(TemplatePicturePathIn(folder, name), picture);
}

}  // namespace

TEST(TemplateFiles, UsableNamesNeverLeaveTheFolder) {
    struct SCase {
        const char* name;
        bool usable;
    };
    // Two dots in a row are refused even inside a name, as in "a..b", while single dots pass, also
    // at the end. Separators of both kinds and control characters, DEL among them, are refused.
    const SCase cases[] = {{"EMS", true},   {"EMS 2.0", true}, {"系统-迅达速运", true}, {"", false},
                           {"..", false},   {"a..b", false},   {"../x", false},         {"a/b", false},
                           {"a\\b", false}, {"tab\tx", false}, {"del\x7f", false},      {"x.", true}};
    for (const SCase& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsUsableTemplateName(name), c.usable) << c.name;
        // An unusable name gives an empty path, which a caller has to check for before opening or
        // joining anything.
        EXPECT_EQ(TemplateSettingsPath(name).isEmpty(), !c.usable) << c.name;
        EXPECT_EQ(TemplatePicturePath(name).isEmpty(), !c.usable) << c.name;
    }
    EXPECT_EQ(TemplateSettingsPath(QStringLiteral("EMS")), CAppPathes::instance().TemplateConfigFolder + "EMS.ini");
    // The folder comes without a final separator here, and one is added.
    EXPECT_EQ(TemplatePicturePathIn(QStringLiteral("/x"), QStringLiteral("EMS")), QStringLiteral("/x/EMS.jpg"));
}

TEST(TemplateFiles, ListsEveryIniFileWithOnlyItsEndingTakenOff) {
    const QString folder = test::TemplateFolder();
    // The last two files are left out of the list: the ending is matched in small letters only,
    // and ".ini" has no name before it.
    for (const char* file : {"EMS.ini", "EMS 2.0.ini", "a.b.c.ini", "picture.jpg", "notes.txt", "UPPER.INI", ".ini"})
        test::WriteBytes(folder + QString::fromUtf8(file), "x");
    QDir().mkpath(folder + QStringLiteral("folder.ini"));
    // The order is that of the bare names by character code, capitals first. Sorted with their
    // endings, "EMS 2.0.ini" would come before "EMS.ini", because a space precedes a dot.
    EXPECT_EQ(ListTemplateNames(folder), (QStringList{"EMS", "EMS 2.0", "a.b.c"}));
    // A dotted name is found again by the operations that take it.
    EXPECT_TRUE(QFileInfo::exists(TemplateSettingsPath(QStringLiteral("EMS 2.0"))));
    EXPECT_TRUE(ListTemplateNames(folder + QStringLiteral("missing")).isEmpty());
}

TEST(TemplateFiles, SystemNamesStartWithThePrefixAfterTrimming) {
    struct SCase {
        const char* name;
        bool system;
    };
    // The hyphen belongs to the prefix, and the prefix alone is enough. Only leading blanks are
    // forgiven: another character in front makes it an ordinary name.
    const SCase cases[] = {{"系统-EMS", true},    {"  系统-EMS", true}, {"\t系统-", true},
                           {"我系统-EMS", false}, {"系统EMS", false},   {"", false}};
    for (const SCase& c : cases)
        EXPECT_EQ(IsSystemTemplateName(QString::fromUtf8(c.name)), c.system) << c.name;
}

TEST(TemplateFiles, CopyingSystemTemplatesNeverReplacesAFileAndRestoringAlwaysDoes) {
    const QString folder = test::TemplateFolder();
    const QString system = test::SystemTemplateFolder();
    const QString other = QString::fromUtf8("系统-飞鸿物流");
    PutTemplate(system, kSystemName, "shipped ini", "shipped jpg");
    PutTemplate(system, other, "other ini", QByteArray());
    // Lies in the system folder but lacks the prefix, so neither copying nor restoring may take
    // it.
    PutTemplate(system, QStringLiteral("UserLike"), "user ini", "user jpg");
    // The seller changed the settings of one; its picture is missing.
    PutTemplate(folder, kSystemName, "changed ini", QByteArray());

    // Settings and picture are decided one by one: the changed ini stays while the missing jpg
    // beside it is filled in. A template shipped without a picture gets none.
    CopySystemTemplates(folder, system);
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(kSystemName)), QByteArray("changed ini"));
    EXPECT_EQ(test::ReadBytes(TemplatePicturePath(kSystemName)), QByteArray("shipped jpg"));
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(other)), QByteArray("other ini"));
    EXPECT_FALSE(QFileInfo::exists(TemplatePicturePath(other)));
    EXPECT_FALSE(QFileInfo::exists(TemplateSettingsPath(QStringLiteral("UserLike"))));

    // Both files now differ from the shipped ones, so restoring has to replace both to pass.
    test::WriteBytes(TemplatePicturePath(kSystemName), "changed jpg");
    EXPECT_TRUE(RestoreSystemTemplate(kSystemName, folder, system));
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(kSystemName)), QByteArray("shipped ini"));
    EXPECT_EQ(test::ReadBytes(TemplatePicturePath(kSystemName)), QByteArray("shipped jpg"));

    PutTemplate(folder, QStringLiteral("UserLike"), "mine", "mine jpg");
    // A shipped pair of this name exists, so the refusal comes from the missing prefix alone, and
    // the user's own settings stay.
    EXPECT_FALSE(RestoreSystemTemplate(QStringLiteral("UserLike"), folder, system));
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(QStringLiteral("UserLike"))), QByteArray("mine"));
}

TEST(TemplateFiles, DeletingRemovesTheSettingsAndThePictureWhenThereIsOne) {
    const QString folder = test::TemplateFolder();
    PutTemplate(folder, QStringLiteral("WithPicture"), "ini", "jpg");
    PutTemplate(folder, QStringLiteral("WithoutPicture"), "ini", QByteArray());
    PutTemplate(folder, QStringLiteral("Neighbour"), "ini", "jpg");
    EXPECT_TRUE(DeleteTemplateFiles(QStringLiteral("WithPicture")));
    // A picture that was not there is no failure.
    EXPECT_TRUE(DeleteTemplateFiles(QStringLiteral("WithoutPicture")));
    EXPECT_FALSE(DeleteTemplateFiles(QStringLiteral("../Neighbour")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Neighbour.ini", "Neighbour.jpg"}));
}

TEST(TemplateFiles, RenamingWritesTheNewPairBeforeRemovingTheOldOne) {
    const QString folder = test::TemplateFolder();
    const QString chosen = test::NewTempFolder() + QStringLiteral("new scan.jpg");
    test::WriteBytes(chosen, "chosen jpg");
    struct SCase {
        const char* what;
        const char* from;
        const char* to;
        bool choosePicture;
        const char* expectedPicture;
    };
    // In the last row the old and new settings are one file, so removing the old pair after
    // writing would lose the template. Names that differ only in letter case meet the same danger
    // where the file system ignores case.
    const SCase cases[] = {
        {"another name", "Alpha", "Beta", false, "old jpg"},
        {"another name and picture", "Gamma", "Delta", true, "chosen jpg"},
        {"letter case only", "sigma", "SIGMA", false, "old jpg"},
        {"letter case and picture", "omega", "Omega", true, "chosen jpg"},
        {"same name, new picture", "Same", "Same", true, "chosen jpg"},
    };
    for (const SCase& c : cases) {
        const QString from = QLatin1String(c.from);
        const QString to = QLatin1String(c.to);
        PutTemplate(folder, from, "old ini", "old jpg");
        // Passing the template's own picture path means keeping its picture; the old file is then
        // the source of the copy and has to last until the copy is made.
        ASSERT_TRUE(RenameTemplateFiles(from, to, c.choosePicture ? chosen : TemplatePicturePath(from))) << c.what;
        EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(to)), QByteArray("old ini")) << c.what;
        EXPECT_EQ(test::ReadBytes(TemplatePicturePath(to)), QByteArray(c.expectedPicture)) << c.what;
        // Under an unchanged name these files are the result itself. With "sigma" and "SIGMA" the
        // check presumes a file system that tells letter case apart.
        if (from != to) {
            EXPECT_FALSE(QFileInfo::exists(TemplateSettingsPath(from))) << c.what;
            EXPECT_FALSE(QFileInfo::exists(TemplatePicturePath(from))) << c.what;
        }
        EXPECT_TRUE(ListTemplateNames(folder).contains(to)) << c.what;
    }
    // No old name is left over. "SIGMA" comes before "Same" because the order goes by character
    // code.
    EXPECT_EQ(ListTemplateNames(folder), (QStringList{"Beta", "Delta", "Omega", "SIGMA", "Same"}));
}

TEST(TemplateFiles, AFailedRenameKeepsTheOldPair) {
    const QString folder = test::TemplateFolder();
    PutTemplate(folder, QStringLiteral("Keep"), "old ini", "old jpg");
    // The chosen picture cannot be read.
    EXPECT_FALSE(RenameTemplateFiles(QStringLiteral("Keep"), QStringLiteral("Lost"),
                                     test::NewTempFolder() + QStringLiteral("missing.jpg")));
    // The new name cannot be a file name.
    EXPECT_FALSE(RenameTemplateFiles(QStringLiteral("Keep"), QStringLiteral("a/b"), TemplatePicturePath("Keep")));
    // The settings cannot be written: a folder stands where the new file would go.
    QDir().mkpath(folder + QStringLiteral("Blocked.ini"));
    EXPECT_FALSE(RenameTemplateFiles(QStringLiteral("Keep"), QStringLiteral("Blocked"), TemplatePicturePath("Keep")));
    // The picture itself could be copied, so this shows that a rename failing on the settings
    // leaves no half of the new pair behind.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Blocked.jpg")));
    EXPECT_EQ(test::ReadBytes(TemplateSettingsPath(QStringLiteral("Keep"))), QByteArray("old ini"));
    EXPECT_EQ(test::ReadBytes(TemplatePicturePath(QStringLiteral("Keep"))), QByteArray("old jpg"));
    EXPECT_FALSE(QFileInfo::exists(TemplateSettingsPath(QStringLiteral("Lost"))));
}
