#pragma once
// One run of the member's data import or backup, as the main window's and the goods list's commands
// start it: the checks, the path dialog, the progress dialog, the outcome message, and after a replace
// the rebuilt views. The import goes into the group the goods list shows, else the one the group tree has
// selected, which must be under the stock group. Returns the result code (EUserDataResult, maintenance/DBInOutRules.h);
// on kUserDataReplacedToUpgrade the caller runs the data upgrade over the rows without a numeric item id.
//
// Works on the logged-in member (nothing is done without one). UI thread only.

#include <cstdint>

class IWorkspaceHost;

// `mode`: kUserDataMerge for an import (the path dialog offers merge and replace), kUserDataBackup for a
// backup.
int32_t RunUserDataInOut(int32_t mode, IWorkspaceHost& views);
