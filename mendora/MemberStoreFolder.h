#pragma once
// Where the repair program's file dialog opens: among the main program's member folders, where the
// stores it repairs live, rather than wherever the program happened to be started. Any thread.

#include <QString>

class CAppPathes;

// The folder of the member who logged in last when the member folders hold it; else the one member
// folder when there is exactly one; else the member folders' own folder (Users/); empty when even that
// is missing, so the dialog opens where it would. A last login that could not name a member folder is
// passed over.
QString MemberStoreFolder(const CAppPathes& pathes, const QString& lastLoginUser);
