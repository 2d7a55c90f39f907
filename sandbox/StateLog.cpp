/*
 * Turns changes of the in-memory state into small JSON records and keeps them in an append-only
 * file from which they can be replayed. TakeChanges compares the state with a KeptCopy, gives the
 * difference as one record and brings the copy up to date; StateLog::Append frames, writes and
 * syncs that record. On the way back ReadStateLog checks the frames and returns the records, and
 * ApplyChanges puts them over the state, in the order they were written, since a later record
 * builds on the earlier ones. Start has to succeed before Append can, and a failed write closes
 * the log until the next Start.
 */
#include "sandbox/StateLog.h"

#include "sandbox/Signing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace zvsandbox {

namespace {

using nlohmann::json;

// A record's frame: its length (4 bytes, most significant first), the MD5 of its bytes, then the bytes (CBOR).
constexpr size_t kLengthBytes = 4;
constexpr size_t kDigestBytes = 16;
// 20 bytes in all, so a record of 100 CBOR bytes takes 120 in the file.
constexpr size_t kHeadBytes = kLengthBytes + kDigestBytes;
// The log's first record names its generation under this key.
constexpr char kGenerationKey[] = "log_of_generation";

// Reads errno, so it has to be called right after the failing call, before anything else (a close,
// say) can set errno anew.
std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Lays out what ReadStateLog takes apart, so the two must change together. Md5Raw has to give
// exactly kDigestBytes bytes, as the reader finds the body by that fixed width.
std::string Frame(const json& record) {
    std::vector<uint8_t> body;
    json::to_cbor(record, body);
    const std::string bytes(body.begin(), body.end());
    std::string frame;
    frame.reserve(kHeadBytes + bytes.size());
    // Written byte by byte, so that the order does not depend on the machine: a body of 300 bytes
    // gives 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(char(uint8_t(bytes.size() >> shift)));
    frame += Md5Raw(bytes);
    frame += bytes;
    return frame;
}

// The picture's content goes in as a binary value, which CBOR stores as a byte string; PictureOf
// asks for it with get_binary, which raises on any other type.
json PictureRecord(const Picture& picture) {
    return {{"id", picture.id},
            {"path", picture.path},
            {"owner", picture.ownerNick},
            {"title", picture.title},
            {"category", picture.categoryId},
            {"created", picture.created},
            {"bytes", json::binary(std::vector<uint8_t>(picture.bytes.begin(), picture.bytes.end()))}};
}

// The inverse of PictureRecord. A missing key or a value of the wrong type raises json::exception
// through at(), get() and get_binary(), which ApplyChanges passes on to its caller.
Picture PictureOf(const json& record) {
    Picture picture;
    picture.id = record.at("id").get<int64_t>();
    picture.path = record.at("path").get<std::string>();
    picture.ownerNick = record.at("owner").get<std::string>();
    picture.title = record.at("title").get<std::string>();
    picture.categoryId = record.at("category").get<int64_t>();
    picture.created = record.at("created").get<std::string>();
    const json::binary_t& bytes = record.at("bytes").get_binary();
    picture.bytes.assign(bytes.begin(), bytes.end());
    return picture;
}

// The content is compared last, so a difference in a short field settles the answer without going
// through the bytes.
bool SamePicture(const Picture& a, const Picture& b) {
    return a.id == b.id && a.path == b.path && a.ownerNick == b.ownerNick && a.title == b.title &&
           a.categoryId == b.categoryId && a.created == b.created && a.bytes == b.bytes;
}

// What changed in one shop (an object of lists and values) since `kept`, which is brought up to `now`; null
// when nothing did. A list that changed in more than half of its entries goes whole.
json ShopChanges(const json& now, json& kept) {
    // Without two objects there are no keys to compare. This is also the way of a member new to
    // `kept`, whose entry TakeChanges has just created as null: its shop goes whole.
    if (!now.is_object() || !kept.is_object()) {
        if (now == kept)
            return nullptr;
        kept = now;
        return {{"whole", now}};
    }
    json changes = json::object();
    // erase returns the next position, which keeps the walk valid while keys are dropped from the
    // map it runs over.
    for (auto it = kept.begin(); it != kept.end();) {
        if (now.contains(it.key())) {
            ++it;
            continue;
        }
        changes["removed"].push_back(it.key());
        it = kept.erase(it);
    }
    for (const auto& [key, value] : now.items()) {
        const auto found = kept.find(key);
        if (found == kept.end()) {
            changes["set"][key] = value;
            kept[key] = value;
            continue;
        }
        json& old = *found;
        if (value.is_array() && old.is_array()) {
            // Pairs of index and new value. From [a, b, c, d] to [a, x, c, d, e] they are [1, x]
            // and [4, e] with length 5; as 2 * 2 is not more than 5, the list goes as changes. An
            // entry put in at the front moves all those behind it, which usually sends the list
            // whole.
            json at = json::array();
            for (size_t i = 0; i < value.size(); ++i)
                if (i >= old.size() || old[i] != value[i])
                    at.push_back(json::array({i, value[i]}));
            // Both tests are needed: a list that only lost its tail has no differing entry, yet
            // its new length must be recorded.
            if (at.empty() && old.size() == value.size())
                continue;
            // The kept list is brought up to date before the form of the record is chosen, as both
            // forms must leave it equal to `value`. Slots added by the resize are null for a
            // moment; each has its pair in `at`, which fills it.
            old.get_ref<json::array_t&>().resize(value.size());
            for (const json& entry : at)
                old[entry[0].get<size_t>()] = entry[1];
            if (at.size() * 2 > value.size())
                changes["set"][key] = value;
            else
                changes["lists"][key] = {{"length", value.size()}, {"at", std::move(at)}};
            continue;
        }
        if (old != value) {
            changes["set"][key] = value;
            old = value;
        }
    }
    return changes.empty() ? json(nullptr) : changes;
}

// The inverse of ShopChanges. That puts a key under only one of "removed", "set" and "lists", so
// the three steps do not disturb each other.
void ApplyShopChanges(const json& changes, json& shop) {
    if (const auto whole = changes.find("whole"); whole != changes.end()) {
        shop = *whole;
        return;
    }
    if (const auto removed = changes.find("removed"); removed != changes.end())
        for (const json& key : *removed)
            shop.erase(key.get<std::string>());
    if (const auto set = changes.find("set"); set != changes.end())
        for (const auto& [key, value] : set->items())
            shop[key] = value;
    if (const auto lists = changes.find("lists"); lists != changes.end())
        for (const auto& [key, list] : lists->items()) {
            json& target = shop[key];
            if (!target.is_array())
                target = json::array();
            // The length comes first, so that new entries have a slot; at() then raises for an
            // index beyond it instead of writing outside the list.
            target.get_ref<json::array_t&>().resize(list.at("length").get<size_t>());
            for (const json& entry : list.at("at"))
                target.at(entry.at(0).get<size_t>()) = entry.at(1);
        }
}

// Syncing a file does not make its name in the folder durable; a newly created log could be gone
// after a power cut without this. A path without a folder, such as "state.log", syncs ".".
bool SyncFolderOf(const std::string& path, std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("cannot open", name);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    // The error text is made before close, which may change errno.
    if (!synced)
        error = SystemError("cannot sync", name);
    ::close(fd);
    return synced;
}

}  // namespace

// Takes in only what records can carry. Other fields of a member are not compared, so a change to
// one of them alone makes no record.
KeptCopy CopyKept(const MarketState& state) {
    KeptCopy kept;
    for (const Member& member : state.data.members)
        kept.shops[member.nick] = member.shop;
    kept.pictures = state.data.pictures;
    kept.nextPictureId = state.nextPictureId;
    return kept;
}

// `kept` already holds the new state when the record is returned, so a second call gives null: the
// record must be stored now, or the state written whole.
json TakeChanges(const MarketState& state, KeptCopy& kept) {
    json record = json::object();
    for (const Member& member : state.data.members) {
        json changes = ShopChanges(member.shop, kept.shops[member.nick]);
        if (!changes.is_null())
            record["shops"][member.nick] = std::move(changes);
    }
    // Both maps in path order: one walk finds what was added, changed and removed.
    auto now = state.data.pictures.begin();
    auto old = kept.pictures.begin();
    // With paths a, c in the state and b, c in `kept`: a comes before b and is added, b comes
    // before c and is removed, then both stand at c and the pictures are compared.
    while (now != state.data.pictures.end() || old != kept.pictures.end()) {
        if (old == kept.pictures.end() || (now != state.data.pictures.end() && now->first < old->first)) {
            record["pictures"].push_back(PictureRecord(now->second));
            // The new entry goes in just before `old`; the step after it leads back to the entry
            // still to be compared.
            old = std::next(kept.pictures.insert(old, *now));
            ++now;
        } else if (now == state.data.pictures.end() || old->first < now->first) {
            record["pictures_removed"].push_back(old->first);
            old = kept.pictures.erase(old);
        } else {
            if (!SamePicture(now->second, old->second)) {
                record["pictures"].push_back(PictureRecord(now->second));
                old->second = now->second;
            }
            ++now;
            ++old;
        }
    }
    if (state.nextPictureId != kept.nextPictureId) {
        record["next_picture_id"] = state.nextPictureId;
        kept.nextPictureId = state.nextPictureId;
    }
    return record.empty() ? json(nullptr) : record;
}

// Shops are matched by nick, and a nick without a member is passed over. Pictures are filed under
// their own path, so the map's key and picture.path have to agree when TakeChanges runs.
void ApplyChanges(const json& record, MarketState& state) {
    if (const auto shops = record.find("shops"); shops != record.end())
        for (const auto& [nick, changes] : shops->items())
            for (Member& member : state.data.members)
                if (member.nick == nick) {
                    ApplyShopChanges(changes, member.shop);
                    // Both are emptied along with the change, so that nothing they held for the
                    // shop before the record lives on.
                    member.itemIndex = ItemIndex();
                    member.pictureIndex.clear();
                }
    if (const auto removed = record.find("pictures_removed"); removed != record.end())
        for (const json& path : *removed)
            state.data.pictures.erase(path.get<std::string>());
    if (const auto pictures = record.find("pictures"); pictures != record.end())
        for (const json& entry : *pictures) {
            Picture picture = PictureOf(entry);
            std::string path = picture.path;
            state.data.pictures[std::move(path)] = std::move(picture);
        }
    if (const auto next = record.find("next_picture_id"); next != record.end())
        state.nextPictureId = next->get<int64_t>();
}

uint64_t NewGeneration() {
    std::random_device device;
    uint64_t generation = 0;
    while (generation == 0)  // 0 is the generation of a state file without a log
        generation = (uint64_t(device()) << 32) ^ uint64_t(device());
    return generation;
}

// A file that cannot be opened gives the same result as a log of another generation: nothing
// found, no records. Reading stops at the first bad frame, and the records before it are kept.
StateLogRead ReadStateLog(const std::string& path, uint64_t generation) {
    StateLogRead read;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return read;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        if (bytes.size() - at < kHeadBytes) {
            read.cutShort = true;
            break;
        }
        size_t length = 0;
        for (size_t i = 0; i < kLengthBytes; ++i)
            length = (length << 8) | uint8_t(bytes[at + i]);
        const std::string_view digest(bytes.data() + at + kLengthBytes, kDigestBytes);
        // Compared by subtraction, which cannot wrap, as the check above made sure of a whole
        // head. With 30 bytes left and a length of 12, only 10 remain for the body: cut short.
        if (bytes.size() - at - kHeadBytes < length) {
            read.cutShort = true;
            break;
        }
        const std::string body = bytes.substr(at + kHeadBytes, length);
        if (Md5Raw(body) != digest) {
            read.cutShort = true;
            break;
        }
        json record;
        try {
            record = json::from_cbor(body);
        } catch (const json::exception&) {
            read.cutShort = true;
            break;
        }
        at += kHeadBytes + length;
        if (first) {
            first = false;
            // A head without the key counts as 0, which NewGeneration never gives, so it cannot
            // match a drawn generation.
            if (!record.is_object() || record.value(kGenerationKey, uint64_t(0)) != generation)
                return StateLogRead();  // the log of another write of the state: already in it, or not of it
            read.found = true;
            continue;
        }
        read.records.push_back(std::move(record));
    }
    if (first)
        return StateLogRead();  // not even its head was written whole
    return read;
}

StateLog::~StateLog() { Close(); }

// Can be called again on a closed log. m_path stays, for Append's error text, while Size() falls
// back to 0.
void StateLog::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

// Truncates at once, so the state file of `generation` has to hold the old log's changes by then.
// True comes only after both the head and the file's name are synced. Write closes the log itself
// when it fails; after a failed folder sync it is closed here.
bool StateLog::Start(const std::string& path, uint64_t generation, std::string& error) {
    Close();
    m_path = path;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        error = SystemError("cannot write", path);
        return false;
    }
    if (!Write(Frame({{kGenerationKey, generation}}), error))
        return false;
    if (!SyncFolderOf(path, error)) {
        Close();
        return false;
    }
    return true;
}

bool StateLog::Append(const json& record, std::string& error) {
    if (m_fd < 0) {
        error = "the log " + m_path + " is not open";
        return false;
    }
    return Write(Frame(record), error);
}

// write may take only part of the bytes, so the loop goes on from where it stopped. A signal
// before anything was written is tried again; a result of 0 counts as a failure, as repeating it
// might never end.
bool StateLog::Write(const std::string& bytes, std::string& error) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = SystemError("cannot write", m_path);
            Close();
            return false;
        }
        written += size_t(n);
    }
    // Syncs the data and the file size needed to read it back, but not times and the like. m_size
    // grows only after this, and counts the head record too.
    if (::fdatasync(m_fd) != 0) {
        error = SystemError("cannot sync", m_path);
        Close();
        return false;
    }
    m_size += int64_t(bytes.size());
    return true;
}

}  // namespace zvsandbox
