#pragma once
// Texts as they travel: code page 936 bodies of the login service, percent-encoded form bodies of the
// gateway, and the UTF-16 code-unit order in which the gateway's signature walks parameter names.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvsandbox {

// Code page 936 (GBK) to UTF-8 and back through iconv; nullopt when the bytes do not convert.
std::optional<std::string> Cp936ToUtf8(std::string_view bytes);
std::optional<std::string> Utf8ToCp936(std::string_view text);

bool IsValidUtf8(std::string_view bytes);

// %XX sequences become their byte; a '%' without two hex digits stays as it is. With plusIsSpace a '+'
// becomes a blank, as form decoders do.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// RFC 3986 unreserved characters are kept, every other byte is written as %XX (upper-case digits).
std::string PercentEncode(std::string_view bytes);

// Splits "a=1&b=2" at '&' and each piece at its first '='; empty pieces are skipped and a piece
// without '=' is a name with an empty value. Values are returned as they stand (no decoding).
std::vector<std::pair<std::string, std::string>> SplitForm(std::string_view body);

// ASCII letters A-Z to a-z; every other byte kept (member names may hold Chinese characters).
std::string AsciiLower(std::string_view text);

// Orders UTF-8 texts by their UTF-16 code units, the order in which the client sorts parameter names.
struct Utf16Order {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Request parameters by name, in the order the signature walks them.
using ParamMap = std::map<std::string, std::string, Utf16Order>;

}  // namespace zvsandbox
