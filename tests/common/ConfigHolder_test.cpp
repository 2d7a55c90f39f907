/*
 * Checks the holder that loads a settings structure from its file and hands out snapshots of it. A
 * small sample structure stands for the real ones, and a specialised LoadSettingsFile counts the
 * loads and can be made to fail. CAutoLoadConfigIni is tested for loading once on first use,
 * CDynamicConfig for replacing its object while readers hold the old one and for refusing to write
 * over a file it could not read. The counter and the failure switch are shared by the tests and
 * reset by a listener before each one.
 */
#include "common/ConfigHolder.h"

#include "common/AppPathes.h"
#include "common/TextFile.h"
#include "support/TestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic because a load may run on whichever of several threads calls first.
std::atomic<int> g_loads{0};
std::atomic<bool> g_failLoading{false};

// One section with three keys, whose defaults differ from what WriteSample writes, so a test can
// tell a loaded object from a built-in one. SettingsFileName and SettingsSections are what the
// settings templates ask of a structure.
struct SHolderSample {
    struct SSample {
        QString Name = QStringLiteral("built-in");
        int32_t Number = 1;
        int32_t Twice = 2;  // always Number * 2 in files the tests write: a torn object would show
    } Sample;

    static QString SettingsFileName() { return QStringLiteral("holder.ini"); }

    static constexpr auto SettingsSections() {
        return std::tuple{
            KeySection(u"Sample", &SHolderSample::Sample,
                       std::array{SettingKey(u"Name", &SSample::Name), SettingKey(u"Number", &SSample::Number),
                                  SettingKey(u"Twice", &SSample::Twice)})};
    }
};

}  // namespace

// Loading the sample counts its loads and fails while the tests ask it to; otherwise it loads as every
// structure does.
template <>
bool LoadSettingsFile<SHolderSample>(const QString& path, SHolderSample& settings, ESettingsFileState* state) {
    // Counted before the failure is thrown, so a failed load counts too.
    ++g_loads;
    if (g_failLoading)
        throw std::bad_alloc();
    CIniNode document;
    ESettingsFileState outcome = ESettingsFileState::Missing;
    const bool read = settings_detail::ReadSettingsDocument(path, document, outcome);
    // The outcome is handed over even when nothing was read, so the caller can tell a missing file
    // from an unreadable one.
    if (state)
        *state = outcome;
    // Without a readable document the structure is left as it came in, with its defaults.
    if (read)
        LoadSettings(document, settings);
    return read;
}

namespace {

// The loads count from each test's start, and loading works unless a test says otherwise: a test's
// figures are its own in a process that ran others.
class CFreshLoadCount : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        g_loads = 0;
        g_failLoading = false;
    }
};

// Its initialiser runs before main and so registers the listener ahead of the first test.
// GoogleTest takes ownership of the listener, which is why nothing deletes it.
[[maybe_unused]] const bool g_freshLoadCount = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CFreshLoadCount);
    return true;
}();

// Creates the program's folders first, so that a test can write to the returned path at once.
QString ConfigFile() {
    CAppPathes::instance().MakeSureAppFolders();
    return SettingsFilePath<SHolderSample>();
}

// Keeps Twice at double Number, for example 5 and 10, which the torn-object check relies on. A
// failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void WriteSample(const QString& path, int32_t number) {
    ASSERT_TRUE(WriteTextFile(path,
                              QStringLiteral("[Sample]\nName=file\nNumber=%1\nTwice=%2\n").arg(number).arg(number * 2),
                              TextEncodingUtf16LE));
}

}  // namespace

TEST(CAutoLoadConfigIni, MissingFileGivesDefaultsAndCreatesNothing) {
    const QString path = ConfigFile();
    auto settings = CAutoLoadConfigIni<SHolderSample>::instance().Get();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Sample.Name, QStringLiteral("built-in"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(CAutoLoadConfigIni, FirstCallsFromSeveralThreadsLoadOnce) {
    WriteSample(ConfigFile(), 5);
    std::vector<std::thread> threads;
    // Each thread writes its own element, so the vector needs no lock. The bare pointers stay
    // usable after the threads end because the holder keeps the object.
    std::vector<const SHolderSample*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = CAutoLoadConfigIni<SHolderSample>::instance().Get().get(); });
    for (std::thread& t : threads)
        t.join();
    // Eight first calls at once must end in a single load and the same object for each caller.
    EXPECT_EQ(g_loads, 1);
    for (const SHolderSample* s : seen) {
        EXPECT_EQ(s, seen[0]);
        EXPECT_EQ(s->Sample.Number, 5);
    }
}

TEST(CAutoLoadConfigIni, ErrorWhileLoadingLeavesDefaultsNeverEmpty) {
    WriteSample(ConfigFile(), 5);
    g_failLoading = true;
    auto settings = CAutoLoadConfigIni<SHolderSample>::instance().Get();
    ASSERT_TRUE(settings);
    // The file says 5, but the failed load leaves the built-in 1.
    EXPECT_EQ(settings->Sample.Number, 1);
    g_failLoading = false;
    // Loading is not tried again later in the process.
    EXPECT_EQ(CAutoLoadConfigIni<SHolderSample>::instance().Get()->Sample.Number, 1);
    EXPECT_EQ(g_loads, 1);
}

TEST(CDynamicConfig, SaveWritesUtf16WithByteOrderMark) {
    const QString path = ConfigFile();
    auto& holder = CAutoLoadConfigIni<SHolderSample>::instance();
    // Nothing calls Get beforehand, yet the save finds an object to write: the defaults, as there
    // is no file.
    EXPECT_TRUE(holder.SaveToFile(path));
    EXPECT_EQ(test::ReadBytes(path),
              EncodeTextFile(QStringLiteral("[Sample]\r\nName=built-in\r\nNumber=1\r\nTwice=2\r\n\r\n"),
                             TextEncodingUtf16LE));
    // This holder has never loaded anything, so it has no object and the save reports failure.
    CDynamicConfig<SHolderSample> empty;
    EXPECT_FALSE(empty.SaveToFile(test::NewTempFolder() + QStringLiteral("nothing.ini")));
}

TEST(CDynamicConfig, UndecodableFileIsNotOverwrittenWithDefaults) {
    // A settings file that cannot be decoded is the seller's, not ours to replace with defaults at exit.
    const QString path = ConfigFile();
    // C3 opens a two-byte UTF-8 character, but the bracket after it is not a continuation byte, so
    // the text cannot be decoded.
    const QByteArray damaged("\xEF\xBB\xBF[Sample]\nName=\xC3(\nNumber=9\n");
    test::WriteBytes(path, damaged);
    auto& holder = CAutoLoadConfigIni<SHolderSample>::instance();
    EXPECT_EQ(holder.Get()->Sample.Number, 1);
    // The refusal concerns the path whose load failed, as the save to another folder below shows.
    EXPECT_FALSE(holder.SaveToFile(path));
    EXPECT_EQ(test::ReadBytes(path), damaged);
    // Saving elsewhere still works.
    EXPECT_TRUE(holder.SaveToFile(test::NewTempFolder() + QStringLiteral("copy.ini")));
}

TEST(CDynamicConfig, UnreadableFileIsNotOverwrittenWithDefaults) {
    CDynamicConfig<SHolderSample> holder;
    const QString folderInTheWay = test::NewTempFolder();  // a folder cannot be read as a file
    // Besides reporting the state, the call installs an object with the defaults, so Get has
    // something to return.
    EXPECT_EQ(holder.LoadFromFile(folderInTheWay), ESettingsFileState::Unreadable);
    EXPECT_EQ(holder.Get()->Sample.Number, 1);
    EXPECT_FALSE(holder.SaveToFile(folderInTheWay));
}

TEST(CDynamicConfig, SnapshotsStayWholeWhileNewObjectsAreInstalled) {
    const QString folder = test::NewTempFolder();
    // Writes 1.ini to 3.ini with Number 100, 200 and 300, so each file has its own matching pair
    // of figures.
    for (int i = 1; i <= 3; ++i)
        WriteSample(folder + QStringLiteral("%1.ini").arg(i), i * 100);
    CDynamicConfig<SHolderSample> holder;
    holder.LoadFromFile(folder + QStringLiteral("1.ini"));
    // Held across all the replacements below, to show that installing a new object does not change
    // or free one still in use.
    auto before = holder.Get();

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                auto snapshot = holder.Get();
                // A snapshot mixed from two loads, say Number 100 with Twice 400, breaks the
                // doubling. The name shows that the defaults never appear between two loads.
                if (!snapshot || snapshot->Sample.Twice != snapshot->Sample.Number * 2 ||
                    snapshot->Sample.Name != u"file")
                    ++torn;
            }
        });
    }
    // Goes round 1.ini, 2.ini and 3.ini, so each load installs figures that differ from the ones
    // before.
    for (int round = 0; round < 300; ++round)
        holder.LoadFromFile(folder + QStringLiteral("%1.ini").arg(round % 3 + 1));
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(before->Sample.Number, 100);  // the first snapshot still shows its own object
}
