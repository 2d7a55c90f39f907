#pragma once
// The open-file dialog for pictures on the seller's disk (JPEG, GIF, PNG), as the goods editor's pages and
// the picture insert dialog ask for them. UI thread only.

#include <QStringList>

class QWidget;

// The chosen existing picture files (at most one unless `several`); empty when the seller cancels.
QStringList ChooseLocalPictures(QWidget* parent, bool several = false);
