/*
 * Pins the folder layout built by CAppPathes, the making of those folders on disk and the
 * splitting of the running program's path. The layout tests only compare texts and touch no disk,
 * while the folder tests work below a new temporary root each. Failures are caught through Raised,
 * so that code, description and raising place can be compared field by field.
 */
#include "common/AppPathes.h"

#include "common/XException.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Runs the call and returns the exception it raised; fails the test when it raised none.
template <class Call>
CXException Raised(Call call) {
    try {
        call();
    } catch (const CXException& e) {
        return e;
    }
    // The empty exception returned after this lets the calling test go on; its field comparisons
    // then fail as well.
    ADD_FAILURE() << "no CXException";
    return CXException(QString(), 0);
}

bool IsDir(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

TEST(CAppPathes, FolderTextsFollowTheRootUnchanged) {
    // The space and the non-Latin letters show that the root is neither escaped nor converted on
    // its way into the other paths.
    const QString root = QString::fromUtf8("/opt/my shop/卖家 工具/");
    const CAppPathes pathes(root);
    EXPECT_EQ(pathes.RootFolder, root);
    const std::pair<QString, const char*> expected[] = {
        {pathes.ConfigurationsFolder, "Configurations/"},
        {pathes.SystemFolder, "System/"},
        {pathes.UsersFolder, "Users/"},
        {pathes.LanguagesFolder, "Languages/"},
        {pathes.LogFolder, "Log/"},
        {pathes.TemporaryFolder, "Temporary/"},
        {pathes.DumpFolder, "Dump/"},
        {pathes.ImagesFolder, "Images/"},
        {pathes.CommonDbFile, "System/Common.db"},
        {pathes.CheckCodeFile, "Temporary/CheckCode.jpg"},
        {pathes.NoVideoPictureFile, "Images/novideopic.png"},
        {pathes.TemplateConfigFolder, "TemplateConfig/"},
        {pathes.SystemTemplatesFolder, "SystemTemplates/"},
    };
    // Each text has to be the root plus its tail exactly, including the closing separator of the
    // folders.
    for (const auto& [text, tail] : expected)
        EXPECT_EQ(text, root + QString::fromLatin1(tail));
    // A root given without a closing separator gains one, since the other paths are made by plain
    // joining.
    EXPECT_EQ(CAppPathes(QStringLiteral("/no/separator")).RootFolder, QStringLiteral("/no/separator/"));
}

TEST(CAppPathes, MemberFoldersKeepTheNickAsItIs) {
    const CAppPathes pathes(QStringLiteral("/r/"));
    EXPECT_EQ(pathes.GetUserFolder(QString::fromUtf8("卖家 A")), QString::fromUtf8("/r/Users/卖家 A/"));
    EXPECT_EQ(pathes.GetUserImagesFolder(QStringLiteral("n")), QStringLiteral("/r/Users/n/Images/"));
    EXPECT_EQ(pathes.GetUserImagesBackupFolder(QStringLiteral("n")), QStringLiteral("/r/Users/n/Images/backup/"));
    EXPECT_EQ(pathes.GetUserAdsFolder(QStringLiteral("n")), QStringLiteral("/r/Users/n/ADS/"));
    // On this file system nicks that differ in letter case are different folders.
    EXPECT_NE(pathes.GetUserFolder(QStringLiteral("Seller")), pathes.GetUserFolder(QStringLiteral("seller")));
    EXPECT_EQ(pathes.GetTemplateConfigPath(QStringLiteral("t.ini")), QStringLiteral("/r/TemplateConfig/t.ini"));
}

TEST(CAppPathes, NicksThatCouldLeaveTheUsersFolderAreRefused) {
    // The refused nicks are the empty one, the two dot names, those holding either kind of slash
    // and those holding a control character, 0x7F included. Joined to the users folder, "../x"
    // would name a folder beside it.
    const CAppPathes pathes(test::NewTempFolder());
    for (const QString& nick :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"), QStringLiteral("a/b"),
          QStringLiteral("a\\b"), QStringLiteral("tab\there"), QStringLiteral("nl\n"), QString(QChar(0x7F))}) {
        const CXException e = Raised([&] { pathes.MakeSureUserFolders(nick); });
        EXPECT_EQ(e.Code, QStringLiteral("DISKERR_MAKESURE_DIR")) << nick.toStdString();
        // The reported path is the users folder followed by the nick just as it was given, and the
        // error number is EINVAL although no system call need have failed.
        EXPECT_EQ(e.Desc, QStringLiteral("Can't create directory '%1'. system errcode : %2.")
                              .arg(pathes.UsersFolder + nick)
                              .arg(EINVAL));
    }
    // Refusal must come before anything is made: no nick from the loop may have left an entry
    // behind. A users folder that does not exist also lists as empty.
    EXPECT_TRUE(QDir(pathes.UsersFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Dots inside a name are harmless.
    EXPECT_NO_THROW(pathes.MakeSureUserFolders(QStringLiteral("a..b")));
}

TEST(CAppPathes, MakeSureAppFoldersMakesEveryFolderAndIsRepeatable) {
    // None of the levels deep, er and root exists yet, so the call has to make the root's parents
    // too.
    const CAppPathes pathes(test::NewTempFolder() + QStringLiteral("deep/er/root"));
    pathes.MakeSureAppFolders();
    for (const QString* folder :
         {&pathes.ConfigurationsFolder, &pathes.SystemFolder, &pathes.UsersFolder, &pathes.LanguagesFolder,
          &pathes.LogFolder, &pathes.TemporaryFolder, &pathes.DumpFolder, &pathes.ImagesFolder,
          &pathes.TemplateConfigFolder, &pathes.SystemTemplatesFolder})
        EXPECT_TRUE(IsDir(*folder)) << folder->toStdString();
    // The second call meets folders that are already there and must take that as success.
    EXPECT_NO_THROW(pathes.MakeSureAppFolders());
    // This check tells something only where the file system keeps names apart by letter case.
    EXPECT_FALSE(IsDir(pathes.RootFolder + QStringLiteral("LOG")));  // one log folder only

    pathes.MakeSureUserFolders(QString::fromUtf8("卖家"));
    // The backup folder lies inside the member's Images folder, so finding it proves that one as
    // well.
    EXPECT_TRUE(IsDir(pathes.GetUserImagesBackupFolder(QString::fromUtf8("卖家"))));
    EXPECT_TRUE(IsDir(pathes.GetUserAdsFolder(QString::fromUtf8("卖家"))));
}

TEST(CAppPathes, MakeSureDirectoryMakesEveryMissingLevel) {
    const QString base = test::NewTempFolder();
    // There is no closing separator here, and the last part still has to become a folder.
    CAppPathes::MakeSureDirectory(base + QStringLiteral("a/b/c/d"));
    EXPECT_TRUE(IsDir(base + QStringLiteral("a/b/c/d")));
    // Either separator, and doubled separators, name the same levels.
    CAppPathes::MakeSureDir(base + QStringLiteral("x\\y//z\\"));
    EXPECT_TRUE(IsDir(base + QStringLiteral("x/y/z")));
}

TEST(CAppPathes, LevelThatIsAFileFailsWithTheWholePath) {
    const QString base = test::NewTempFolder();
    test::WriteBytes(base + QStringLiteral("file"), "x");
    // The level "file" exists but is a regular file, so nothing can be made below it. The error is
    // EEXIST, and the description names the whole path asked for, not the level that stopped it.
    const QString path = base + QStringLiteral("file/below/deeper");
    const CXException e = Raised([&] { CAppPathes::MakeSureDirectory(path); });
    EXPECT_EQ(e.Code, QStringLiteral("DISKERR_MAKESURE_DIR"));
    EXPECT_EQ(e.Desc, QStringLiteral("Can't create directory '%1'. system errcode : %2.").arg(path).arg(EEXIST));
    EXPECT_FALSE(e.ExtraDesc.isEmpty());
    EXPECT_EQ(e.SourceFile, QStringLiteral("..\\common\\AppPathes"));
    // The raising place is part of the expected result, so a different source text or number fails
    // the test.
    EXPECT_EQ(e.Line, 72);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("file/below")));
}

TEST(GetModuleFolder, IsTheFolderOfTheRunningProgram) {
    const QString folder = GetModuleFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith(u'/'));
    // The function and the shared CModulePath object have to agree on the folder.
    EXPECT_EQ(folder, CModulePath::instance().Folder);
    EXPECT_TRUE(QFileInfo::exists(CModulePath::instance().FullPath));
    // A path without a separator has an empty folder part.
    EXPECT_EQ(CModulePath(QStringLiteral("program")).Folder, QString());
    // The name is split at its last dot, and that dot stays with the extension: "Quill.mate" and
    // ".bin".
    const CModulePath split(QStringLiteral("/a/b/Quill.mate.bin"));
    EXPECT_EQ(split.Folder, QStringLiteral("/a/b/"));
    EXPECT_EQ(split.FileName, QStringLiteral("Quill.mate"));
    EXPECT_EQ(split.Extension, QStringLiteral(".bin"));
}
