#pragma once
#include <QByteArray>
#include <QString>

#include "support/QtPrinters.h"

namespace test {

// The data root of this test process: a folder in the process's own temporary folder (support/OwnFolder.h),
// removed when the process ends; with QUILLMATE_TEST_KEEP_ROOT set, a folder this process makes below that
// one, kept. A process whose folder cannot be made stops with one line before any test runs.
QString ProcessDataRoot();

// A fresh empty folder in the process's temporary folder. One made while a test runs is removed with
// everything in it when that test ends (support/LeftoverReset.h); one made outside a test lasts as long as
// the process.
QString NewTempFolder();

// A fresh empty folder that lasts as long as the process, for what a test keeps for the later tests of the
// process (a store built once and copied by each test).
QString NewLastingFolder();

// Removes a folder tree of this process's own (support/OwnFolder.h): a folder below the process's
// temporary folder or a folder it made itself. Any other is refused and the process stops.
void RemoveFolder(const QString& folder);

// The listener's side of NewTempFolder: from TestStarted on, the folders made are the test's, and
// RemoveTestFolders removes them and ends the test's part.
void TestStarted();
void RemoveTestFolders();

// The path of a fixture file in tests/data.
QString DataFile(const QString& name);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

}  // namespace test
