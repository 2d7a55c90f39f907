#pragma once
// Whether a description shows the buyer anything: the preview has nothing to show for a description of
// blanks, empty paragraphs or line breaks, however many tags it is made of, and refuses it as it refuses
// an empty one. Judged from the text, without a browser, so that the answer holds where the browser
// cannot be made. Any thread (a pure function).

#include <QString>

// True when a page made of the description shows something: a character that is not a blank (entities
// decoded, so "&nbsp;" and "&ZeroWidthSpace;" are blanks and "&amp;" is not), or an element that shows
// without text (a picture with a source, a rule, an embedded object or frame, a form control, a background
// picture, a block of colour, a border). The contents of comments, scripts, style sheets and the title are
// not shown; a tag's attributes are not text.
bool DescriptionShowsAnything(const QString& html);
