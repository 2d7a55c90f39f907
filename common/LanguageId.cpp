/*
 * Turns a locale into a LANGID in three steps: an exact language and territory pair from the
 * table, then the script for other Chinese locales, then US English.
 */
#include "common/LanguageId.h"

#include <QLocale>

int32_t LangIdFromLocale(const QLocale& locale) {
    struct Entry {
        QLocale::Language language;
        QLocale::Territory territory;
        int32_t langId;
    };
    static constexpr Entry kTable[] = {
        {QLocale::Chinese, QLocale::China, 0x0804},         {QLocale::Chinese, QLocale::Taiwan, 0x0404},
        {QLocale::Chinese, QLocale::HongKong, 0x0C04},      {QLocale::Chinese, QLocale::Singapore, 0x1004},
        {QLocale::Chinese, QLocale::Macao, 0x1404},         {QLocale::English, QLocale::UnitedStates, 0x0409},
        {QLocale::English, QLocale::UnitedKingdom, 0x0809}, {QLocale::Japanese, QLocale::Japan, 0x0411},
        {QLocale::Korean, QLocale::SouthKorea, 0x0412},
    };
    // Both parts must match, so English in Canada finds no entry and ends at 0x0409 below.
    for (const Entry& entry : kTable) {
        if (entry.language == locale.language() && entry.territory == locale.territory())
            return entry.langId;
    }
    // A Chinese locale of another territory still reads its own script.
    if (locale.language() == QLocale::Chinese)
        return locale.script() == QLocale::TraditionalHanScript ? 0x0404 : 0x0804;
    return 0x0409;
}

// The system locale is read at each call; nothing is cached here.
int32_t SystemDefaultLangId() { return LangIdFromLocale(QLocale::system()); }
