#pragma once
// Splitting a text at a separator the way the marketplace's property-name texts are split: after each
// separator found, exactly one character is dropped (whatever the separator's length), a separator at the
// end gives one more, empty element, and an empty text gives one empty element.

#include <QString>
#include <QStringList>

// The pieces of `text` between the separators, in order. An empty separator would never make progress;
// it gives the whole text as the one element.
QStringList SplitString(const QString& text, const QString& separator);
