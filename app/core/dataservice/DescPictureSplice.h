#pragma once
// New picture addresses written into a goods description's own text. The references CDescPictureHtml reads
// (an <img src>, a background attribute, the url(...) of a background in a style) are found where they
// stand in the text as the seller's editor left it, and only the characters of each address that changes
// are written anew: entities, attribute quoting, tag letter case, comments, CDATA, control characters and
// markup a parser would mend all stay as they were. The picture move publishes descriptions so: it exists
// to change the addresses of the pictures it moved and nothing else.
//
// Pure functions of texts; any thread.

#include <QString>

#include <functional>
#include <optional>

struct SDescSplice {
    QString html;
    int replaced = 0;  // references given a new address
    int removed = 0;   // references taken out
};

// The description with each reference (in document order) that `newAddress` answers replaced by its answer;
// where the answer is empty and `remove` holds for the reference, the reference goes as
// CDescPictureHtml::ReplacePictureReferences takes it out (its <img> whole, the background attribute, the
// style's url(...) as "none"). Nullopt when the places found in the text are not the references the parser
// reads, or when the text written does not read as the document that replacing them in the parsed document
// gives: a description too odd to be rewritten in place is not rewritten at all.
std::optional<SDescSplice> SplicePictureReferences(const QString& html,
                                                   const std::function<QString(const QString& reference)>& newAddress,
                                                   const std::function<bool(const QString& reference)>& remove = {});
