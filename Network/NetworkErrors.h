#pragma once
// Raising the catalogue errors of the network code: the current catalogue's text for the key, with the
// built-in text as the fall-back when a replaced text does not fit the values.

#include "common/ErrorMsgs.h"
#include "common/XException.h"

#include <QString>

#include <cerrno>
#include <system_error>

template <class Section>
[[noreturn]] void RaiseCatalogueError(const QString& sourceFile, int line, const QString& code,
                                      const QString& extraDesc, Section CErrorMsgs::*section, QString Section::*key,
                                      XArgs values) {
    const ref_ptr<CErrorMsgs> messages = GetErrorMsgs();
    const QString format = messages ? ((*messages).*section).*key : QString();
    CXException(sourceFile, line).Throw(code, extraDesc, format, (CErrorMsgs::BuiltIn().*section).*key, values);
}

// Raises `code` with the text of key `key` of catalogue section `section`, e.g.
// RAISE_NETWORK_ERROR("HttpOp", "INETERR_PARSE_URL", QString(), Internet, ParseUrl, url).
#define RAISE_NETWORK_ERROR(source, code, extra, section, key, ...)                                             \
    RaiseCatalogueError(QString::fromUtf8(source), __LINE__, QStringLiteral(code), extra, &CErrorMsgs::section, \
                        &error_msgs_detail::S##section::key, {__VA_ARGS__})

// The system's message for an error number.
inline QString SystemErrorText(int error) {
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}
