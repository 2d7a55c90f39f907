#pragma once
// The batch edit dialog over a real member: the goods editor's fixture (the real user centre, the member
// logged in over a temporary program folder, goods stored in its stock group, scripted message boxes),
// a dialog opened on stock positions, its controls found by id, and the stored rows read back.

#include "app/widgets/BatEidtBasePropPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "tests/goodseditor_widgets/EditorWindowFixture.h"

#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace test {

// The page's (or dialog's) control with that id; null when it has none.
template <typename Widget>
Widget* FindControl(QWidget* parent, int id) {
    for (Widget* widget : parent->findChildren<Widget*>())
        if (GetControlId(widget) == id)
            return widget;
    return nullptr;
}

class BatchEditTest : public EditorWindowTest {
protected:
    // A dialog for the operation over the stock goods at the positions; `saves` counts the list reloads.
    std::unique_ptr<CBatEditMainDlg> Batch(batchedit::EOperation operation, std::vector<int32_t> positions) {
        SBatchEditSource source;
        source.group = [this] { return stock; };
        source.positions = [positions] { return positions; };
        source.saved = [this] { ++listReloads; };
        return std::make_unique<CBatEditMainDlg>(operation, std::move(source));
    }

    // Stores `count` goods whose titles are "<prefix><n>"; returns their ClientIds.
    std::vector<QString> StoreTitled(int count, const QString& prefix = QStringLiteral("纯棉短袖T恤")) {
        std::vector<QString> ids;
        for (int n = 1; n <= count; ++n)
            ids.push_back(StoreGoods(n, [&](SGoodsRecord& goods) { goods.Title = prefix + QString::number(n); }));
        return ids;
    }

    static QString Cell(const CBatEditMainDlg& dialog, int row, int column) {
        const QTableWidgetItem* item = dialog.GoodsList()->item(row, column);
        return item ? item->text() : QString();
    }

    static CBatEidtBasePropPage* FirstPage(const CBatEditMainDlg& dialog) {
        return dialog.Pages().empty() ? nullptr : dialog.Pages().front();
    }

    int listReloads = 0;
};

}  // namespace test
