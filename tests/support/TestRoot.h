#pragma once
#include <QByteArray>
#include <QString>

namespace test {

// The data root of this test process: a fresh temporary folder, removed when the process ends.
QString ProcessDataRoot();

// A fresh empty folder below the process's temporary area.
QString NewTempFolder();

// The path of a fixture file in tests/data.
QString DataFile(const QString& name);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

}  // namespace test

#include <ostream>

// Readable values in failure messages.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
