#pragma once
// What the batch edit dialog (BatEditMainDlg.h) offers the operations that plug into it
// (BatchOperationPlugin.h): the working goods (every apply rule writes these), the base goods they are
// reset from, the goods list and its columns, the pages and the buttons. The operations see this face
// and never the dialog, so that the dialog and its operations do not include each other.
// UI thread only.

#include "database/GoodsRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CBatEidtBasePropPage;
class IGoodsGroup;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QWidget;

class IBatchEditHost {
public:
    // The goods list's columns.
    static constexpr int kIndexColumn = 0;
    static constexpr int kTitleColumn = 1;
    static constexpr int kCurrentColumn = 2;
    static constexpr int kNewColumn = 3;

    // The application's name: the caption of the operations' message boxes.
    static QString MessageCaption();

    // The window: the parent of the operation's pages and message boxes.
    virtual QWidget* Window() = 0;
    // The goods being edited, in list order; every apply rule writes these.
    virtual std::vector<SGoodsRecord>& WorkingGoods() = 0;
    // The goods as loaded (after filtering): the source of every reset.
    virtual const std::vector<SGoodsRecord>& BaseGoods() const = 0;
    // The goods list positions of the working goods, beside them.
    virtual const std::vector<int32_t>& SelectedPositions() const = 0;
    // How many selected goods the operation did not keep.
    virtual int32_t DroppedCount() const = 0;
    // Their titles, in list order.
    virtual const QStringList& DroppedTitles() const = 0;
    // The number of goods selected when the dialog opened.
    virtual int32_t SelectedCount() const = 0;
    virtual IGoodsGroup* Group() const = 0;
    // Working goods := base goods (rules that derive the new value from the old one start here, so
    // repeated Previews never accumulate).
    virtual void ResetWorkingGoods() = 0;
    // One row per working goods (index, title, current value); column 3 emptied.
    virtual void FillGoodsList() = 0;
    // The operation's shown value of every working goods into the column.
    virtual void ShowColumnValues(int column) = 0;
    // The pages in tab order; the first one's changed columns are what Save writes.
    virtual const std::vector<CBatEidtBasePropPage*>& Pages() const = 0;
    virtual QTableWidget* GoodsList() const = 0;
    virtual QTabWidget* Tabs() const = 0;
    virtual QPushButton* PreviewButton() const = 0;
    virtual QPushButton* SaveButton() const = 0;

protected:
    ~IBatchEditHost() = default;
};
