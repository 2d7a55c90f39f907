/*
 * Builds the progress bar, result list and status bar for the sync dialogs, and stacks such
 * widgets into layouts. LayOut takes the SParts that AddParts returned, while
 * LayOutProgressWithCancel takes widgets its caller created itself. During a run ShowProgress
 * carries the counters into the bar. FindMarkedGoods uses none of the widgets: it collects what a
 * run over marked goods needs, before there is a dialog.
 */
#include "goodssync/widgets/SyncDialogParts.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/widgets/GradientProgressBar.h"
#include "app/widgets/XStatusBar.h"
#include "common/widgets/ControlIds.h"
#include "goodssync/widgets/SyncResultList.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kProgressId = 1084;
constexpr int kListId = 1104;
constexpr int kStatusBarId = 0xE801;

}  // namespace

namespace sync_dialog {

SParts AddParts(QWidget* parent, const SLook& look, const SColumns& columns) {
    SParts parts;
    parts.Progress = new CGradientProgressBar(parent);
    SetControlId(parts.Progress, kProgressId);
    parts.Progress->SetColors(look.ProgressBack, look.ProgressStart, look.ProgressEnd, look.ProgressText);
    parts.Progress->setTextVisible(look.ShowProgressText);
    parts.Progress->setAlignment(Qt::AlignCenter);
    // One step at value 0 draws as an empty bar; a range of 0 to 0 would be Qt's busy indicator
    // instead.
    parts.Progress->setRange(0, 1);
    parts.Progress->setValue(0);
    // A hidden widget takes no room in a box layout, so the list has that space until the bar is
    // shown.
    parts.Progress->hide();

    parts.List = new CSyncResultList(parent);
    SetControlId(parts.List, kListId);
    parts.List->SetColumns(columns.Number, columns.Title, columns.Message, look.NumberColumnWidth,
                           look.TitleColumnWidth, look.MessageColumnWidth);

    parts.StatusBar = new CXStatusBar(parent);
    SetControlId(parts.StatusBar, kStatusBarId);
    parts.StatusBar->AddPane(0, true);
    parts.StatusBar->setSizeGripEnabled(false);
    parts.StatusBar->setFixedHeight(look.StatusBarHeight);
    return parts;
}

void LayOutProgressWithCancel(QDialog* dialog, QWidget* progress, QPushButton* cancel, CXStatusBar* statusBar,
                              int minimumWidth) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 12);
    body->addWidget(progress);
    body->addSpacing(12);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(dialog);
    // The outer layout has no margins, so the status bar touches the dialog's edges; only the body
    // is inset.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body, 1);
    layout->addWidget(statusBar);
    dialog->setMinimumWidth(minimumWidth);
}

QVBoxLayout* LayOut(QDialog* dialog, const SParts& parts, QHBoxLayout* buttons) {
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 6);
    body->addWidget(parts.Progress);
    // The list has the body's only stretch factor, so added height goes to it.
    body->addWidget(parts.List, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body, 1);
    layout->addWidget(parts.StatusBar);
    // The caller needs the body, not the outer layout, to insert its rows above the progress bar.
    return body;
}

void ShowProgress(CGradientProgressBar* bar, int total, int current) {
    // The range goes first because QProgressBar ignores a value outside it: from the initial 0 to
    // 1, total 20 and current 5 must widen the range before 5 is accepted.
    if (bar->minimum() != 0 || bar->maximum() != total)
        bar->setRange(0, total);
    if (bar->value() != current)
        bar->setValue(current);
}

// The caller picks the list by passing a pointer to the ILoginedUser method that fills the row
// ids.
std::optional<SMarkedGoods> FindMarkedGoods(void (ILoginedUser::*marked)(std::vector<int64_t>& rowIds)) {
    IUserCenter* center = GetUserCenter();
    SMarkedGoods found;
    found.User = center ? center->GetLoginedUser() : nullptr;
    found.Goods = GetWebKissGoods();
    if (!found.User || !found.Goods)
        return std::nullopt;
    (found.User->*marked)(found.RowIds);
    if (found.RowIds.empty())
        return std::nullopt;
    return found;
}

}  // namespace sync_dialog
