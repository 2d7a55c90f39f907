#pragma once
// The catalogue texts the data service hands back as messages, filled through the checked formatter.

#include "common/MainLanguage.h"
#include "common/TextFormat.h"

#include <QString>

// A text of the catalogue's "Messages" section filled with the values; the built-in text when the
// installed one does not fit them.
QString WebKissMessage(QString SMessageTexts::*key, XArgs values);

// The message of a publish without a main picture.
QString ItemMustImageText();
