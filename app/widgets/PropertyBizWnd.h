#pragma once
// The category-property window of a goods (dialog 252): the key properties and the other properties of
// the goods' category in two trees, each property with its value editor (a drop-down, a group of check
// boxes or a text field), the standard-product buttons and the consumer-protection hints. The goods
// editor's basic page embeds it for one goods, the batch editor's property page in batch mode.
//
// Everything it shows is a CPropertyModel (app/core/PropertyModel.h); each edit goes to the model and the
// trees are shown again from it. The standard-product download runs its worker half on a worker thread
// under the progress dialog (ProcessDlg::RunWorker); the model and the trees change on the UI thread only.
// UI thread of the logged-in member.

#include "app/core/PropertyModel.h"
#include "app/core/StandardProduct.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CStaticColorable;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CPropertyBizWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDialogId = 252;
    static constexpr int kDownloadButtonId = 1274;
    static constexpr int kMallNoteId = 1538;
    static constexpr int kSearchButtonId = 1611;
    static constexpr int kNewProductButtonId = 1612;
    static constexpr int kHintId = 1494;
    static constexpr int kSignButtonId = 1628;
    static constexpr int kSignedButtonId = 1627;
    static constexpr int kTreeId = 1064;

    // Over the logged-in member's categories and goods store; without a member it shows empty trees.
    explicit CPropertyBizWnd(QWidget* parent = nullptr);
    ~CPropertyBizWnd() override;

    void SetBatchMode(bool batch);
    void SetCategory(int64_t categoryId, int32_t mode);
    void SetCategoryWithPairs(int64_t categoryId, const QByteArray& properties);
    void SetInputProperties(const QString& ids, const QString& text);
    void GetInputProperties(QString& ids, QString& text) const;
    void GetPropertyPairs(QByteArray& properties) const;
    void GetEditedProperties(std::vector<SEditedProperty>& edited) const;
    QString GetConditionText() const;
    // The required properties without a value, joined by ", ".
    QString GetMissingRequiredNames() const;
    void ClearTrees();
    void EnableActions(bool enable);
    void ApplyTexts();
    // The consumer-protection hints: the agreement, or the kind of the category's rule (0 none, 1..3).
    void ShowSignConsumerHint();
    void ShowPrepayHint(int32_t kind);
    // Downloads the product of the key values (the flag is handed on) and applies it; false when none was
    // applied, also when one was found that the seller may not use. `apply`: whether the goods fields
    // may take the product's title, description and price (not in batch mode).
    bool FetchStandardProduct(uint8_t flag, SStandardProductRecord& product, bool& apply);

    CPropertyModel* Model() { return m_model.get(); }
    QTreeWidget* KeyTreeWidget() const { return m_keyTree; }
    QTreeWidget* OtherTreeWidget() const { return m_otherTree; }
    QPushButton* DownloadButton() const { return m_download; }
    QPushButton* SearchButton() const { return m_search; }
    QPushButton* NewProductButton() const { return m_newProduct; }
    CStaticColorable* HintLabel() const { return m_hint; }
    CStaticColorable* MallNote() const { return m_mallNote; }

    // The value editor of an item as the trees show it now; null when the item has none.
    QWidget* EditorOf(const SPropertyItem& item) const;

    QSize sizeHint() const override { return QSize(640, 520); }

signals:
    // After every change of a value and after a product search.
    void propertiesChanged();
    // The download button of a single goods: the editor asks for the product through the basic page.
    void useStandardProduct();
    // A mall seller's product of a market-4 category ticks these sale values.
    void salePropertiesChanged(const QString& saleText);

public slots:
    void OnDownloadStandardProduct();
    void OnSearchProduct();
    void OnUploadNewProduct();
    void OnSignConsumer();
    void OnConsumerSigned();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowTrees();
    // Tab in the order the window reads: the first row's buttons, each tree followed by its editors.
    void ChainTabOrder();
    void AddRows(QTreeWidget* tree, QTreeWidgetItem* parent, SPropertyItem& item);
    QWidget* MakeEditor(SPropertyItem& item);
    void AfterEdit(bool keyItem);
    void UpdateActionButtons();
    void ApplyVisibility();
    void Layout();
    bool IsMallSeller() const;
    bool HasConsumerService() const;
    int32_t UserType() const;

    std::unique_ptr<CPropertyModel> m_model;
    QTreeWidget* m_keyTree = nullptr;
    QTreeWidget* m_otherTree = nullptr;
    QPushButton* m_download = nullptr;
    CStaticColorable* m_mallNote = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_newProduct = nullptr;
    CStaticColorable* m_hint = nullptr;
    QPushButton* m_sign = nullptr;
    QPushButton* m_signed = nullptr;
    int32_t m_prepayKind = 0;
    bool m_hintShown = false;
    // Counts the shows of the trees: an editor's late signal from an earlier show is ignored.
    uint64_t m_generation = 0;
    std::vector<std::pair<const SPropertyItem*, QWidget*>> m_editors;
};
