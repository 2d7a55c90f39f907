#pragma once
// The checks of Save in the goods editor: each problem of the goods as it will be stored becomes one
// numbered line of the report the seller answers before anything is written ("(n): ..." and CR LF, the
// catalogue's texts through the checked formatter). They never stop early. UI thread of the logged-in
// member (the ISBN check reads property aliases from the goods store).

#include "goodseditor/BasicPageValues.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// The basic data page's checks of `record` (already built from the page over the stored row), in their
// order; `mainPictures` are the goods' main pictures as they will be stored. Appends the lines to
// `errors` and returns how many it appended; the title's line, when there is one, is always line 1.
int32_t ValidateBasicRecord(const SGoodsRecord& record, const SBasicPageValues& values,
                            const std::map<int32_t, SPicUnit>& mainPictures, QString& errors);

// What the marketplace refuses whatever else the goods holds, as numbered lines from 1 in the same form:
// Save shows them and writes nothing, since the goods could never be published as it is. The quantity
// (with SKU rows their total) beyond the most the marketplace takes in one item. Returns how many lines it
// appended.
int32_t ValidateMarketLimits(const SGoodsRecord& record, const SBasicPageValues& values, QString& errors);

// At most one line, numbered `n` + 1, when the goods price lies outside the SKU prices (none: no check):
// the one price of them all when they are equal, else the range. Prices count in whole cents. Returns
// the new line count.
int32_t AppendSkuPriceRangeLine(double price, const std::vector<double>& skuPrices, int32_t n, QString& errors);

// The description as stored: "<P>&nbsp;</P>" (an editor's empty page) becomes empty, control characters
// become blanks (ReplaceControlChars). Every other character is kept as it is.
QString NormalizeDescription(const QString& description);

// Characters of the text outside "<...>" tags.
QString TextOutsideTags(const QString& html);

// At most one description line, numbered `n` + 1: too many characters outside tags, else too long as
// HTML, else fewer than 10 bytes outside tags (measured in the code page the marketplace counts in).
// Returns the new line count.
int32_t AppendDescriptionLine(const QString& description, int32_t n, QString& errors);
