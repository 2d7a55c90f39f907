#pragma once
// The goods editor: the one window in which a seller edits goods, with its pages in a tab control (basic
// data first; the sale properties and the description pages plug in the same way, see CreatePages). It
// shows the goods selected in the goods list; with several selected it shows what they share, and Save
// writes the first of them only. Save checks the goods, refuses in one box what the marketplace would
// refuse (naming its limit), lists what is incomplete in one Yes/No box, writes the goods with its
// pictures and video all together (goodseditor/GoodsSave.h), lets the goods list redraw it and tells every
// other open editor to reload (NotifyAllGoodsChanged).
//
// A window of its own opens at a size that shows the basic data page whole where the screen has room, and
// stays where it was shown when its description tab first makes the embedded browser (which gives the
// window a new native window).
//
// Two modes: modal (EditGoods, from the list's double click and a new goods from a template; Cancel
// closes it) and embedded (a child of the main window's detail pane that always shows the list's
// selection; Cancel does nothing and Save keeps it open). Every editor reloads when goods changed
// (CAppNotifier::goodsChanged), unless it is the one that saved. UI thread only.

#include "goodseditor/widgets/EditGoodsPage.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CEditGoodsBasicPage;
class CEditGoodsStoragePage;
class IGoodsGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// Where an editor takes its goods and whom it tells of a Save.
struct SGoodsEditorSource {
    // The group the goods list shows (null: none) and the list positions of the goods to edit.
    std::function<IGoodsGroup*()> group;
    std::function<std::vector<int32_t>()> positions;
    // After a Save wrote the goods at this list position: the list redraws it. May be empty.
    std::function<void(int32_t position)> saved;
};

class CEditGoodsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 138;
    static constexpr int kTabId = 1077;
    static constexpr int kStatusLabelId = 1066;
    static constexpr int kStatusEditId = 1067;
    static constexpr int kSaveId = 1;
    static constexpr int kCancelId = 2;
    // What closing asks while a page holds a change no Save has written.
    static const QString kDropChangesQuestion;
    // What the editor in the detail pane asks before its goods go (another row or group, the main window
    // closing) while a page holds such a change.
    static const QString kDropPaneChangesQuestion;
    // What heads the lines of a Save refused for values the marketplace would refuse.
    static const QString kMarketRefusesHeading;
    // The tab of each page, in their order.
    enum ETab : int { kBasicTab = 0, kSaleTab = 1, kDescriptionTab = 2, kSourceTab = 3, kPreviewTab = 4 };

    explicit CEditGoodsDlg(SGoodsEditorSource source, QWidget* parent = nullptr);
    ~CEditGoodsDlg() override;

    // Runs a modal editor on goods of `group` at `positions`; true when the seller saved. Nothing opens
    // without a group or a position.
    static bool EditGoods(IGoodsGroup* group, const std::vector<int32_t>& positions, QWidget* parent);

    // Makes the editor a borderless child of `pane` (the detail pane), where Cancel does nothing and Save
    // keeps it open.
    void EmbedIn(QWidget* pane);
    bool IsEmbedded() const { return m_embedded; }
    // Takes its goods from another source from now on, and shows them.
    void SetSource(SGoodsEditorSource source);

    // Marks the editor modal and runs it.
    int exec() override;

    // Reads the selection again and shows it.
    void ReloadGoods();
    // The catalogue's texts again, on the dialog and every page, then the goods again.
    void ApplyLanguage();
    // The member's postage templates again (after the reference data were updated).
    void RefreshPostageTemplates();

    // Save: checks, asks, writes. True when the goods were written.
    bool Save();
    // The seller asked for the standard product of the key properties: the basic data page downloads it
    // and fills its empty fields, then every other page fills its own (the description when empty).
    void OnUseStandardProduct();
    bool IsSaved() const { return m_saved; }
    // Whether a page holds a change of the seller's that no Save has written yet.
    bool HasUnsavedChanges();
    // Whether the editor may let go of what its pages hold: true when they hold no unsaved change, or when
    // the seller, asked, agreed to drop it (the pages then count as unchanged). Modal, the question is the
    // one of closing the editor; embedded, the one of the pane, which asks before it shows other goods and
    // before the main window closes.
    bool MayDropChanges();

    const std::vector<SGoodsRecord>& GetRecords() const { return m_goods.Records; }
    CEditGoodsBasicPage* GetBasicPage() const { return m_basicPage; }
    CEditGoodsStoragePage* GetStoragePage() const { return m_storagePage; }
    QTabWidget* GetTabs() const { return m_tabs; }
    QPushButton* GetSaveButton() const { return m_saveButton; }
    QPushButton* GetCancelButton() const { return m_cancelButton; }
    QLineEdit* GetStatusEdit() const { return m_statusEdit; }

public slots:
    // Esc, the close box and Cancel: with unsaved changes the seller is asked first whether to drop
    // them, and the editor stays open unless he agrees.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Makes the pages, one line each, in their tab order.
    void CreatePages();
    // Appends a page as a tab: its text is the page's window title.
    void AddPageTab(IEditGoodsPage* page);
    void ApplyTexts();
    void FillPages();
    // What every page shows now counts as unchanged.
    void MarkPagesUnchanged();
    void ShowUploadStatus();
    void PositionBottomControls();
    // The size the editor opens at: the basic data page whole, within the screen's available area.
    void FitToScreen();
    void OnTabChanged(int index);
    void OnGoodsChanged(QObject* sender);

    SGoodsEditorSource m_source;
    bool m_embedded = false;
    bool m_modal = false;
    bool m_saved = false;
    SEditorGoods m_goods;
    std::vector<int32_t> m_positions;
    std::vector<IEditGoodsPage*> m_pages;  // in tab order; the widgets belong to the tab control
    int m_currentTab = -1;
    std::optional<QFont> m_font;

    QTabWidget* m_tabs = nullptr;
    CEditGoodsBasicPage* m_basicPage = nullptr;
    CEditGoodsStoragePage* m_storagePage = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLineEdit* m_statusEdit = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
