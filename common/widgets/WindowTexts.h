#pragma once
// Putting catalogue texts on windows and menus: the one way a dialog, a property page, the main window
// or a menu takes the texts of its section of the UI text catalogue.
//
// Window sections hold "Title" (the caption), "Font" (a face name, a comma and a height as the platform
// font call takes it: negative asks for a character height, positive for a cell height) and "IDC_<id>"
// (the text of the direct child control with that control id). Menu sections hold "IDM_<command id>"
// for items and "SUB_<n>" for pop-up menus, numbered breadth first. Texts are put on as they stand:
// nothing here formats them.

#include "common/CatalogueText.h"
#include "common/SettingsBinding.h"

#include <QFont>
#include <QString>

#include <optional>

class QWidget;

// The flags of ApplyDialogTexts. Applying the section is the only use there is.
inline constexpr int kApplyDialogTexts = 0;

// Puts a window section on a window:
// 1. "Title", when present, becomes the caption, also when it is empty;
// 2. a "Font" with a face makes a new font for the window's font object, which keeps what it held when
//    no font can be made of the value;
// 3. the font the object holds, if any, is set on the window;
// 4. each direct child with a control id takes the text of its "IDC_<id>" key when the key is present
//    (also when empty), and the font the object holds.
// The font object belongs to the window and lives as long as it does.
void ApplyDialogTexts(QWidget* window, const TextMap& section, std::optional<QFont>& font,
                      int flags = kApplyDialogTexts);

// Puts a menu section on a menu (a QMenu or a QMenuBar) and every pop-up menu below it. Menus are
// visited breadth first; a pop-up item's key is "SUB_<n>", n counting the menus queued so far (the
// start menu included, so the first pop-up met is 1); a command item's key is "IDM_<command id>";
// separators and items without a command are skipped. An absent or empty text leaves the caption.
void ApplyMenuTexts(QWidget* menu, const TextMap& section);
