#pragma once
// Running the login dialog: at start-up and on re-login (ShowLoginDialog), and from a worker whose member
// session expired (ValidateSessionFromWorker, installed as the foundation's session validator).

#include <QString>

// Runs the login dialog modally on the UI thread with the member name offered; with `revalidation` it
// only renews the session of the member logged in. True when it ended with OK.
bool ShowLoginDialog(const QString& nick, bool revalidation);

// Renews the logged-in member's marketplace session, on the calling worker: silently with the kept login
// hash when the login service accepts it (the user info is read again), else through the login dialog in
// re-validation mode on the UI thread, waiting for the member without a time limit. False without a data
// service or a logged-in member, or when the member cancelled.
bool ValidateSessionFromWorker();

// Installs ValidateSessionFromWorker as the foundation's session validator; UninstallSessionValidation
// removes it.
void InstallSessionValidation();
void UninstallSessionValidation();
