#pragma once
// The one way to raise a CXException whose description is a text of the error catalogue
// (common/ErrorMsgs.h): the current catalogue's text of one key, filled with the values through the
// checked formatter (common/TextFormat.h), or the built-in text when a replaced text does not fit them.
// A raising place passes its code, the extra description and its source position; a library that
// raises many such errors may wrap this with its own source name and section.

#include "common/ErrorMsgs.h"
#include "common/TextFormat.h"
#include "common/XException.h"

#include <QString>

#include <cstdint>

// The current and the built-in text of one key of the error catalogue.
struct SCatalogueText {
    QString Current;
    QString BuiltIn;
};

template <class Section>
SCatalogueText ErrorCatalogueText(Section CErrorMsgs::*section, QString Section::*key) {
    const QString& builtIn = (CErrorMsgs::BuiltIn().*section).*key;
    const ref_ptr<CErrorMsgs> messages = GetErrorMsgs();
    return {messages ? ((*messages).*section).*key : builtIn, builtIn};
}

// Raises `code` at `sourceFile`, `line`: the description is `text` filled with `values`, the extra
// description `extraDesc` (empty for none).
[[noreturn]] void RaiseCatalogueError(const QString& sourceFile, int32_t line, const QString& code,
                                      const QString& extraDesc, const SCatalogueText& text, XArgs values);

// The same with the text of `key` in catalogue section `section`, e.g.
//     RaiseCatalogueError(QStringLiteral("FileUtils"), __LINE__, QStringLiteral("DISKERR_READ_FILE"), reason,
//                         &CErrorMsgs::Disk, &CErrorMsgs::SDisk::ReadFile, {path, error});
template <class Section>
[[noreturn]] void RaiseCatalogueError(const QString& sourceFile, int32_t line, const QString& code,
                                      const QString& extraDesc, Section CErrorMsgs::*section, QString Section::*key,
                                      XArgs values) {
    RaiseCatalogueError(sourceFile, line, code, extraDesc, ErrorCatalogueText(section, key), values);
}
