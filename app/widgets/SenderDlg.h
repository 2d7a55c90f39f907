#pragma once
// The sender details dialog: the seller's name, company, region, address, postal code, phones and three
// custom texts for waybills and consignments. It checks the fields when OK is pressed, shows the first
// problem in a red line with the text of that edit selected, and on success writes them into the member's
// settings and saves the file; a file that cannot be written is reported in the same line and the dialog
// stays open. The repeats of an Enter or Esc held down since the window under it (common/widgets/HeldKeys.h)
// neither press OK nor cancel it. Trade management, batch consign and both print dialogs open it. UI thread only.

#include "app/core/SenderFields.h"

#include <QDialog>
#include <QFont>

#include <map>
#include <optional>
#include <vector>

class CRegionTable;
class ILoginedUser;
class QComboBox;
class QLabel;
class QLineEdit;

class CSenderDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 273;
    static constexpr int kProvinceId = 1235;
    static constexpr int kCityId = 1236;
    static constexpr int kCountyId = 1237;
    static constexpr int kPromptId = 1453;
    static constexpr int kErrorId = 1454;

    CSenderDlg(ILoginedUser& user, const CRegionTable& regions, QWidget* parent = nullptr);

    // The red line above the fields; set before the dialog is shown (batch consign says why it asks).
    void SetPromptText(const QString& text);

    QLineEdit* Edit(ESenderField field) const;
    QLineEdit* CompanyEdit() const { return m_company; }
    QLineEdit* OriginEdit() const { return m_origin; }
    QComboBox* Province() const { return m_province; }
    QComboBox* City() const { return m_city; }
    QComboBox* County() const { return m_county; }
    QString ErrorText() const;
    QString PromptText() const;
    // The marks beside the mobile and the telephone row: one of the two is required, shown before OK.
    const std::vector<QLabel*>& EitherRequiredMarks() const { return m_eitherMarks; }

    // Checks the edits; on a problem shows it and selects the edit's text.
    bool Validate();

    void accept() override;

private:
    void LoadFields();
    void OnProvinceChanged();
    void OnCityChanged();
    void FillCounties();
    SSenderFields ReadFields() const;
    void ShowError(const QString& text);

    ILoginedUser& m_user;
    const CRegionTable& m_regions;
    std::map<ESenderField, QLineEdit*> m_edits;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_origin = nullptr;
    QComboBox* m_province = nullptr;
    QComboBox* m_city = nullptr;
    QComboBox* m_county = nullptr;
    QLabel* m_prompt = nullptr;
    QLabel* m_error = nullptr;
    std::vector<QLabel*> m_eitherMarks;
    std::optional<QFont> m_font;
};

// Runs the dialog for the logged-in member over the region table; true after a successful save. A prompt
// text, when given, shows in the red line at the top.
bool RunSenderDlg(QWidget* parent, const QString& prompt = QString());
