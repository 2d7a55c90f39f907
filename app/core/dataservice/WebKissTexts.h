#pragma once
// The catalogue texts the data service hands back as they stand (a text filled with values goes through
// FormatMessageText, common/MainLanguage.h). Any thread.

#include <QString>

// The message of a publish without a main picture.
QString ItemMustImageText();
