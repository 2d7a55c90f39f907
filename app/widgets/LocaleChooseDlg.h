#pragma once
// The location chooser: a modal dialog with the provinces and their cities from the catalogue's location
// list, from which the seller picks one city; the province is the city's parent. The goods editor, the
// batch editor and the goods download run it through ChooseLocale. UI thread only.

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// One group of the location list: the province first, then its cities.
using LocationGroup = QStringList;

// Reads a location list: groups separated by ";", names separated by "," and optional spaces. A name
// counts only when a "," or ";" follows it, and ";" closes the group; text after the last ";" is no
// group. At most kMaxLocationGroups groups are read.
inline constexpr int kMaxLocationGroups = 35;
std::vector<LocationGroup> ParseLocationList(const QString& text);

class CLocaleChooseDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 155;
    static constexpr int kTreeId = 1103;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    // Fills the tree from the location list; when both the province and the city are given and listed,
    // that city is selected.
    CLocaleChooseDlg(const QString& locationList, const QString& province, const QString& city,
                     QWidget* parent = nullptr);

    // The chosen province and city after OK; the given ones before.
    QString GetProvince() const { return m_province; }
    QString GetCity() const { return m_city; }

    QTreeWidget* GetTree() const { return m_tree; }
    QPushButton* GetOkButton() const { return m_ok; }

    void accept() override;

protected:
    // The chosen city is centred once the list has its size, so the province above it stays in sight.
    void showEvent(QShowEvent* event) override;

private:
    void FillTree(const QString& locationList);
    void OnSelectionChanged();

    QString m_province;
    QString m_city;
    std::optional<QFont> m_font;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
};

// Runs the chooser over the catalogue's location list with the current texts. On OK stores the chosen
// province and city and returns true; otherwise returns false and changes neither.
bool ChooseLocale(QString& province, QString& city, QWidget* parent = nullptr);
