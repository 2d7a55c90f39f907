#pragma once
// The marketplace pages the property editor opens in the browser: the new-product page of a category and
// the consumer-protection agreement. Both come from the settings (common.ini [SearchProduct]
// CategoryNewProductSite, a format with one 64-bit placeholder for the category id, and [HelpInfor]
// SignConsumerUrl); a setting that is not an http or https address (after formatting through the
// checked formatter) gives an empty text, which the editor does not open. Any thread.

#include <QString>

#include <cstdint>

QString CategoryNewProductAddress(int64_t categoryId);
QString SignConsumerAddress();
