#include "support/LeftoverReset.h"

#include "support/OwnFolder.h"
#include "support/TestRoot.h"

#include "common/ConfigHolder.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace test {
namespace {

std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

// The files this process holds open for appending: the logs whose writers live as long as the process,
// by their device and inode.
QSet<QPair<dev_t, ino_t>> FilesOpenForAppending() {
    QSet<QPair<dev_t, ino_t>> files;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& descriptor :
         descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile info(QStringLiteral("/proc/self/fdinfo/") + descriptor.fileName());
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("flags:"))
                continue;
            bool ok = false;
            const int flags = line.mid(6).trimmed().toInt(&ok, 8);
            struct stat status = {};
            if (ok && (flags & O_APPEND) != 0 && stat(QFile::encodeName(descriptor.absoluteFilePath()), &status) == 0)
                files.insert({status.st_dev, status.st_ino});
        }
    }
    return files;
}

// The text of a CXException the framework caught as an unknown exception; empty for any other.
std::string CaughtXExceptionText() {
    const std::exception_ptr caught = std::current_exception();
    if (!caught)
        return {};
    try {
        std::rethrow_exception(caught);
    } catch (const CXException& e) {
        return QStringLiteral("CXException %1: %2%3 (raised at %4:%5)")
            .arg(e.Code, e.Desc, e.ExtraDesc.isEmpty() ? QString() : QStringLiteral(" [") + e.ExtraDesc + u']',
                 e.SourceFile)
            .arg(e.Line)
            .toStdString();
    } catch (...) {
    }
    return {};
}

class CLeftoverReset : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
        // The framework reports from inside its own catch, where the exception is still at hand.
        if (!result.failed() || std::string(result.message()).find("Unknown C++ exception") == std::string::npos)
            return;
        const std::string text = CaughtXExceptionText();
        if (!text.empty()) {
            std::printf("The unknown exception is a %s\n", text.c_str());
            std::fflush(stdout);
        }
    }

    void OnTestStart(const testing::TestInfo&) override { TestStarted(); }

    void OnTestEnd(const testing::TestInfo&) override {
        InstallSessionValidator({});
        InstallMemberDirectory(nullptr);
        InstallDataServiceHooks(nullptr);
        for (const auto& reset : Resets())
            reset();
        EmptyDataRoot();
        RemoveTestFolders();
        ForgetLoadedSettings();
    }
};

}  // namespace

void InstallLeftoverReset() { testing::UnitTest::GetInstance()->listeners().Append(new CLeftoverReset); }

bool AddLeftoverReset(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
    return true;
}

void EmptyDataRoot() {
    // Every file goes but the logs: those the process still appends to are emptied in place, and a kept
    // root's logs stay as they are, for the secrets check that reads them after the run.
    const QSet<QPair<dev_t, ino_t>> appending = FilesOpenForAppending();
    const bool keepLogs = !qEnvironmentVariableIsEmpty("QUILLMATE_TEST_KEEP_ROOT");
    const bool emptied = ownfolder::EmptyFolder(ProcessDataRoot(), [&](const QString& path, const struct stat& status) {
        if (keepLogs && path.endsWith(QLatin1String(".log")))
            return ownfolder::EFileChoice::Keep;
        if (appending.contains({status.st_dev, status.st_ino}))
            return ownfolder::EFileChoice::Truncate;
        return ownfolder::EFileChoice::Remove;
    });
    if (!emptied)
        std::printf("The data root %s could not be emptied whole after the test\n", qPrintable(ProcessDataRoot()));
}

}  // namespace test
