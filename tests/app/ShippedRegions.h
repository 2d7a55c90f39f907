#pragma once
// The region table the program ships in its language pack, read from the source tree through the real
// catalogue loader, for tests of the region codes of real addresses. A test program that includes this
// defines QUILLMATE_LANGUAGES_DIR (tests/CMakeLists.txt).

#include "common/MainLanguage.h"
#include "common/SettingsTable.h"

#include <QString>

namespace test {

// The shipped pack's catalogue; empty region sections when the file cannot be read.
inline CMainLanguage ShippedCatalogue() {
    CMainLanguage catalogue;
    LoadSettingsFile(QString::fromUtf8(QUILLMATE_LANGUAGES_DIR "/简体中文/MainLang.ini"), catalogue);
    return catalogue;
}

}  // namespace test
