#pragma once
// Template folders for the printing tests: the process's template folder made fresh, and small files
// written into it.

#include "common/AppPathes.h"
#include "common/TextFile.h"
#include "support/TestRoot.h"

#include <QDir>
#include <QString>

namespace test {

inline QString TemplateFolder() {
    const QString folder = CAppPathes::instance().TemplateConfigFolder;
    QDir().mkpath(folder);
    return folder;
}

inline QString SystemTemplateFolder() {
    const QString folder = CAppPathes::instance().SystemTemplatesFolder;
    QDir().mkpath(folder);
    return folder;
}

inline void WriteTemplateText(const QString& folder, const QString& fileName, const QString& text,
                              int32_t encoding = TextEncodingUtf16LE) {
    WriteBytes(folder + fileName, EncodeTextFile(text, encoding));
}

}  // namespace test
