#pragma once
// The batch editor's shop-category page: the combinations of shop categories the seller chose in this
// dialog, each once, the chosen one given to every goods. UI thread of the logged-in member.

#include "app/widgets/BatEidtBasePropPage.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;

class CBatEditInStoreCategoryPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 187;
    static constexpr int kComboId = 1170;
    static constexpr int kChooseId = 1287;

    // The shop-category chooser: starts at the id text, on OK gives the chosen id text and the names
    // shown for it and true.
    using ShopCategoryChooser = std::function<bool(QString& ids, QString& names, QWidget* parent)>;

    explicit CBatEditInStoreCategoryPage(QWidget* parent = nullptr);

    // The id text of the chosen entry; empty when none is chosen.
    QString GetSelectedIds() const;
    void SetShopCategoryChooser(ShopCategoryChooser chooser);

    void ResetControls() override;

    QComboBox* Combo() const { return m_combo; }

public slots:
    void OnChooseShopCategory();

private:
    QStringList m_ids;  // one per combo entry
    ShopCategoryChooser m_chooser;
    QComboBox* m_combo = nullptr;
    QPushButton* m_choose = nullptr;
};
