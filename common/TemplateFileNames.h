#pragma once
// The name parts of print templates, shared by the application folders and the template code.

#include <QString>

struct CTemplateFileNames {
    QString SystemFolderName = QStringLiteral("SystemTemplates/");
    QString SystemTemplatePrefix = QString::fromUtf8("系统-");
    QString SettingsExtension = QStringLiteral(".ini");
    QString PictureExtension = QStringLiteral(".jpg");
};

inline const CTemplateFileNames& GetTemplateFileNames() {
    static const CTemplateFileNames names;
    return names;
}
