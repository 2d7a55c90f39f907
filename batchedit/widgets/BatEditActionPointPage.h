#pragma once
// The batch editor's rebate-ratio page: the new ratio, and the last ratio the operation accepted, which
// comes back when a ratio is refused. UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"

#include <QString>

class QLineEdit;

class CBatEditActionPointPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 256;
    static constexpr int kRatioId = 1293;

    explicit CBatEditActionPointPage(QWidget* parent = nullptr);

    QString RatioText() const;
    // Keeps the text as the last accepted ratio and tells the dialog.
    void AcceptValue(const QString& text);
    // Puts the last accepted ratio back, selected, with the focus.
    void RestoreLastValue();

    void ResetControls() override;

    QLineEdit* RatioEdit() const { return m_ratio; }

private:
    QString m_lastAccepted = QStringLiteral("1");
    QLineEdit* m_ratio = nullptr;
};
