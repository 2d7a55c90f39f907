#include "common/SystemErrorText.h"

#include <string>
#include <system_error>

QString SystemErrorText(int error) {
    // The C library's text, in the encoding of the locale's messages.
    const std::string text = std::generic_category().message(error);
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}
