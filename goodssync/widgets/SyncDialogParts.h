#pragma once
// What the goods download and upload dialogs share below their own controls: the progress bar in the
// colours of the dialog's window settings (hidden until a run), the result list, the status bar, and the
// layout that stacks them over the buttons; and what the dialogs over the marked goods look up before they
// open. UI thread only.

#include "common/GuiConfig.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CGradientProgressBar;
class ILoginedUser;
class IWebKissGoods;
class CSyncResultList;
class CXStatusBar;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace sync_dialog {

// What a dialog's section of the window settings says about these parts.
struct SLook {
    QColor ProgressBack;
    QColor ProgressStart;
    QColor ProgressEnd;
    QColor ProgressText;
    bool ShowProgressText = true;
    int StatusBarHeight = 0;
    int NumberColumnWidth = 0;
    int TitleColumnWidth = 0;
    int MessageColumnWidth = 0;
};

// The sections of the two dialogs carry the same keys.
template <class TSection>
SLook LookOf(const TSection& section) {
    SLook look;
    look.ProgressBack = QColorFromColorref(section.ProgressBkColor);
    look.ProgressStart = QColorFromColorref(section.ProgressStartColor);
    look.ProgressEnd = QColorFromColorref(section.ProgressEndColor);
    look.ProgressText = QColorFromColorref(section.ProgressTextColor);
    look.ShowProgressText = section.ShowProgressText != 0;
    look.StatusBarHeight = section.StatusBarHeight;
    look.NumberColumnWidth = section.ErrorListColumnNoWidth;
    look.TitleColumnWidth = section.ErrorListColumnTitleWidth;
    look.MessageColumnWidth = section.ErrorListColumnMsgWidth;
    return look;
}

struct SParts {
    CGradientProgressBar* Progress = nullptr;
    CSyncResultList* List = nullptr;
    CXStatusBar* StatusBar = nullptr;
};

// The list's column titles.
struct SColumns {
    QString Number;
    QString Title;
    QString Message;
};

SParts AddParts(QWidget* parent, const SLook& look, const SColumns& columns);

// Lays the dialog out: its own rows (the caller inserts them at the top of the returned body), the
// progress bar, the list taking the room left, the buttons, and the status bar along the bottom edge.
QVBoxLayout* LayOut(QDialog* dialog, const SParts& parts, QHBoxLayout* buttons);

// Lays out the small progress dialogs (the reference-data update, the update of chosen goods): the progress
// bar with the cancel button at its right below it, and the status bar along the bottom edge.
void LayOutProgressWithCancel(QDialog* dialog, QWidget* progress, QPushButton* cancel, CXStatusBar* statusBar,
                              int minimumWidth);

// The run's counters into the bar, touching it only where they changed.
void ShowProgress(CGradientProgressBar* bar, int total, int current);

// What a dialog over the goods marked for a run (the upload, the picture move) opens on.
struct SMarkedGoods {
    ILoginedUser* User = nullptr;
    IWebKissGoods* Goods = nullptr;
    std::vector<int64_t> RowIds;  // the marked goods, as `marked` lists them
};

// The logged-in member, the data service's goods face and the member's goods that `marked` lists; nothing
// without a member, a data service or a marked goods, and then no dialog opens.
std::optional<SMarkedGoods> FindMarkedGoods(void (ILoginedUser::*marked)(std::vector<int64_t>& rowIds));

}  // namespace sync_dialog
