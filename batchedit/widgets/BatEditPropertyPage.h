#pragma once
// The batch editor's property page: the category's property window in batch mode, where every property
// starts at the entry that keeps each goods' own value. The property operation reads the edited values,
// the category's parent links, the typed values and the standard product's description from here.
// UI thread of the logged-in member.

#include "app/core/InputProps.h"
#include "app/core/PropertyModel.h"
#include "app/widgets/BatEidtBasePropPage.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class CPropertyBizWnd;
class QLabel;
class QLineEdit;

class CBatEditPropertyPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 352;
    static constexpr int kCategoryEditId = 1505;
    static constexpr int kNoteId = 1507;

    explicit CBatEditPropertyPage(QWidget* parent = nullptr);

    void SetCategory(int64_t categoryId);
    void SetNote(const QString& note);

    // The edited values without the entries that keep each goods' own value.
    void GetEditedProperties(std::vector<SEditedProperty>& edited) const;
    // (property id, parent property id) of every property of the category.
    std::vector<std::pair<int32_t, int32_t>> GetCategoryProperties() const;
    // The window's typed values by property.
    InputValueMap GetInputValues() const;
    void GetInputProperties(QString& ids, QString& text) const;
    QString GetRelationDescription() const;

    void ResetControls() override;

    CPropertyBizWnd* PropertyWindow() const { return m_window; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int64_t m_categoryId = 0;
    QString m_categoryName;
    QLineEdit* m_categoryEdit = nullptr;
    CPropertyBizWnd* m_window = nullptr;
    QLabel* m_note = nullptr;
};
