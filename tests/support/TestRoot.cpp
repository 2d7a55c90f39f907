#include "support/TestRoot.h"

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
    const QString root = ProcessTempDir().path() + QStringLiteral("/root/");
    QDir().mkpath(root);
    return root;
}

QString NewTempFolder() {
    static std::atomic<int> counter{0};
    const QString folder = ProcessTempDir().path() + QStringLiteral("/t%1/").arg(counter++);
    QDir().mkpath(folder);
    return folder;
}

QString DataFile(const QString& name) {
    return QStringLiteral(QUILLMATE_TEST_DATA_DIR "/") + name;
}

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
