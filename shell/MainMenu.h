#pragma once
// The main window's menu bar as the program builds it: every item with its command id and built-in
// text (the catalogue section "MainMenu" replaces the texts), the web-entry menu's list parsed from the
// catalogue, and the language menu's items. UI thread only.

#include <QKeySequence>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;

// One web entry of the catalogue's "WebSite" text.
struct SWebEntry {
    QString Text;  // the menu text, ending with ')'
    QString Url;
};

// Reads the "WebSite" text: entries separated by single blanks, each a menu text up to and including
// its first ')' followed directly by its address, which runs to the next blank (the last to the end).
// Parsing stops at the first entry without a ')' and after `maxEntries` entries.
std::vector<SWebEntry> ParseWebSiteEntries(const QString& text, int maxEntries);

// Fills an empty menu bar with the built-in menus. The web-entry menu is the sixth top-level menu.
void BuildMainMenu(QMenuBar* bar);

// Appends a command item carrying its id.
QAction* AddCommandItem(QMenu* menu, int commandId, const QString& text, const QKeySequence& shortcut = {});

// The action of a command anywhere below the menu bar (or menu); null when there is none.
QAction* FindCommandAction(QWidget* menu, int commandId);
