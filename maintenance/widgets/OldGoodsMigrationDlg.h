#pragma once
// The windows of the old goods migration: the progress dialog of the layout migration that the goods
// store starts at login (CUserDB::InstallMigrationRunner), and the message box that tells the seller the
// property id map could not be read.
//
// UI thread only, except the map notice, which any thread may raise: from a worker it is shown on the UI
// thread through the call window while the worker waits.

#include "maintenance/OldGoodsMigration.h"

#include <QString>

#include <functional>

class QWidget;

// Shows the shared progress dialog with `title` while `work` runs on a worker thread, and returns once
// both have ended. The dialog closes when the worker ends, however early that is and whatever it reported
// (also when it ended before the dialog was painted, or by an exception).
void RunMigrationDialog(const QString& title, const std::function<void(const MigrationPercentSink& percent)>& work);

// The store's migration runner: the dialog over MigrateOldUserDb for the store's moved-aside file; the
// store's done event is set when it returns. A copy that did not happen is then told in a message box
// with its reason and the moved file's path.
void RunOldGoodsMigration(CUserDB& store, const QString& title);

// Shows the map file's failure as an error message box; from a worker through the call window.
void ShowPropertyMapLoadFailure(const QString& text);

// Installs the runner, the map notice and the member data import's copy (the application core, at
// start-up); the uninstall removes them.
void InstallOldGoodsMigration();
void UninstallOldGoodsMigration();
