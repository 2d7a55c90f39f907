/*
 * Raises through a temporary CXException; Throw must not return, as the declaration here is
 * [[noreturn]].
 */
#include "common/CatalogueError.h"

void RaiseCatalogueError(const QString& sourceFile, int32_t line, const QString& code, const QString& extraDesc,
                         const SCatalogueText& text, XArgs values) {
    CXException(sourceFile, line).Throw(code, extraDesc, text.Current, text.BuiltIn, values);
}
