#pragma once
// What a test asks of an action that may raise: the code of the error it raised.

#include "common/XException.h"

#include <QString>

#include <functional>

namespace test {

// The code of the CXException `action` raises; empty when it raises none.
inline QString RaisedCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const CXException& e) {
        return e.Code;
    }
    return QString();
}

}  // namespace test
