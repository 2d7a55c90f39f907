#pragma once
// The typed (input) values of category properties as goods records hold them, and the ISBN among them:
// `InputPropIds` is a ","-separated list of property ids, `InputPropStr` their values at the same
// positions (one property's several values joined by ";"). The goods editor and the batch editor check
// a book's ISBN with these; UI thread of the logged-in member.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

// The value of the first input property whose alias in the goods store is exactly the catalogue's ISBN
// name (a missing value item gives an empty value); false when no id has that alias or the ids text is
// empty. Store failures raise CXException.
bool FindInputPropValueByAlias(const QString& inputPropIds, const QString& inputPropStr, QString& value);

// Whether the text, exactly as given, is an ISBN-13 or ISBN-10 with a right check character.
bool IsValidIsbn(const QString& text);

// Property id -> its typed values: the typed value first, then, for a property with a child template,
// alternating template names and values.
using InputValueMap = std::map<int32_t, QStringList>;

// A typed value as it may be stored: "," and ";" would move the split of the stored texts, so they are
// written as their full-width forms "，" and "；". Every other character is kept.
QString InputPropValueText(const QString& value);

// Splits the text at every ";" (empty pieces kept, so an empty text gives one empty value) and puts the
// list under the id unless the id is already there.
void SplitInputPropValues(int32_t propertyId, const QString& text, InputValueMap& values);

// Clears the map; when both texts are non-empty, reads them in step at "," (an id piece read as a
// leading integer, non-numeric text giving 0) until either runs out, so ids without a values piece get
// nothing. Pieces whose id is not a positive number name no property and are left out.
void ParseInputProps(const QString& ids, const QString& text, InputValueMap& values);

// The inverse in ascending id order: the ids joined by ",", each id's values through InputPropValueText
// joined by ";", the groups joined by ",". An empty map gives two empty texts.
void FormatInputProps(const InputValueMap& values, QString& ids, QString& text);
