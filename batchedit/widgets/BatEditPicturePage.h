#pragma once
// The batch editor's picture page: the main-picture slots the member may use, each shown with the first
// goods' picture; the seller replaces a slot by a local file (within the member's size limit) or a
// picture-space picture, or deletes it. The picture operation takes the changed slots
// (batchedit/PictureSlots.h). UI thread of the logged-in member.

#include "app/widgets/BatEidtBasePropPage.h"
#include "batchedit/PictureSlots.h"

#include <QString>

#include <functional>
#include <vector>

class CPictureEx;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CBatEditPicturePage : public CBatEidtBasePropPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 179;
    static constexpr int kPreviewId = 1190;
    static constexpr int kStatusId = 1205;
    static constexpr int kSlotsId = 35001;
    static constexpr int kLocalFileId = 1188;
    static constexpr int kDeleteId = 1283;
    static constexpr int kPictureSpaceId = 1501;

    // The picture-space choice: the MD5 name of the chosen picture, stored in the member's picture
    // folder; empty when nothing was chosen or it could not be stored.
    using PictureSpaceChooser = std::function<QString(QWidget* parent, QString& address)>;

    explicit CBatEditPicturePage(QWidget* parent = nullptr);

    // Reads the goods' main pictures; the member's slots and limits come from its user info.
    void LoadGoodsPictures(const std::vector<SGoodsRecord>& goods);
    std::vector<batchedit::SChangedSlot> GetChangedSlots() const { return m_slots.GetChangedSlots(); }
    const batchedit::CPictureSlots& Slots() const { return m_slots; }
    void SetPictureSpaceChooser(PictureSpaceChooser chooser);

    void ResetControls() override;

    QComboBox* SlotCombo() const { return m_slotCombo; }
    QLabel* StatusLabel() const { return m_status; }
    CPictureEx* Preview() const { return m_preview; }

public slots:
    void OnLocalFile();
    void OnPictureSpace();
    void OnDelete();
    void OnSlotChanged();

private:
    void FillSlotCombo();
    int CurrentSlot() const;
    void ShowStatus(const QString& text);
    bool ShowFile(const QString& path);

    batchedit::CPictureSlots m_slots;
    QString m_nick;
    PictureSpaceChooser m_chooser;
    CPictureEx* m_preview = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_slotCombo = nullptr;
    QPushButton* m_localFile = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_pictureSpace = nullptr;
    QLineEdit* m_path = nullptr;
};
