#pragma once
// The goods record the editor's basic data page stores: the page's values laid over the goods' stored
// row. Whatever the page does not set (the marketplace's ids, the upload mark, the group, the fields of
// the tabs not shown, the fields of a differing or unselected control) keeps its stored value. Any
// thread; no store is touched.

#include "common/SellerCode.h"
#include "goodseditor/BasicPageValues.h"

#include <QString>

// Lays the page's values over `record`, which holds the stored row of the goods.
void ApplyBasicPageValues(const SBasicPageValues& values, SGoodsRecord& record);

// The place of the goods as the page shows it: "province/city" at the catalogue's splitter, empty when
// either part is.
QString LocationText(const QString& prov, const QString& city);

// The leading decimal number of a typed text (blanks before it skipped, an optional sign, digits with
// one '.'); 0 when there is none.
double LeadingDouble(const QString& text);

// A text with the control characters 0x01 to 0x0F other than CR and LF turned into blanks.
QString ReplaceControlChars(const QString& text);
