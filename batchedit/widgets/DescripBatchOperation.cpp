/*
 * Connects the description editor to the batch edit dialog. CreatePages hands the goods' texts to
 * a CDescripOperation, rebuilds the goods list around a match column and ties the editor's signals
 * to the list, the tabs and the save button. Apply then copies the edited descriptions back to the
 * working goods by position, so both sides have to keep the same order.
 */
#include "batchedit/widgets/DescripBatchOperation.h"

#include "app/core/CategoryFeatures.h"
#include "batchedit/widgets/BatchEditHost.h"
#include "batchedit/widgets/BatchOperationPlugin.h"
#include "batchedit/widgets/DescripOperation.h"
#include "batchedit/widgets/DescripPages.h"
#include "common/MainLanguage.h"
#include "common/StoreFault.h"
#include "common/XException.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <map>

namespace {

// Takes the place of the current-value column, which CreatePages removes before this one is
// inserted.
constexpr int kMatchColumn = IBatchEditHost::kCurrentColumn;

QString MatchColumnHeader() {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    const QString text = lang ? lang->Strings.DescMatchColumn : QString();
    return text.isEmpty() ? CMainLanguage::BuiltIn().Strings.DescMatchColumn : text;
}

// The table takes ownership of the header item. A newly inserted column has no cell items, so
// readers of its cells have to expect null.
void InsertMatchColumn(QTableWidget* list, int width) {
    list->insertColumn(kMatchColumn);
    list->setHorizontalHeaderItem(kMatchColumn, new QTableWidgetItem(MatchColumnHeader()));
    list->setColumnWidth(kMatchColumn, width);
}

class CDescriptionOperation : public IBatchOperation {
public:
    using IBatchOperation::IBatchOperation;

    // Titles and descriptions are gathered in the order of the working goods; that order links
    // list rows, match texts and descriptions from here on.
    std::vector<CBatEidtBasePropPage*> CreatePages(IBatchEditHost& host) override {
        const std::vector<SGoodsRecord>& goods = host.WorkingGoods();
        QStringList descriptions;
        QStringList titles;
        descriptions.reserve(qsizetype(goods.size()));
        titles.reserve(qsizetype(goods.size()));
        for (const SGoodsRecord& record : goods) {
            descriptions.append(record.Description);
            titles.append(record.Title);
        }
        m_operation = new CDescripOperation(host.Window(), descriptions, titles);
        m_operation->SetTemplatePath(FirstGoodsTemplatePath(goods));

        // The list shows how often each goods matched instead of values.
        QTableWidget* list = host.GoodsList();
        // The new-value column goes first, so that the index of the current-value column is still
        // right for the next call.
        list->removeColumn(IBatchEditHost::kNewColumn);
        list->removeColumn(IBatchEditHost::kCurrentColumn);
        list->setColumnWidth(IBatchEditHost::kTitleColumn, 300);
        InsertMatchColumn(list, 200);

        CDescripOperation* operation = m_operation;
        // The list is the connection's context object, so Qt drops the connection when the list is
        // destroyed.
        QObject::connect(operation, &CDescripOperation::matchCountsShown, list,
                         [list, operation](const QStringList& texts) {
                             // Without the match column the same index could name no column or a
                             // wrong one, so the texts are ignored on the other pages.
                             if (!CDescripOperation::HasMatchColumn(operation->ActivePage()))
                                 return;
                             // Stops at the shorter of the two, as texts and rows are counted
                             // separately. setItem replaces and deletes the item that was there.
                             for (int row = 0; row < texts.size() && row < list->rowCount(); ++row)
                                 list->setItem(row, kMatchColumn, new QTableWidgetItem(texts[row]));
                         });
        QObject::connect(operation, &CDescripOperation::matchColumnCleared, list, [list, operation] {
            if (!CDescripOperation::HasMatchColumn(operation->ActivePage()) || list->columnCount() <= kMatchColumn)
                return;
            // Cells that never got a text have no item and are skipped.
            for (int row = 0; row < list->rowCount(); ++row)
                if (QTableWidgetItem* item = list->item(row, kMatchColumn))
                    item->setText(QString());
        });
        QPushButton* save = host.SaveButton();
        QObject::connect(operation, &CDescripOperation::saveEnabled, save, &QPushButton::setEnabled);
        // Keeps the column in step with the page shown. Moving between two pages that both use it
        // leaves the column and its texts alone; leaving for another page removes it, and coming
        // back starts with an empty one.
        QObject::connect(host.Tabs(), &QTabWidget::currentChanged, operation, [list, operation](int index) {
            // Has to be read before SetActivePage below, while the operation still names the page
            // being left.
            const bool had = CDescripOperation::HasMatchColumn(operation->ActivePage());
            const bool has = CDescripOperation::HasMatchColumn(index);
            if (had && !has)
                list->removeColumn(kMatchColumn);
            else if (!had && has)
                InsertMatchColumn(list, 300);
            operation->SetActivePage(index);
        });

        // Room for the source edits; a maximise box for long descriptions.
        QWidget* window = host.Window();
        window->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
        window->resize(GrownDescriptionDialogSize(window->size()));
        const auto& pages = m_operation->Pages();
        return {pages.begin(), pages.end()};
    }

    // The value columns are gone from the list, so there is no value to show.
    QString ShownValue(const SGoodsRecord&) const override { return {}; }

    // Without pages there is nothing to change, and the call counts as a success.
    bool Apply(IBatchEditHost& host, int mode) override {
        if (!m_operation)
            return true;
        // The change starts from the descriptions as loaded; a reset of the working goods (Redo) restores
        // them in the operation too.
        m_operation->Apply((mode & batchedit::kShowNewValues) != 0);
        std::vector<SGoodsRecord>& goods = host.WorkingGoods();
        const QStringList& working = m_operation->WorkingDescriptions();
        // Copies by position and stops at the shorter side, so goods without a matching text keep
        // their description.
        for (size_t i = 0; i < goods.size() && qsizetype(i) < working.size(); ++i)
            goods[i].Description = working[qsizetype(i)];
        return true;
    }

    CDescripOperation* Operation() const { return m_operation; }

private:
    // Takes the template path from the category of the first goods, and that one path serves the
    // whole batch. An empty batch, a category id of 0 or less, or a category without the feature
    // gives an empty path.
    static QString FirstGoodsTemplatePath(const std::vector<SGoodsRecord>& goods) {
        if (goods.empty() || goods.front().CategoryId <= 0)
            return {};
        std::map<QString, QString> features;
        try {
            GetCategoryFeatures(goods.front().CategoryId, features);
        } catch (const CXException& failure) {
            // No member store, no template; a store that cannot be read is told as it is.
            if (StoreFaultOf(failure) != EStoreFault::None)
                throw;
            return {};
        }
        const auto found = features.find(QStringLiteral("desc_guide_c"));
        return found == features.end() ? QString() : found->second;
    }

    CDescripOperation* m_operation = nullptr;
};

}  // namespace

std::unique_ptr<IBatchOperation> MakeDescriptionOperation(batchedit::EOperation operation) {
    return std::make_unique<CDescriptionOperation>(operation);
}

// A dialog of 900 by 601 becomes 1200 by 841: 900 + 300, and 601 + 240.4 with the fraction cut
// off.
QSize GrownDescriptionDialogSize(const QSize& size) {
    return {size.width() + size.width() / 3, int(size.height() + size.height() / 2.5)};
}
