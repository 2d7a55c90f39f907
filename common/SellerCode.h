#pragma once
// The seller code as stored, the one rule of the goods editor, the batch editor, the plain-text edit fields
// and the goods store's seller-code search: ':' ';' ''' '"' ',' become their full-width forms, which the
// marketplace's and our own lists do not read as separators. Any thread.

#include <QString>

QString ToFullWidthSeparators(const QString& text);
