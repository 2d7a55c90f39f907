/*
 * Saves the shops, the pictures and the next picture id as one CBOR document and puts them back
 * over a state already filled from the data file. EncodeState builds the bytes, WriteFileDurably
 * replaces a file by way of a synced neighbour, and LoadStateFile decodes and checks everything
 * before it touches the state. DataDigest ties a file to its source data: the digest given to
 * EncodeState must equal the one later given to LoadStateFile. Writer and reader share the key
 * names and value types, so they must change together.
 */
#include "sandbox/StateFile.h"

#include "sandbox/Signing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace zvsandbox {

namespace {

using nlohmann::json;

// The layout of the file; a file of another layout is not taken. The first layout had no log (no generation).
constexpr int kStateVersion = 2;
constexpr int kStateVersionWithoutLog = 1;

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Reads errno, so it has to run right after the failed call, before a close or another system call
// can change it.
std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// A folder can only be opened for reading, and fsync accepts such a descriptor, so the caller
// picks the flags that suit the path.
bool SyncPath(const std::string& path, int flags, std::string& error) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot open", path);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        error = SystemError("cannot sync", path);
    ::close(fd);
    return synced;
}

// The CBOR major types the state is written with, and the head of an item of one: its type and its length
// (a count of entries, or of bytes) in the shortest form.
constexpr uint8_t kCborBytes = 2;
constexpr uint8_t kCborText = 3;
constexpr uint8_t kCborArray = 4;
constexpr uint8_t kCborMap = 5;

// Lengths below 24 sit in the first byte itself; larger ones follow it in 1, 2, 4 or 8 bytes,
// highest byte first. A text of 300 bytes gives type 0x60 and size 25, so the head is 0x79 0x01
// 0x2C.
void AppendHead(std::vector<uint8_t>& out, uint8_t major, uint64_t length) {
    const uint8_t type = uint8_t(major << 5);
    if (length < 24) {
        out.push_back(uint8_t(type | length));
        return;
    }
    int bytes = 8;
    uint8_t size = 27;
    if (length <= 0xFF) {
        bytes = 1;
        size = 24;
    } else if (length <= 0xFFFF) {
        bytes = 2;
        size = 25;
    } else if (length <= 0xFFFFFFFFu) {
        bytes = 4;
        size = 26;
    }
    out.push_back(uint8_t(type | size));
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(length >> (8 * i)));
}

std::string Bytes(const json& value) {
    const json::binary_t& binary = value.get_binary();
    return std::string(binary.begin(), binary.end());
}

}  // namespace

std::string DataDigest(const std::string& dataPath, const MarketData& data) {
    std::string all;
    // The set sorts the paths and drops repeats, so neither the order of the members nor a seed
    // file they share affects the digest.
    std::set<std::string> files = {dataPath};
    for (const Member& member : data.members)
        if (!member.shopSeedPath.empty())
            files.insert(member.shopSeedPath);
    for (const std::string& file : files) {
        std::string bytes;
        // The empty result stands for an unknown digest, which LoadStateFile refuses as OtherData
        // instead of comparing.
        if (!ReadWhole(file, bytes))
            return std::string();
        // Each file adds a digest of fixed length, so bytes moved from the end of one file to the
        // start of the next still change the result.
        all += Md5HexLower(bytes);
    }
    return Md5HexLower(all);
}

std::string EncodeState(const MarketState& state, const std::string& dataDigest, uint64_t generation) {
    // Written piece by piece straight from the state: a copy of the shops into one document first would
    // cost as much again as the encoding, at every change.
    std::vector<uint8_t> out;
    out.reserve(8 * 1024 * 1024);
    const auto text = [&](std::string_view value) {
        AppendHead(out, kCborText, value.size());
        out.insert(out.end(), value.begin(), value.end());
    };
    const auto number = [&](int64_t value) { json::to_cbor(json(value), out); };
    // A CBOR map states its number of entries up front, so this 6, and the 7 for each picture
    // below, must equal the key and value pairs written after it.
    AppendHead(out, kCborMap, 6);
    text("version");
    number(kStateVersion);
    text("generation");
    // Encoded as unsigned; through number() a value above the int64_t range would turn negative.
    json::to_cbor(json(generation), out);
    text("data_digest");
    text(dataDigest);
    text("shops");
    AppendHead(out, kCborMap, state.data.members.size());
    for (const Member& member : state.data.members) {
        text(member.nick);
        json::to_cbor(member.shop, out);
    }
    text("pictures");
    AppendHead(out, kCborArray, state.data.pictures.size());
    for (const auto& [path, picture] : state.data.pictures) {
        AppendHead(out, kCborMap, 7);
        text("id");
        number(picture.id);
        text("path");
        text(picture.path);
        text("owner");
        text(picture.ownerNick);
        text("title");
        text(picture.title);
        text("category");
        number(picture.categoryId);
        text("created");
        text(picture.created);
        text("bytes");
        // Written as a byte string because picture data need not be UTF-8, and because Bytes reads
        // it with get_binary, which throws on a text.
        AppendHead(out, kCborBytes, picture.bytes.size());
        out.insert(out.end(), picture.bytes.begin(), picture.bytes.end());
    }
    text("next_picture_id");
    number(state.nextPictureId);
    return std::string(out.begin(), out.end());
}

StateLoad LoadStateFile(const std::string& path, const std::string& dataDigest, MarketState& state,
                        uint64_t& generation, std::string& why) {
    generation = 0;
    std::error_code missing;
    // Only a clear answer that the path does not exist counts as Missing. When the check itself
    // fails, the read below is tried.
    if (!std::filesystem::exists(path, missing) && !missing)
        return StateLoad::Missing;
    std::string bytes;
    if (!ReadWhole(path, bytes)) {
        why = SystemError("cannot read", path);
        return StateLoad::Unreadable;
    }
    json document;
    try {
        document = json::from_cbor(bytes);
        // A document that is no object, or has no version, counts as version 0 and is refused
        // below.
        const int version = document.is_object() ? document.value("version", 0) : 0;
        if (version != kStateVersion && version != kStateVersionWithoutLog) {
            why = path + " is not a state file of this stand-in";
            return StateLoad::Unreadable;
        }
        // Set ahead of the digest check, so an OtherData result carries the generation too; the
        // layout without a log leaves it at 0.
        if (version == kStateVersion)
            generation = document.at("generation").get<uint64_t>();
        if (dataDigest.empty() || document.at("data_digest").get<std::string>() != dataDigest) {
            why = path + " was kept from another data file";
            return StateLoad::OtherData;
        }
        // Read whole before anything is replaced: a file that fails half-way changes nothing.
        std::map<std::string, json> shops;
        for (const auto& [nick, shop] : document.at("shops").items()) {
            if (!shop.is_object()) {
                why = path + " cannot be read: the shop of " + nick + " is not an object";
                return StateLoad::Unreadable;
            }
            shops[nick] = shop;
        }
        std::map<std::string, Picture> pictures;
        for (const json& entry : document.at("pictures")) {
            Picture picture;
            picture.id = entry.at("id").get<int64_t>();
            picture.path = entry.at("path").get<std::string>();
            picture.ownerNick = entry.at("owner").get<std::string>();
            picture.title = entry.at("title").get<std::string>();
            picture.categoryId = entry.at("category").get<int64_t>();
            picture.created = entry.at("created").get<std::string>();
            picture.bytes = Bytes(entry.at("bytes"));
            pictures[picture.path] = std::move(picture);
        }
        const int64_t nextPictureId = document.at("next_picture_id").get<int64_t>();
        // Shops are matched by nick: a member the file does not name keeps its shop from the data
        // file, and a kept shop whose nick no member has is dropped. The pictures, by contrast,
        // are replaced as a whole.
        for (Member& member : state.data.members)
            if (const auto it = shops.find(member.nick); it != shops.end())
                member.shop = std::move(it->second);
        state.data.pictures = std::move(pictures);
        state.nextPictureId = nextPictureId;
    } catch (const json::exception& e) {
        why = path + " cannot be read: " + e.what();
        return StateLoad::Unreadable;
    }
    return StateLoad::Taken;
}

bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string& error) {
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = SystemError("cannot write", part);
        return false;
    }
    size_t written = 0;
    bool ok = true;
    // One write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = SystemError("cannot write", part);
            ok = false;
        } else {
            written += size_t(n);
        }
    }
    // The content must be on disk before the rename, or a power cut could leave the final name on
    // a file with incomplete data.
    if (ok && ::fsync(fd) != 0) {
        error = SystemError("cannot sync", part);
        ok = false;
    }
    // Closing comes first in the condition so that it happens after a failure too, and ok keeps
    // the earlier message from being overwritten.
    if (::close(fd) != 0 && ok) {
        error = SystemError("cannot write", part);
        ok = false;
    }
    if (ok && ::rename(part.c_str(), path.c_str()) != 0) {
        error = SystemError("cannot rename to", path);
        ok = false;
    }
    if (!ok) {
        ::unlink(part.c_str());
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The rename is a change to the folder, which needs a sync of its own to outlast a power cut.
    // A bare file name has an empty parent path, so the current folder is synced.
    return SyncPath(folder.empty() ? std::string(".") : folder.string(), O_RDONLY | O_DIRECTORY, error);
}

}  // namespace zvsandbox
