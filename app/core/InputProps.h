#pragma once
// The typed (input) values of category properties as goods records hold them, and the ISBN among them:
// `InputPropIds` is a ","-separated list of property ids, `InputPropStr` their values at the same
// positions (one property's several values joined by ";"). The goods editor and the batch editor check
// a book's ISBN with these; UI thread of the logged-in member.

#include <QString>

// The value of the first input property whose alias in the goods store is exactly the catalogue's ISBN
// name (a missing value item gives an empty value); false when no id has that alias or the ids text is
// empty. Store failures raise CXException.
bool FindInputPropValueByAlias(const QString& inputPropIds, const QString& inputPropStr, QString& value);

// Whether the text, exactly as given, is an ISBN-13 or ISBN-10 with a right check character.
bool IsValidIsbn(const QString& text);
