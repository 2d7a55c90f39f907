#pragma once
// Small helpers of the database layer tests: fresh database paths and catching the layer's exceptions.

#include "common/XException.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <optional>

namespace dbtest {

// A path for a new database file in a fresh temporary folder.
inline QString NewDbPath(const QString& name = QStringLiteral("test.db")) { return test::NewTempFolder() + name; }

// The CXException that `action` raises; nothing (and a test failure) when it raises none.
template <class Action>
std::optional<CXException> Raised(Action&& action) {
    try {
        action();
    } catch (const CXException& e) {
        return e;
    }
    ADD_FAILURE() << "no CXException was raised";
    return std::nullopt;
}

// The " sqlite errcode: N." ending of every database failure description.
inline QString ErrCodeText(int resultCode) { return QStringLiteral("sqlite errcode: %1.").arg(resultCode); }

}  // namespace dbtest
