#pragma once
// The digests the marketplace computes and checks: MD5 texts, the gateway's request signature, the
// session container's answer signature, the login ticket and the second-verification page signature.

#include "sandbox/WireText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zvsandbox {

std::string Md5Raw(std::string_view bytes);  // the 16 digest bytes
std::string Md5HexLower(std::string_view bytes);
std::string HexLower(std::string_view raw);
std::string HexUpper(std::string_view raw);
std::string Base64(std::string_view raw);  // RFC 4648, with '=' padding

// Unpredictable identifiers (sessions, cookies, tokens): 2 * byteCount lower-case hex digits.
std::string RandomHex(size_t byteCount);

// Every parameter but "sign", in UTF-16 name order: name followed by value, no separators.
std::string ZopSignBase(const ParamMap& params);

// 32 upper-case hex digits: MD5 of the lower-case hex MD5 of the whole app secret followed by the
// UTF-8 sign base.
std::string ZopSignature(const ParamMap& params, std::string_view appSecret);

// Base64 of the raw MD5 of first value + session followed by the lower-case hex MD5 of the secret.
std::string ContainerSignature(std::string_view firstValue, std::string_view session, std::string_view appSecret);

// Lower-case hex MD5 of the timestamp text followed by the member's login hash.
std::string LoginTicket(std::string_view timestamp, std::string_view loginHash);

// Lower-case hex MD5 of nick + code type + priority + lower-case hex MD5 of the login hash.
std::string VerifyPageSignature(std::string_view nick, std::string_view codeType, std::string_view priority,
                                std::string_view loginHash);

}  // namespace zvsandbox
