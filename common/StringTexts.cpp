#include "common/StringTexts.h"

SStringTexts::SStringTexts() {
#define STRING_RUN(run, keyCount)
#define STRING_TEXT(run, key, text) key = QStringLiteral(text);
#include "common/StringTextsTable.inc"
#undef STRING_RUN
#undef STRING_TEXT
}
