#pragma once
// The batch editor's category page: the goods' category (that of the first goods) and the new one the
// seller chooses, with the new category's consumer-protection hint and the dialog's note. The category
// operation reads both ids; the property mapping and the goods' conversion are batchedit/CategoryChange.h.
// UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"

#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class CBatEditCategoryPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 176;
    static constexpr int kChooseId = 1155;
    static constexpr int kOldEditId = 1156;
    static constexpr int kNewEditId = 1157;
    static constexpr int kHintId = 1506;

    // The category chooser: starts at the id, on OK gives the chosen id and its path and true.
    using CategoryChooser = std::function<bool(int64_t& categoryId, QString& pathText, QWidget* parent)>;

    explicit CBatEditCategoryPage(QWidget* parent = nullptr);

    // The goods' category; its path is taken once.
    void SetOldCategory(int64_t categoryId);
    void SetNote(const QString& note);
    void GetCategoryIds(int64_t& oldId, int64_t& newId) const;
    QString NewCategoryPath() const { return m_newName; }
    // Replaces the chooser (tests script it); null restores the member's category tree.
    void SetCategoryChooser(CategoryChooser chooser);

    void ResetControls() override;

    QPushButton* ChooseButton() const { return m_choose; }
    QLabel* HintLabel() const { return m_hint; }

public slots:
    void OnChooseCategory();

private:
    void RefreshControls();

    int64_t m_oldId = 0;
    int64_t m_newId = 0;
    QString m_oldName;
    QString m_newName;
    bool m_hasNote = false;
    QString m_note;
    QString m_hintText;
    CategoryChooser m_chooser;
    QPushButton* m_choose = nullptr;
    QLineEdit* m_oldEdit = nullptr;
    QLineEdit* m_newEdit = nullptr;
    QLabel* m_hint = nullptr;
};
