#pragma once
// The features of a marketplace category: the switches that turn parts of goods editing on or off (the
// points value, the video page, the recharge types, the SKU price column). The goods editor, the batch
// editor and the SKU model read them here, on the UI thread of the logged-in member.

#include <QString>

#include <cstdint>
#include <map>

// Adds the features of the category from the logged-in member's goods store: the stored text is a list
// of entries separated by ";", each URL-encoded as a whole; after decoding, the text before the first
// ":" is the key and the rest the value (an entry without ":" gives an empty key). A key already in the
// map keeps its value; an empty or missing text adds nothing. Store failures and a missing member raise
// CXException.
void GetCategoryFeatures(int64_t categoryId, std::map<QString, QString>& features);
