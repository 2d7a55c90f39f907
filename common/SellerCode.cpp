/*
 * Swaps five ASCII characters one for one, so the length stays the same and a second pass changes
 * nothing.
 */
#include "common/SellerCode.h"

QString ToFullWidthSeparators(const QString& text) {
    QString out = text;
    out.replace(u':', QChar(0xFF1A));
    out.replace(u';', QChar(0xFF1B));
    out.replace(u'\'', QChar(0x2019));
    out.replace(u'"', QChar(0x201D));
    out.replace(u',', QChar(0xFF0C));
    return out;
}
