#pragma once
// The embedded browser's process sandbox when the program runs as root. The browser's engine refuses to
// start its sandbox as root and then ends the whole process: the goods preview crashed, a login that
// needs the second verification quit with code 1, both without a word. Containers and CI machines run
// the program as root, so there the program switches the sandbox off itself and says so in its log and
// on the standard error; any other user keeps the sandbox.
//
// Called by main before the application object exists (the engine reads the switch when it starts, at
// the first browser window). Not thread-safe: it changes the process environment.

// Sets the switch when running as root and the environment does not already decide it; true when it
// was set now.
bool PrepareBrowserSandbox(bool runningAsRoot);
// The same for this process's effective user.
bool PrepareBrowserSandbox();
