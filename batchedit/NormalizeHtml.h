#pragma once
// A description written as the goods editor's source view shows it: parsed as the body of a page and
// written back as the browser writes a body's inner HTML (lower-case names, quoted attributes, entities
// only where HTML needs them, table rows in their <tbody>). A piece of source the seller copies from the
// source view is then found in a description stored in another spelling of the same markup.
//
// The parser is not a browser: markup a browser mends in its own ways (a bold that spans paragraphs, a
// paragraph closed by a stray end tag) can come back mended otherwise. The batch editor therefore searches
// the stored text as well when the normalised one has no match. Any thread.

#include <QString>

namespace batchedit {

// Replaces the text by its normalised form; false, leaving it as it was, when the parser makes no document
// of it.
bool NormalizeHtml(QString& html);
// The normalised form, or the text itself when it makes no document.
QString NormalizedHtml(const QString& html);

}  // namespace batchedit
