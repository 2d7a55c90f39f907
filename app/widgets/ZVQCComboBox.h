#pragma once
// An editable combo box whose edit part shows a grey hint text while it is empty (the member-name box of
// the login dialog). UI thread only.

#include <QComboBox>
#include <QString>

class CSimpleEdit;

class CZVQCComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CZVQCComboBox(QWidget* parent = nullptr);

    // Passed to the edit part.
    void SetHintText(const QString& text);
    QString GetHintText() const;

    CSimpleEdit* GetEdit() const { return m_edit; }

private:
    CSimpleEdit* m_edit = nullptr;
};
