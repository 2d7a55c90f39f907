#pragma once
// The folder layout below the data root (the folder of the program file) and the making of it.
// Every folder text ends with a separator ("/").

#include <QString>

class CModulePath {
public:
    static const CModulePath& instance();

    QString FullPath;   // the program file as the system reports it
    QString Folder;     // its folder, with the trailing separator
    QString FileName;   // without the extension
    QString Extension;  // with its dot; empty when there is none

    explicit CModulePath(const QString& fullPath);
};

// The folder of the running program with its trailing separator, read afresh; empty on failure.
QString GetModuleFolder();

class CAppPathes {
public:
    // The process-wide layout, built on the first call from the data root.
    static const CAppPathes& instance();
    // Chooses the data root before the first instance() call; by default it is the program folder.
    // Tests give every process a temporary root this way.
    static void SetDataRoot(const QString& root);

    explicit CAppPathes(const QString& rootFolder);

    QString RootFolder;
    QString ConfigurationsFolder;
    QString SystemFolder;
    QString UsersFolder;
    QString LanguagesFolder;
    QString LogFolder;
    QString TemporaryFolder;
    QString DumpFolder;
    QString ImagesFolder;
    QString CommonDbFile;
    QString CheckCodeFile;
    QString NoVideoPictureFile;
    QString TemplateConfigFolder;
    QString SystemTemplatesFolder;

    // A member's folders. The nick becomes one folder name under Users/, so a nick that could name
    // another place (empty, "." or "..", a path separator, a control character) is refused with
    // DISKERR_MAKESURE_DIR before any path is formed.
    QString GetUserFolder(const QString& nick) const;
    // The member's picture folder, "Images/"; a folder of that name in another letter case (older
    // layouts wrote "images/") is the picture folder when there is no "Images/".
    QString GetUserImagesFolder(const QString& nick) const;
    QString GetUserImagesBackupFolder(const QString& nick) const;
    QString GetUserAdsFolder(const QString& nick) const;
    QString GetTemplateConfigPath(const QString& fileName) const;

    // Making folders. Each raises CXException (DISKERR_MAKESURE_DIR) for a folder it cannot make.
    void MakeSureAppFolders() const;
    void MakeSureUserFolders(const QString& nick) const;
    static void MakeSureDir(const QString& path);
    static void MakeSureDirectory(const QString& path);
};

// Whether a nick can name a member folder (see GetUserFolder).
bool IsUsableFolderName(const QString& nick);
