#pragma once
// Reading texts out of a section of the UI text catalogue: a key's text, whether a control has a text,
// and the "Font" value taken apart. The windows put these texts on (common/widgets/WindowTexts.h); code
// that only reads them needs no widgets.

#include "common/SettingsBinding.h"

#include <QString>

// The text of a key in a catalogue section, or a shared empty text when the key is absent. Never adds
// a key. The reference is valid while the section (the catalogue snapshot) is.
const QString& GetCatalogueText(const TextMap& section, const QString& key);

// The key of a control's text: "IDC_<controlId>".
QString ControlKey(int controlId);

// Whether the section has the key "IDC_<controlId>".
bool HasControlText(const TextMap& section, int controlId);

// Splits a "Font" value. Commas and blanks separate tokens (runs of them count once, leading ones are
// skipped): the face is the first token, the height the integer at the start of the second (0 when it
// has no digits or there is none). A face name with a blank is therefore cut at the blank.
void ParseFontText(const QString& text, QString& face, int& height);
