#pragma once
// The seller code as stored, the one rule of the goods editor and the batch editor: ':' ';' ''' '"' ','
// become their full-width forms, which the marketplace's and our own lists do not read as separators.
// Any thread.

#include <QString>

QString ToFullWidthSeparators(const QString& text);
