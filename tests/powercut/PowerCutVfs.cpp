#include "PowerCutVfs.h"

#include "dbcommon/PassThroughLayer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace powercut {

namespace {

constexpr int64_t kSector = 512;

// A store file or journal the layer keeps the durable image of, by its full path.
struct STrackedFile {
    std::string path;
    int index = 0;
    bool seen = false;            // its durable image was taken (at Arm, or when first met after it)
    bool durablePresent = false;  // the disk holds the file (its image in the shadow folder)
    bool wholeDirty = false;      // everything differs from the image: made anew since
    std::set<int64_t> dirty;      // sectors written since the last sync
    int64_t truncatedTo = -1;     // the smallest size it was cut to since the last sync; -1: none
};

struct SLayerState {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<STrackedFile>> files;
    SCutPlan plan;
    bool armed = false;
    bool powerOff = false;
    int64_t points = 0;
};

SLayerState& State() {
    static SLayerState* state = new SLayerState();  // kept to the end: connections may close after main
    return *state;
}

struct SCutFile {
    SLayerFile layered;
    STrackedFile* tracked;
};
static_assert(offsetof(SCutFile, layered) == 0, "SQLite's file heads the layer's");

SCutFile* Cut(sqlite3_file* file) { return reinterpret_cast<SCutFile*>(file); }

// ---- the shadow folder: one image file per tracked file and the list that names them ----

std::string ShadowPath(const STrackedFile& file) {
    return State().plan.shadowFolder.toStdString() + "/" + std::to_string(file.index) + ".img";
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Copies the whole file (a missing source gives an empty copy).
void CopyWhole(const std::string& from, const std::string& to) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open(from.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 16);
    if (in >= 0 && out >= 0) {
        ssize_t got = 0;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
            ssize_t put = 0;
            while (put < got) {
                const ssize_t wrote = ::write(out, buffer.data() + put, size_t(got - put));
                if (wrote <= 0)
                    break;
                put += wrote;
            }
        }
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
}

// A shadow that cannot be cut shows as a wrong image in the checks, which read it: nothing to do here.
void CutTo(const std::string& path, int64_t size) {
    if (::truncate(path.c_str(), off_t(size)) != 0)
        return;
}

// The list is rewritten whole and renamed into place, so a cut never leaves half of it.
void WriteManifest() {
    SLayerState& state = State();
    std::string text;
    for (const auto& [path, file] : state.files) {
        if (!file->seen)
            continue;
        text += file->durablePresent ? "P\t" : "A\t";
        text += std::to_string(file->index) + "\t" + path + "\n";
    }
    const std::string folder = state.plan.shadowFolder.toStdString();
    const std::string temporary = folder + "/manifest.tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0)
        return;
    size_t put = 0;
    while (put < text.size()) {
        const ssize_t wrote = ::write(out, text.data() + put, text.size() - put);
        if (wrote <= 0)
            break;
        put += size_t(wrote);
    }
    ::close(out);
    ::rename(temporary.c_str(), (folder + "/manifest.txt").c_str());
}

// Takes the durable image of a file met for the first time since Arm: as it is on the disk now.
void See(STrackedFile& file) {
    if (file.seen)
        return;
    file.seen = true;
    file.dirty.clear();
    file.truncatedTo = -1;
    file.durablePresent = Exists(file.path);
    file.wholeDirty = !file.durablePresent;
    if (file.durablePresent)
        CopyWhole(file.path, ShadowPath(file));
    WriteManifest();
}

STrackedFile* Track(const std::string& path) {
    SLayerState& state = State();
    auto found = state.files.find(path);
    if (found == state.files.end()) {
        auto file = std::make_unique<STrackedFile>();
        file->path = path;
        file->index = int(state.files.size()) + 1;
        found = state.files.emplace(path, std::move(file)).first;
    }
    if (state.armed)
        See(*found->second);
    return found->second.get();
}

// The file's content reached the disk: its image takes the sectors written since the last sync.
void MakeDurable(STrackedFile& file) {
    const std::string shadow = ShadowPath(file);
    const bool wasPresent = file.durablePresent;
    if (file.wholeDirty || !file.durablePresent) {
        CopyWhole(file.path, shadow);
    } else {
        // What a truncation cut off is gone even where later writes left holes.
        if (file.truncatedTo >= 0)
            CutTo(shadow, file.truncatedTo);
        const int in = ::open(file.path.c_str(), O_RDONLY);
        const int out = ::open(shadow.c_str(), O_WRONLY);
        std::vector<char> sector(kSector);
        if (in >= 0 && out >= 0) {
            for (const int64_t index : file.dirty) {
                const ssize_t got = ::pread(in, sector.data(), size_t(kSector), index * kSector);
                if (got > 0 && ::pwrite(out, sector.data(), size_t(got), index * kSector) != got)
                    break;
            }
        }
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
    }
    struct stat info {};
    if (::stat(file.path.c_str(), &info) == 0)
        CutTo(shadow, info.st_size);
    file.dirty.clear();
    file.truncatedTo = -1;
    file.wholeDirty = false;
    file.durablePresent = true;
    if (!wasPresent)
        WriteManifest();
}

// True when the power goes before this point; then the process has ended, or the power is off.
bool CountPoint(ECountedPoint kind) {
    SLayerState& state = State();
    if (!state.armed || state.plan.points != kind)
        return false;
    ++state.points;
    if (state.plan.cutAt == 0 || state.points != state.plan.cutAt)
        return false;
    if (state.plan.endProcess)
        ::_exit(kCutExitCode);
    state.powerOff = true;
    return true;
}

bool Watched(const SCutFile* file) { return file->tracked != nullptr && State().armed; }

// ---- the file methods ----

int LayerRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (State().powerOff)
            return SQLITE_IOERR_READ;
    }
    return LowerFile(file)->pMethods->xRead(LowerFile(file), buffer, amount, offset);
}

int LayerWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    SLayerState& state = State();
    // The write and its note are one step: a cut on another thread comes before or after both.
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.powerOff)
        return SQLITE_IOERR_WRITE;
    SCutFile* cut = Cut(file);
    const bool watched = Watched(cut);
    if (watched && CountPoint(ECountedPoint::Write))
        return SQLITE_IOERR_WRITE;
    const int result = LowerFile(file)->pMethods->xWrite(LowerFile(file), buffer, amount, offset);
    if (watched && amount > 0)
        for (int64_t index = offset / kSector; index <= (offset + amount - 1) / kSector; ++index)
            cut->tracked->dirty.insert(index);
    return result;
}

int LayerTruncate(sqlite3_file* file, sqlite3_int64 size) {
    SLayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.powerOff)
        return SQLITE_IOERR_TRUNCATE;
    SCutFile* cut = Cut(file);
    const bool watched = Watched(cut);
    if (watched && CountPoint(ECountedPoint::Write))
        return SQLITE_IOERR_TRUNCATE;
    // The new size reaches the image at the next sync (MakeDurable takes the file's size).
    if (watched) {
        STrackedFile& tracked = *cut->tracked;
        tracked.truncatedTo = tracked.truncatedTo < 0 ? size : std::min<int64_t>(tracked.truncatedTo, size);
    }
    return LowerFile(file)->pMethods->xTruncate(LowerFile(file), size);
}

int LayerSync(sqlite3_file* file, int) {
    SLayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.powerOff)
        return SQLITE_IOERR_FSYNC;
    SCutFile* cut = Cut(file);
    if (!Watched(cut))
        return SQLITE_OK;
    if (CountPoint(ECountedPoint::Sync))
        return SQLITE_IOERR_FSYNC;
    MakeDurable(*cut->tracked);
    return SQLITE_OK;
}

int LayerFileSize(sqlite3_file* file, sqlite3_int64* size) {
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (State().powerOff)
            return SQLITE_IOERR_FSTAT;
    }
    return LowerFile(file)->pMethods->xFileSize(LowerFile(file), size);
}

int LayerLock(sqlite3_file* file, int level) {
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (State().powerOff)
            return SQLITE_IOERR_LOCK;
    }
    return LowerFile(file)->pMethods->xLock(LowerFile(file), level);
}

// The files whose loss a power cut can show: databases and their rollback journals, not temporary files.
constexpr int kTrackedKinds = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL;

int LayerOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    SCutFile* cut = Cut(file);
    cut->layered.base.pMethods = nullptr;
    cut->tracked = nullptr;
    if (name && (flags & kTrackedKinds) != 0) {
        std::lock_guard<std::mutex> guard(State().lock);
        if (State().powerOff)
            return SQLITE_CANTOPEN;
        // Seen before the open, which may make the file: a file made now is not on the disk yet.
        cut->tracked = Track(name);
    }
    return CPassThroughLayer::Of(vfs).OpenLowerFile(name, file, flags, outFlags);
}

int LayerDelete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
    SLayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.powerOff)
        return SQLITE_IOERR_DELETE;
    const auto found = state.files.find(name);
    STrackedFile* file = found == state.files.end() ? nullptr : Track(name);
    if (file && state.armed) {
        if (CountPoint(ECountedPoint::Write))
            return SQLITE_IOERR_DELETE;
        if (syncFolder && CountPoint(ECountedPoint::Sync))
            return SQLITE_IOERR_DELETE;
    }
    sqlite3_vfs* lower = CPassThroughLayer::Of(vfs).Lower();
    const int result = lower->xDelete(lower, name, 0);
    if (file && state.armed) {
        // A file made again under the name starts from nothing; the old one stays on the disk until the
        // folder is synced.
        file->dirty.clear();
        file->truncatedTo = -1;
        file->wholeDirty = true;
        if (syncFolder && file->durablePresent) {
            file->durablePresent = false;
            ::unlink(ShadowPath(*file).c_str());
            WriteManifest();
        }
    }
    return result;
}

void Register(bool asDefault) {
    // Kept to the end of the process, as SQLite holds on to it. Version 1: no shared memory and no mapped
    // reads, as the page codec layer above offers neither.
    static CPassThroughLayer layer(kLayerName, sizeof(SCutFile), 1);
    layer.vfs.xOpen = LayerOpen;
    layer.vfs.xDelete = LayerDelete;
    layer.methods.xRead = LayerRead;
    layer.methods.xWrite = LayerWrite;
    layer.methods.xTruncate = LayerTruncate;
    layer.methods.xSync = LayerSync;
    layer.methods.xFileSize = LayerFileSize;
    layer.methods.xLock = LayerLock;
    // The program's own process-wide settings, which SQLite takes only before it starts (registering starts
    // it): a child must run its stores as the program does.
    layer.Register(asDefault);
}

// ---- applying a cut ----

// A small generator of its own, so that a seed gives the same image on every machine.
class CSeeded {
public:
    explicit CSeeded(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    bool Coin() { return (Next() & 1) != 0; }

private:
    uint64_t m_state;
};

QByteArray ReadAll(const QString& path, bool& present) {
    QFile file(path);
    present = file.open(QIODevice::ReadOnly);
    return present ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray SectorOf(const QByteArray& bytes, int64_t index) {
    const int64_t from = index * kSector;
    QByteArray sector(int(kSector), '\0');
    if (from < bytes.size())
        std::memcpy(sector.data(), bytes.constData() + from, size_t(std::min<int64_t>(kSector, bytes.size() - from)));
    return sector;
}

}  // namespace

void InstallLayer(bool asDefault) {
    static std::once_flag once;
    std::call_once(once, Register, asDefault);
}

void Arm(const SCutPlan& plan) {
    SLayerState& state = State();
    QDir().mkpath(plan.shadowFolder);
    std::lock_guard<std::mutex> guard(state.lock);
    state.plan = plan;
    state.points = 0;
    state.powerOff = false;
    state.armed = true;
    for (auto& [path, file] : state.files) {
        file->seen = false;
        See(*file);
    }
    WriteManifest();
}

int64_t PointsSoFar() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().points;
}

void CutAtPointFromNow(int64_t n) {
    SLayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.armed)
        state.plan.cutAt = state.points + std::max<int64_t>(n, 1);
}

void CutNow() {
    SLayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.armed)
        return;
    if (state.plan.endProcess)
        ::_exit(kCutExitCode);
    state.powerOff = true;
}

bool PowerIsOff() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().powerOff;
}

void Disarm() {
    SLayerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.armed = false;
    state.powerOff = false;
    state.points = 0;
    // Open files keep their entries; a later Arm takes every image afresh.
    for (auto& [path, file] : state.files)
        file->seen = false;
}

SCutResult ApplyCut(const QString& shadowFolder, EImage image, uint64_t seed) {
    SCutResult result;
    QFile manifest(shadowFolder + QStringLiteral("/manifest.txt"));
    if (!manifest.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        ++result.files;
        const bool durable = fields[0] == "P";
        const QString path = QString::fromUtf8(fields[2]);
        const QString shadow = shadowFolder + u'/' + QString::fromLatin1(fields[1]) + QStringLiteral(".img");
        bool present = false;
        bool shadowPresent = false;
        const QByteArray now = ReadAll(path, present);
        const QByteArray kept = durable ? ReadAll(shadow, shadowPresent) : QByteArray();
        CSeeded random(seed * 1000003u + fields[1].toULongLong());
        if (image == EImage::Lost || (!present && !durable)) {
            for (int64_t i = 0; i * kSector < std::max(now.size(), kept.size()); ++i)
                result.sectorsWritten += SectorOf(now, i) != SectorOf(kept, i);
            if (durable)
                WriteAll(path, kept);
            else
                QFile::remove(path);
            continue;
        }
        // Torn: whether the file's size (or its being there at all) reached the disk is a coin of its
        // own; each sector written since the last sync is another.
        if (!present) {
            if (random.Coin())
                WriteAll(path, kept);  // the delete did not reach the folder
            continue;
        }
        if (!durable && random.Coin()) {
            QFile::remove(path);  // the new file's folder entry did not reach the disk
            continue;
        }
        const int64_t size = random.Coin() ? now.size() : kept.size();
        QByteArray torn(int(size), '\0');
        for (int64_t i = 0; i * kSector < size; ++i) {
            const QByteArray before = SectorOf(kept, i);
            const QByteArray after = SectorOf(now, i);
            QByteArray chosen = before;
            if (before != after) {
                ++result.sectorsWritten;
                if (random.Coin()) {
                    chosen = after;
                    ++result.sectorsKept;
                }
            }
            std::memcpy(torn.data() + i * kSector, chosen.constData(),
                        size_t(std::min<int64_t>(kSector, size - i * kSector)));
        }
        WriteAll(path, torn);
    }
    return result;
}

}  // namespace powercut
