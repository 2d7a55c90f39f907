#include "support/TestRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

namespace test {
namespace {

QTemporaryDir& ProcessTempDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillmate-test-XXXXXX"));
    return dir;
}

}  // namespace

QString ProcessDataRoot() {
    // A suite whose logs are checked afterwards (the live suites, for the secrets check) is given a
    // folder to keep its data root in: one per process, left in place when the process ends.
    const QString kept = qEnvironmentVariable("QUILLMATE_TEST_KEEP_ROOT");
    const QString root = kept.isEmpty() ? ProcessTempDir().path() + QStringLiteral("/root/")
                                        : kept + QStringLiteral("/%1-%2/")
                                                     .arg(QCoreApplication::applicationName())
                                                     .arg(QCoreApplication::applicationPid());
    QDir().mkpath(root);
    return root;
}

QString NewTempFolder() {
    static std::atomic<int> counter{0};
    const QString folder = ProcessTempDir().path() + QStringLiteral("/t%1/").arg(counter++);
    QDir().mkpath(folder);
    return folder;
}

QString DataFile(const QString& name) { return QStringLiteral(QUILLMATE_TEST_DATA_DIR "/") + name; }

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

}  // namespace test
