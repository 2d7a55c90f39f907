#pragma once
// The category description template's commands that the goods editor's description page and the batch
// editor's new-content page share: keeping the template in a file the seller chooses, and telling the
// seller why a template could not be had. UI thread only.

#include <QString>

class QWidget;

// Asks where to keep the template at `templatePath` (relative segments on the picture server) and
// downloads it there; a failed download is shown and leaves an earlier file of the chosen name as it was.
// Nothing happens for an empty path, one that gives no address, or when the seller cancels.
void DownloadTemplateToChosenFile(QWidget* parent, const QString& templatePath);

// The text of the template at `templatePath` to insert into a description; empty when there is no path or
// no text, or when the download failed, which is shown with its reason.
QString TemplateTextToInsert(QWidget* parent, const QString& templatePath);

// The warning that a template was not downloaded, with the reason.
void ShowTemplateFailure(QWidget* parent, const QString& reason);
