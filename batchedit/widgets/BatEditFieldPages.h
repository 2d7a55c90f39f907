#pragma once
// The money, option and quantity pages of the batch editor's field operations. A page holds inputs only;
// the operation's rule (batchedit/FieldRules.h) reads them. Notes and option lists are set before the page
// is shown and survive ResetControls. UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"
#include "batchedit/FieldRules.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Price, the three postage fees and the bid increment: a new value, or a formula on the old one.
class CBatEditLikePricePage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 193;
    static constexpr int kSetValueRadioId = 1196;
    static constexpr int kFormulaRadioId = 1197;
    static constexpr int kValueEditId = 1156;
    static constexpr int kOperatorComboId = 1185;
    static constexpr int kOperandEditId = 1176;
    static constexpr int kNoteLabelId = 1204;

    explicit CBatEditLikePricePage(QWidget* parent = nullptr);

    void SetNote(const QString& note);
    // The note and whether the page may be used: 0 (no goods left to change) disables every input.
    void SetNoteAndEnable(const QString& note, int enabled);

    void ResetControls() override;
    bool IsSetValueMode() const override;
    bool IsFormulaMode() const;
    // 1 "+", 2 "-", 3 "*", 4 "/"; 0 when none is chosen.
    int GetOperator() const;
    batchedit::SMoneyChange GetChange() const;

private:
    void UpdateEnabling();

    QRadioButton* m_setRadio = nullptr;
    QRadioButton* m_formulaRadio = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QComboBox* m_operatorCombo = nullptr;
    QLineEdit* m_operandEdit = nullptr;
    QLabel* m_noteLabel = nullptr;
    int m_enabled = -1;
    std::optional<QFont> m_font;
};

// Stuff status, shipping payer, auction type and duration: one choice from a list.
class CBatEditLikeOptionPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 194;
    static constexpr int kCaptionLabelId = 1186;
    static constexpr int kOptionComboId = 1187;
    static constexpr int kReminderLabelId = 1629;

    explicit CBatEditLikeOptionPage(QWidget* parent = nullptr);

    // Appends an entry with its data; nothing is chosen afterwards.
    void AddOption(const QString& text, int data);
    // Whether the reminder to sign the consumer-protection agreement shows (stuff status of a seller
    // without it).
    void SetReminderShown(bool shown);

    void ResetControls() override;
    // The chosen entry's data; -1 when none is chosen.
    int GetSelectedData() const;

private:
    QLabel* m_captionLabel = nullptr;
    QComboBox* m_combo = nullptr;
    QLabel* m_reminderLabel = nullptr;
    std::optional<QFont> m_font;
};

// Quantity: one new quantity for every goods.
class CBatEditQuantityPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 180;
    static constexpr int kQuantityEditId = 1156;
    static constexpr int kNoteLabelId = 1276;

    explicit CBatEditQuantityPage(QWidget* parent = nullptr);

    void SetNote(const QString& note);
    void ResetControls() override;
    QString GetQuantityText() const;

private:
    QLineEdit* m_edit = nullptr;
    QLabel* m_noteLabel = nullptr;
    std::optional<QFont> m_font;
};
