#pragma once
// Raising the catalogue errors of the network code through the one raiser (common/CatalogueError.h),
// with the raising place's source name and line and the section and key named as identifiers.

#include "common/CatalogueError.h"
#include "common/SystemErrorText.h"  // the extra description of the disk errors

#include <QString>

#include <cerrno>

// Raises `code` with the text of key `key` of catalogue section `section`, e.g.
// RAISE_NETWORK_ERROR("HttpOp", "INETERR_PARSE_URL", QString(), Internet, ParseUrl, url).
#define RAISE_NETWORK_ERROR(source, code, extra, section, key, ...)                                             \
    RaiseCatalogueError(QString::fromUtf8(source), __LINE__, QStringLiteral(code), extra, &CErrorMsgs::section, \
                        &error_msgs_detail::S##section::key, {__VA_ARGS__})
