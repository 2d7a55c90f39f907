// Every file of tests/fuzz/corpus/<target>/ through its harness, in the ordinary build: the seeds and
// every input that once found a fault keep being tried without clang or libFuzzer.

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "zvclient/ZVLog.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace {

const QString kCorpus = QStringLiteral(QUILLMATE_FUZZ_CORPUS_DIR);

QString g_replaying;

void FailTheTest(const std::string& what) { ADD_FAILURE() << g_replaying.toStdString() << ": " << what; }

class CorpusReplay : public testing::TestWithParam<SFuzzTarget> {
protected:
    void SetUp() override {
        SetFuzzFailureHandler(FailTheTest);
        zvlog::SetObserver([](EZVLogLevel, const std::string&) {});  // bad frames are logged by the million
    }
    void TearDown() override {
        zvlog::SetObserver(nullptr);
        SetFuzzFailureHandler(nullptr);
    }
};

TEST_P(CorpusReplay, EveryFileKeepsItsProperty) {
    const SFuzzTarget& target = GetParam();
    const QDir folder(kCorpus + u'/' + QString::fromLatin1(target.name));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << folder.path().toStdString();
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        g_replaying = QString::fromLatin1(target.name) + u'/' + name;
        EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0)
            << g_replaying.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, testing::ValuesIn(FuzzTargets()),
                         [](const testing::TestParamInfo<SFuzzTarget>& info) { return std::string(info.param.name); });

// A corpus folder without a target would never be replayed.
TEST(CorpusFolders, EachBelongsToATarget) {
    std::set<QString> names;
    for (const SFuzzTarget& target : FuzzTargets())
        EXPECT_TRUE(names.insert(QString::fromLatin1(target.name)).second) << target.name << " twice";
    for (const QString& folder : QDir(kCorpus).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(names.count(folder)) << folder.toStdString() << " has no fuzz target";
}

// The harnesses see empty and one-byte inputs first when libFuzzer starts; so do they here.
TEST(CorpusFolders, TinyInputsKeepEveryProperty) {
    SetFuzzFailureHandler(FailTheTest);
    zvlog::SetObserver([](EZVLogLevel, const std::string&) {});
    for (const SFuzzTarget& target : FuzzTargets()) {
        g_replaying = QString::fromLatin1(target.name) + QStringLiteral(" tiny");
        for (int byte = -1; byte < 256; ++byte) {
            const uint8_t one = uint8_t(byte);
            target.run(&one, byte < 0 ? 0 : 1);
        }
    }
    zvlog::SetObserver(nullptr);
    SetFuzzFailureHandler(nullptr);
}

}  // namespace
