#pragma once
// The "Strings" section of the UI text catalogue: 683 texts shown outside dialog and menu captions
// (messages, progress lines, titles, list columns, status words, number and date formats, and a few
// texts that carry data such as the goods CSV title line and the location list).
//
// Texts with printf fields are filled only through FormatStringText (common/MainLanguage.h), which
// falls back to the built-in text when a catalogue file's text does not fit the values.

#include "common/SettingsTable.h"

#include <QString>

struct SStringTexts {
    // Every key's built-in text.
    SStringTexts();

#define SETTINGS_TABLE "common/StringTextsTable.inc"
#include "common/SettingsRecord.inc"
#undef SETTINGS_TABLE
};
