#pragma once
// The goods' main pictures and its video, two small pages of the basic data page: a picture per slot from
// a local file or the picture space, cleared by X; the video chosen in the picture space and shown by its
// preview picture, whose click opens the video's page in the desktop's browser.
//
// The pages change the units they were given in place and mark each change in its status, which the save
// reads: ImgStatus 0 a local file was taken (Name its full path), 4 a picture-space picture stored under
// its MD5 (Name the MD5), 3 cleared; VideoStatus 0 chosen, 3 cleared. Pictures of the picture space are
// fetched from http or https only, bounded by the upload size and kept only when they are pictures
// (app/core/PagePictureStore.h); the video page opens only http and https addresses, through the desktop.
// UI thread only.

#include "database/GoodsRecords.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

class CPictureEx;
class QComboBox;
class QPushButton;

class CGoodsPicturesPage : public QWidget {
    Q_OBJECT
public:
    explicit CGoodsPicturesPage(QWidget* parent = nullptr);

    // The goods' picture units by slot and its client id; fills one slot per picture the member may have.
    void SetUnits(const std::map<int32_t, SPicUnit>& units, const QString& goodsClientId);
    const std::map<int32_t, SPicUnit>& Units() const { return m_units; }
    const std::map<int32_t, SPicUnit>& LoadedUnits() const { return m_loaded; }
    const QString& GoodsId() const { return m_goodsId; }
    void SelectSlot(int slot);
    int CurrentSlot() const;

    // A local file for the selected slot (as the file dialog gives it): refused over the slot's size.
    void TakeLocalFile(const QString& path);
    // A picture-space picture for the selected slot by its address.
    void TakeSpacePicture(const QString& url);
    void ClearSlot();

    CPictureEx* Picture() const { return m_picture; }
    QComboBox* Slots() const { return m_slots; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowSlot();
    bool ShowFile(const QString& path);

    std::map<int32_t, SPicUnit> m_units;
    std::map<int32_t, SPicUnit> m_loaded;
    QString m_goodsId;
    CPictureEx* m_picture = nullptr;
    QComboBox* m_slots = nullptr;
    QPushButton* m_local = nullptr;
    QPushButton* m_space = nullptr;
    QPushButton* m_clear = nullptr;
};

class CGoodsVideoPage : public QWidget {
    Q_OBJECT
public:
    explicit CGoodsVideoPage(QWidget* parent = nullptr);

    void SetUnits(const std::map<int32_t, SVideoUnit>& units, const QString& goodsClientId);
    const std::map<int32_t, SVideoUnit>& Units() const { return m_units; }
    const std::map<int32_t, SVideoUnit>& LoadedUnits() const { return m_loaded; }
    const QString& GoodsId() const { return m_goodsId; }
    // A video result of the picture-space page ("url=..&id=..&thumb=..&vn=.."): malformed ones change nothing.
    void TakeVideoResult(const QString& result);
    void ClearVideo();
    const QString& Link() const { return m_link; }
    bool PreviewShown() const { return m_previewShown; }
    // A click on the preview at the point (the control's coordinates): opens the video page inside the
    // active area. True when it was opened.
    bool ClickPreview(const QPoint& at);
    CPictureEx* Picture() const { return m_picture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowUnit();

    std::map<int32_t, SVideoUnit> m_units;
    std::map<int32_t, SVideoUnit> m_loaded;
    QString m_goodsId;
    QString m_link;
    bool m_previewShown = false;
    CPictureEx* m_picture = nullptr;
};

// The folder of the logged-in member's picture files; empty without a member.
QString MemberPictureFolder();

// What the basic data page does with the two pages. Loading: the first goods' main pictures (type 0
// without properties) and its video from the member's store; nothing for several goods or none.
// Storing: the units as the pages hold them and the names they were loaded with, for the save.
struct SBasicPageValues;
void LoadMediaPages(const std::vector<SGoodsRecord>& goods, CGoodsPicturesPage& pictures, CGoodsVideoPage& video);
void StoreMediaPages(const CGoodsPicturesPage& pictures, const CGoodsVideoPage& video, SBasicPageValues& values);
// After a Save: the pages go on from the units as stored (pictures under their stored names), so that a
// second Save does not take the same change again.
void MediaPagesSaved(const SBasicPageValues& values, CGoodsPicturesPage& pictures, CGoodsVideoPage& video);
