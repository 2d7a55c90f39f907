#pragma once
// The new-template dialog ("增加快递单模板"): the name, the scanned form picture, the form's real size in
// millimetres and its logistics company of a new template, or of an existing one being edited. It
// checks them and hands them back to the template manager, which writes the files; it writes nothing.
// UI thread only; built on the manager's stack and run modally.

#include "database/TradeInfo.h"

#include <QDialog>
#include <QFont>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

class CAddExpressage : public QDialog {
    Q_OBJECT

public:
    // A new template.
    explicit CAddExpressage(QWidget* parent);
    // Editing a template: the caller presets the fields below before running it. A system template
    // keeps its name.
    CAddExpressage(QWidget* parent, bool systemTemplate);

    // In: the preset properties when editing. Out after acceptance: the checked properties (the name
    // trimmed) and the code of the chosen company.
    QString Name;
    QString PicturePath;
    float Width = 230.0f;
    float Height = 127.0f;
    QString CompanyName;
    QString CompanyCode() const;

    // Puts the presets on the controls and fills the companies from the logged-in seller's trade store.
    // Runs by itself when the dialog is first shown.
    void InitDialog();
    // The companies to choose from, in order; selects the preset company, else the last one.
    void FillLogisticsCompanies(const std::vector<LogisticsCompanyRecord>& companies);

    // The browse button: a JPEG file chosen through the file dialog goes into the picture field.
    void OnBrowsePicture();
    // The OK button: checks the fields and accepts, or says what is wrong and stays open.
    void OnOK();

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* WidthEdit() const { return m_widthEdit; }
    QLineEdit* HeightEdit() const { return m_heightEdit; }
    QLineEdit* PictureEdit() const { return m_pictureEdit; }
    QComboBox* CompanyCombo() const { return m_companyCombo; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();

    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_pictureEdit = nullptr;
    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QComboBox* m_companyCombo = nullptr;
    std::map<QString, QString> m_companies;  // name -> code
    QString m_openingName;
    bool m_editing = false;
    bool m_systemTemplate = false;
    bool m_initialized = false;
    std::optional<QFont> m_font;
};
