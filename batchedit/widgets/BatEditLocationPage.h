#pragma once
// The batch editor's location page: the province and city the seller chooses, shown as one text with the
// catalogue's separator; the location operation writes both into every goods. UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"

#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

class CBatEditLocationPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 178;
    static constexpr int kLocationId = 1156;
    static constexpr int kChooseId = 1160;

    // The location chooser: starts at the texts, on OK gives the chosen province and city and true.
    using LocationChooser = std::function<bool(QString& province, QString& city, QWidget* parent)>;

    explicit CBatEditLocationPage(QWidget* parent = nullptr);

    // Splits at the catalogue's separator (LocaleSplitter, "/"); see batchedit::SplitLocation.
    static void SplitLocation(const QString& location, QString& province, QString& city);

    const QString& Province() const { return m_province; }
    const QString& City() const { return m_city; }
    void SetLocationChooser(LocationChooser chooser);

    void ResetControls() override;

    QLineEdit* LocationEdit() const { return m_location; }

public slots:
    void OnChooseLocation();

private:
    QString m_province;
    QString m_city;
    LocationChooser m_chooser;
    QLineEdit* m_location = nullptr;
    QPushButton* m_choose = nullptr;
};
