#pragma once
// The text page of the title and seller-code operations: add a prefix and/or a suffix, find and replace,
// or replace the whole text. Only the inputs of the chosen mode are enabled; every input that matters
// tells the dialog (changed). UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"
#include "batchedit/FieldRules.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CBatEditLikeStringPage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 192;
    static constexpr int kAddRadioId = 1201;
    static constexpr int kFindReplaceRadioId = 1202;
    static constexpr int kReplaceAllRadioId = 1203;
    static constexpr int kPrefixCheckId = 1182;
    static constexpr int kSuffixCheckId = 1181;
    static constexpr int kPrefixEditId = 1177;
    static constexpr int kSuffixEditId = 1176;
    static constexpr int kFindEditId = 1179;
    static constexpr int kReplaceEditId = 1180;
    static constexpr int kNewTextEditId = 1156;

    explicit CBatEditLikeStringPage(QWidget* parent = nullptr);

    // The longest replace-all text (0: no limit); the title allows 4096, the seller code 30.
    void SetTextLimit(int limit);

    void ResetControls() override;

    bool IsAddPrefix() const;
    bool IsAddSuffix() const;
    bool IsFindReplaceMode() const;
    bool IsReplaceAllMode() const;
    // The inputs as the rule takes them.
    batchedit::STextChange GetChange() const;

private:
    void UpdateEnabling();

    QRadioButton* m_addRadio = nullptr;
    QRadioButton* m_findRadio = nullptr;
    QRadioButton* m_replaceAllRadio = nullptr;
    QCheckBox* m_prefixCheck = nullptr;
    QCheckBox* m_suffixCheck = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
    QLineEdit* m_suffixEdit = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLineEdit* m_replaceEdit = nullptr;
    QLineEdit* m_newTextEdit = nullptr;
    std::optional<QFont> m_font;
};
