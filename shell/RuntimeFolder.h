#pragma once
// The per-user runtime folder Qt asks for as the application object starts (it looks there for a display
// server's socket). A desktop session names it in XDG_RUNTIME_DIR; a console, a container or a virtual
// display started without a login session (`make run` under xvfb) names none, and Qt then puts a warning on
// the seller's terminal at every start. The program gives itself a private folder there instead, made as
// the session would make it: owned by this user, readable by nobody else.
//
// Called by main before the application object exists. Not thread-safe: it changes the process
// environment.

#include <QString>

// When XDG_RUNTIME_DIR is unset or empty, makes (or takes, when it is already this user's own private
// folder) `folder` and names it there; true when it was set now. A folder that is not a plain folder of
// this user with no access for others is never taken: the variable then stays unset.
bool PrepareRuntimeFolder(const QString& folder);
// The same with this user's folder under the system's temporary folder.
bool PrepareRuntimeFolder();
