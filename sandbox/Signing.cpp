/*
 * Turns bytes into MD5 digests, hex, Base64 and random text, and joins request, session and login
 * values into signatures built on them. Md5Raw gives raw digest bytes, which the hex and Base64
 * helpers make printable; the signature functions differ in which parts they join, in what order,
 * and in how they print the digest. No state is kept between calls, and a failing OpenSSL digest
 * or random call throws std::runtime_error.
 */
#include "sandbox/Signing.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace zvsandbox {

namespace {

std::string Hex(std::string_view raw, const char* digits) {
    std::string out;
    out.reserve(raw.size() * 2);
    for (const char ch : raw) {
        // Where plain char is signed, a byte such as 0xE4 would otherwise shift to a negative
        // index.
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

}  // namespace

std::string Md5Raw(std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A null context stops the chain before any digest call, and the unique_ptr frees the context
    // on the throw as on the return.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        throw std::runtime_error("MD5 is not available");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Md5HexLower(std::string_view bytes) { return HexLower(Md5Raw(bytes)); }

std::string HexLower(std::string_view raw) { return Hex(raw, "0123456789abcdef"); }

std::string HexUpper(std::string_view raw) { return Hex(raw, "0123456789ABCDEF"); }

std::string Base64(std::string_view raw) {
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // appends: 16 bytes need 4 * 6 + 1 = 25, and n comes back as 24, without the NUL.
    std::vector<unsigned char> out(4 * ((raw.size() + 2) / 3) + 1);
    const int n =
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

std::string RandomHex(size_t byteCount) {
    std::string raw(byteCount, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(byteCount)) != 1)
        throw std::runtime_error("no random bytes");
    return HexLower(raw);
}

std::string ZopSignBase(const ParamMap& params) {
    std::string base;
    for (const auto& [name, value] : params) {
        // A signature cannot cover itself, so a map gives the same base with or without this
        // entry.
        if (name == "sign")
            continue;
        base += name;
        base += value;
    }
    return base;
}

std::string ZopSignature(const ParamMap& params, std::string_view appSecret) {
    return HexUpper(Md5Raw(Md5HexLower(appSecret) + ZopSignBase(params)));
}

std::string ContainerSignature(std::string_view firstValue, std::string_view session, std::string_view appSecret) {
    std::string bytes(firstValue);
    bytes += session;
    bytes += Md5HexLower(appSecret);
    return Base64(Md5Raw(bytes));
}

std::string LoginTicket(std::string_view timestamp, std::string_view loginHash) {
    std::string bytes(timestamp);
    bytes += loginHash;
    return Md5HexLower(bytes);
}

std::string VerifyPageSignature(std::string_view nick, std::string_view codeType, std::string_view priority,
                                std::string_view loginHash) {
    std::string text(nick);
    text += codeType;
    text += priority;
    // The login hash is hashed once more here, while LoginTicket joins it as it is.
    text += Md5HexLower(loginHash);
    return Md5HexLower(text);
}

}  // namespace zvsandbox
