#pragma once
// The login digest and the session key: the 16 raw bytes of MD5 (RFC 1321).

#include <string>

std::string MD5Digest(const std::string& bytes);
