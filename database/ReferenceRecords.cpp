#include "database/ReferenceRecords.h"

#include "common/UrlEncode.h"

QString CategoryFeaturesText(const TextMap& features) {
    // The store's reader decodes each entry in the ANSI code page, so the entries are encoded in it too:
    // then a value outside ASCII comes back as it went in. (For the ASCII keys and values the marketplace
    // sends, every encoding gives the same text.) TextMap orders its keys by UTF-16 code unit already.
    QString text;
    for (const auto& [key, value] : features) {
        if (!text.isEmpty())
            text += u';';
        text += CURLEncode::Encode(key);
        text += u':';
        text += CURLEncode::Encode(value);
    }
    return text;
}
