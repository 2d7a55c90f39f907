#include "support/LeftoverReset.h"

#include "support/TestRoot.h"

#include "common/ConfigHolder.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>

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

// The files this process holds open for appending: the logs whose writers live as long as the process.
QSet<QString> FilesOpenForAppending() {
    QSet<QString> files;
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
            if (ok && (flags & O_APPEND) != 0)
                files.insert(QFileInfo(descriptor.symLinkTarget()).absoluteFilePath());
        }
    }
    return files;
}

// Empties the folder but for the logs: those the process still appends to are emptied in place, and with
// `keepLogs` every log stays as it is.
void EmptyFolder(const QDir& folder, const QSet<QString>& appending, bool keepLogs) {
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink()) {
            EmptyFolder(QDir(entry.absoluteFilePath()), appending, keepLogs);
            folder.rmdir(entry.fileName());  // stays when it holds a log
        } else if (keepLogs && entry.suffix() == u"log") {
            continue;
        } else if (appending.contains(entry.absoluteFilePath())) {
            QFile::resize(entry.absoluteFilePath(), 0);
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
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

    void OnTestEnd(const testing::TestInfo&) override {
        InstallSessionValidator({});
        InstallMemberDirectory(nullptr);
        InstallDataServiceHooks(nullptr);
        for (const auto& reset : Resets())
            reset();
        EmptyDataRoot();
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
    // A kept root's logs are read by the secrets check after the run.
    EmptyFolder(QDir(ProcessDataRoot()), FilesOpenForAppending(),
                !qEnvironmentVariableIsEmpty("QUILLMATE_TEST_KEEP_ROOT"));
}

}  // namespace test
