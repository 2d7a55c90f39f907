#pragma once
// The small dialog that reports how many goods a find found: "查看" (view) ends it accepted, so the
// find dialog closes and the seller sees the hits; "关闭" ends it rejected and the find dialog stays.
// UI thread only.

#include <QDialog>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;

class CQueryResultDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 250;
    static constexpr int kViewId = 1;
    static constexpr int kCloseId = 2;
    static constexpr int kTextId = 1264;

    explicit CQueryResultDlg(const QString& text, QWidget* parent = nullptr);

    QString GetText() const;

private:
    std::optional<QFont> m_font;
    QLabel* m_label = nullptr;
};
