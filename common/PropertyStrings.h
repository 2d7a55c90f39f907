#pragma once
// Goods category properties in their three forms: the marketplace's pair text ("pid:vid" items joined
// by ';'), the multi-value text ("pid:vid,vid,..." items joined by ';') and the property blob of the
// goods store (8-byte records: property id then value id, each a 32-bit little-endian integer).
//
// The blob is handled as a QByteArray here; the database layer hands its blob's bytes in and takes the
// written bytes back into its own blob type.
//
// Malformed items are dropped or read as 0, never reported.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// Property id to value id: ascending property ids, equal ids in insertion order, duplicates kept.
using PropertyPairMap = std::multimap<int32_t, int32_t>;
// Property id to its value ids in text order, one entry per property id.
using PropertyValueListMap = std::map<int32_t, std::vector<int32_t>>;

// True with both numbers when the item holds a ':' that is neither its first nor its last character and
// both numbers (read like the runtime's string-to-integer conversion) are nonzero.
bool ParsePropertyPair(const QString& item, int32_t& propertyId, int32_t& valueId);

// Adds every valid pair of the text to the map (which is not cleared).
void ParsePropertyString(const QString& text, PropertyPairMap& pairs);

// The pairs sorted by property id and then value id, as "%d:%d" joined by ';'.
QString JoinPropertyString(const PropertyPairMap& pairs);

// Clears the map and fills it from the blob's complete records; a record holding 0x7FFFFFFF as either
// id is skipped, trailing bytes that do not fill a record are ignored.
void ReadPropertyBlob(const QByteArray& blob, PropertyPairMap& pairs);

// Replaces the blob's content with the pairs' records in map order.
void WritePropertyBlob(const PropertyPairMap& pairs, QByteArray& blob);

// An item's properties text and its blob: the valid pairs in the text's order, every one (the marketplace's
// order is kept, so that a goods sent back unchanged sends its pairs as they came); a blob's skipped and
// incomplete records are left out of the text.
void PropertyStringToBlob(const QString& text, QByteArray& blob);
void PropertyBlobToString(const QByteArray& blob, QString& text);

// Adds one entry per property id not yet in the map; later items of the same property id are dropped.
// Nothing is validated: an item without ':' has property id 0, and empty or non-numeric value pieces
// give 0.
void ParseMultiValuePropertyString(const QString& text, PropertyValueListMap& values);

// Appends to `output` the value of each "name:value" item (the whole item when it has no ':'), each
// followed by ';' when it was so followed in the text.
void SplitBySemicolon(const QString& text, QString& output);

// The same extraction under the name trade printing calls it by.
inline void ExtractPropertyValues(const QString& text, QString& output) { SplitBySemicolon(text, output); }
