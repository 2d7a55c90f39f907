#pragma once
#include <QByteArray>
#include <QString>

#include "support/QtPrinters.h"

namespace test {

// The data root of this test process: a fresh temporary folder, removed when the process ends; with
// QUILLMATE_TEST_KEEP_ROOT set, a folder of this process below it, kept.
QString ProcessDataRoot();

// A fresh empty folder below the process's temporary area.
QString NewTempFolder();

// The path of a fixture file in tests/data.
QString DataFile(const QString& name);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

}  // namespace test
