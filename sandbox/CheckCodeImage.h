#pragma once
// The check-code picture: the digits of a code drawn into a small Windows bitmap (BMP) image.

#include <string>
#include <string_view>

namespace zvsandbox {

// A 24-bit BMP file showing the code; characters other than digits are drawn as blanks.
std::string RenderCheckCodeBmp(std::string_view code);

}  // namespace zvsandbox
