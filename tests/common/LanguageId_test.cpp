/*
 * Checks how a Qt locale is turned into a Windows language identifier, including the fallbacks for
 * territories and languages without an entry of their own.
 */
#include "common/LanguageId.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(LanguageId, LocalesMapToWindowsLanguageIdentifiers) {
    const struct {
        const char* locale;
        int32_t langId;
    } cases[] = {
        {"zh_CN", 0x0804},      {"zh_TW", 0x0404},      {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
        {"zh_MO", 0x1404},      {"en_US", 0x0409},      {"en_GB", 0x0809}, {"ja_JP", 0x0411},
        {"ko_KR", 0x0412},      {"zh_Hant_CA", 0x0404},  // Chinese of another territory keeps its script
        {"zh_Hans_CA", 0x0804}, {"fr_FR", 0x0409},       // unknown languages read as US English
        {"C", 0x0409},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LangIdFromLocale(QLocale(QString::fromLatin1(c.locale))), c.langId) << c.locale;
}

TEST(LanguageId, TheSystemDefaultFollowsTheSystemLocale) {
    // Compares the two functions with each other, so the test passes whatever locale the machine
    // uses.
    EXPECT_EQ(SystemDefaultLangId(), LangIdFromLocale(QLocale::system()));
}
