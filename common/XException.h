#pragma once
// The one exception type of the program: thrown by value, caught by reference.

#include "common/TextFormat.h"

#include <QString>

#include <cstdint>

class CXException {
public:
    // A raising place starts with its own source file and line.
    CXException(const QString& sourceFile, int32_t line) : SourceFile(sourceFile), Line(line) {}

    // Fills the exception, writes its ERROR entry (with the call stack) to the diagnostic log and throws
    // a copy. The description is `format` filled with the values; when a catalogue text does not fit
    // the values, its built-in text is used instead. An absent code or extra description is empty text.
    // The code and both descriptions reach the log and the member's report: a secret among the values
    // goes in masked (see common/SecretMask.h).
    [[noreturn]] void Throw(const QString& code, const QString& extraDesc, const QString& format,
                            const QString& builtInFormat, XArgs values);
    [[noreturn]] void Throw(const QString& code, const QString& extraDesc, const QString& description);

    QString Code;
    QString Desc;
    QString ExtraDesc;
    QString SourceFile;
    int32_t Line = 0;

private:
    [[noreturn]] void Raise(const QString& code, const QString& extraDesc, const QString& description);
};
