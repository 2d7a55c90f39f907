#pragma once
// What the batch editor's field pages share: the catalogue texts they show, the logged-in member's
// category paths and user info, and the blue labels of their notes. UI thread only.

#include "common/MainLanguage.h"
#include "common/widgets/WindowTexts.h"

#include <QString>

#include <cstdint>

class QLabel;
class QWidget;
struct SUserInfo;

namespace batchedit {

QString StringText(QString SStringTexts::*key);
QString MessageText(QString SMessageTexts::*key, XArgs values = {});
// The caption of the batch editor's message boxes: the application's name.
QString AppCaption();
// The full path of the logged-in member's category; empty without one.
QString CategoryPath(int64_t categoryId);
// The logged-in member's user info; a default record while nobody is logged in.
SUserInfo MemberUserInfo();
// A label for notes: blue, wrapping.
QLabel* MakeNoteLabel(QWidget* parent, int controlId);
// Puts the texts of the page's catalogue section on it (keyed by section name).
void ApplyPageTexts(QWidget* page, const TextMap& section);

}  // namespace batchedit
