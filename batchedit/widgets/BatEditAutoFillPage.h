#pragma once
// The batch editor's recharge-type page: none, time card or fee card, and the note of how many goods the
// dialog left out because their category offers no recharge type. UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"

#include <QString>

class QComboBox;
class QLabel;

class CBatEditAutoFillPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 353;
    static constexpr int kComboId = 1235;
    static constexpr int kNoteId = 1536;
    static constexpr int kLabelId = 1537;

    explicit CBatEditAutoFillPage(QWidget* parent = nullptr);

    // The note and the number of goods left to edit; none left disables the choice.
    void SetFilterInfo(const QString& note, int count);
    // The chosen position: 0 none, 1 time card, 2 fee card; -1 when nothing is chosen.
    int GetSelectedIndex() const;

    void ResetControls() override;

    QComboBox* Combo() const { return m_combo; }
    QLabel* NoteLabel() const { return m_note; }

private:
    QString m_noteText;
    int m_count = -1;
    QComboBox* m_combo = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_note = nullptr;
};
