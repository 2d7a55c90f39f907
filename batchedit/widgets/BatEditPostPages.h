#pragma once
// The batch editor's postage-template page: the member's postage templates, the chosen one given to
// every goods. UI thread of the logged-in member.

#include "app/widgets/BatEidtBasePropPage.h"

#include <QString>

#include <cstdint>
#include <map>

class QComboBox;
class QLabel;

class CBatEditPostPages : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 251;
    static constexpr int kComboId = 1267;
    static constexpr int kNoteId = 1277;

    explicit CBatEditPostPages(QWidget* parent = nullptr);

    // Reads the member's templates into the list.
    void LoadPostPages();
    // The chosen template's id; -1 when none is chosen.
    int32_t GetSelectedPostPageId() const;
    // The template's name; empty when unknown.
    QString GetPostPageName(int32_t id) const;
    void SetNote(const QString& note);

    void ResetControls() override;

    QComboBox* Combo() const { return m_combo; }

private:
    std::map<int32_t, QString> m_names;
    QComboBox* m_combo = nullptr;
    QLabel* m_note = nullptr;
};
