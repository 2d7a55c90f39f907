#pragma once
// The dates of Qt's own file dialog in the program's language. Qt's file system model writes a file's date
// in the system's locale (the environment's LANG), not in the default locale the program sets: among Chinese
// texts the dialog read "17 Dec 2026". The proxy writes the date column in the default locale instead; every
// other cell, the sorting and the selection stay the model's. UI thread only.

class QFileDialog;

// Gives the dialog (Qt's widget-based one) the proxy; a native dialog of the desktop ignores it and formats
// by the desktop's settings.
void ShowFileDatesInProgramLocale(QFileDialog& dialog);
