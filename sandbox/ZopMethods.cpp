/*
 * Gives the handlers their common tools: argument errors, typed reading of a request's parameters
 * and files, the root key of an answer and picture addresses. The readers of ZopCall leave the
 * request unchanged and refuse bad input by throwing a ZopError. RequireParam and Int64Param treat
 * an empty value like a missing one; Param returns empty text for both, so a handler that must
 * tell them apart asks Has first.
 */
#include "sandbox/ZopMethods.h"

#include <charconv>

namespace zvsandbox {

ZopError MissingArgument(const std::string& name) {
    return ZopError{zop_error::kMissingArgument, "Missing required arguments:" + name, "missing-parameter:" + name,
                    "缺少必需的参数：" + name};
}

ZopError InvalidArgument(const std::string& name, const std::string& why) {
    return ZopError{zop_error::kInvalidArgument, "Invalid arguments:" + name, "invalid-parameter:" + name, why};
}

std::string ZopCall::Param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string ZopCall::RequireParam(const std::string& name) const {
    const auto it = params.find(name);
    if (it == params.end() || it->second.empty())
        throw MissingArgument(name);
    return it->second;
}

std::optional<int64_t> ZopCall::Int64Param(const std::string& name) const {
    const auto it = params.find(name);
    if (it == params.end() || it->second.empty())
        return std::nullopt;
    // from_chars accepts a leading minus but no plus sign or spaces, and reports a number too
    // large for 64 bits as an error. It stops at the first foreign character, so "12a" yields 12
    // with text left over; the test of the end pointer refuses that.
    int64_t value = 0;
    const std::string& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw InvalidArgument(name, "参数 " + name + " 必须是整数");
    return value;
}

// With several files and none under the preferred field the choice would be a guess, so the result
// is nullptr, as it is without files. The pointer leads into the request's own list.
const UploadedFile* ZopCall::File(const std::string& preferredField) const {
    for (const UploadedFile& file : files)
        if (file.field == preferredField)
            return &file;
    return files.size() == 1 ? &files.front() : nullptr;
}

std::string ZopResponseKey(std::string_view method) {
    constexpr std::string_view kPrefix = "zanvel.";
    // A name without the prefix is kept whole.
    if (method.substr(0, kPrefix.size()) == kPrefix)
        method.remove_prefix(kPrefix.size());
    std::string key(method);
    for (char& c : key)
        if (c == '.')
            c = '_';
    return key + "_response";
}

std::string AbsolutePictureUrl(const Marketplace& market, const std::string& address) {
    // Needs at least one character after the slash: "i1/a.jpg" is expanded, while "i1/" and
    // "i9/a.jpg" stay as they are.
    if (address.size() > 3 && address[0] == 'i' && address[1] >= '1' && address[1] <= '8' && address[2] == '/')
        return market.PictureUrl(address);
    return address;
}

}  // namespace zvsandbox
