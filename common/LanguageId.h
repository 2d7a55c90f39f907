#pragma once
// Windows language identifiers (LANGID): the numbers that language packs ("LangId"), the general setting
// LanguageID and the marketplace's "lang" parameter (3076 is Hong Kong Chinese) are written in.

#include <cstdint>

class QLocale;

// The language identifier of a locale, from a small table of the languages the program is used in;
// a language the table does not know gives 0x0409 (English, United States).
int32_t LangIdFromLocale(const QLocale& locale);

// The language identifier of the system's locale: what LanguageID 0 stands for.
int32_t SystemDefaultLangId();
