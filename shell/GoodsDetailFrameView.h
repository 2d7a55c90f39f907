#pragma once
// The lower-right pane of the main window: it hosts the embedded goods editor as a borderless child that
// always covers the whole pane. The editor shows the goods list's selection once the panes gave it its
// source (SetEditorSource); until then, and while nothing is selected, it is empty and disabled. Before
// the list shows other goods and before the main window closes the editor asks whether what the seller
// typed may go (MayDropEdits).
// UI thread only.

#include "goodseditor/widgets/EditGoodsDlg.h"

#include <QPointer>
#include <QWidget>

class CGoodsDetailFrameView : public QWidget {
    Q_OBJECT

public:
    // The control id of the embedded editor.
    static constexpr int kEditorId = 138;

    explicit CGoodsDetailFrameView(QWidget* parent = nullptr);

    // The widget that covers the pane: the editor.
    QWidget* GetEditorHost() const;
    CEditGoodsDlg* GetEditor() const { return m_editor; }

    // Where the editor takes its goods from and whom it tells of a Save.
    void SetEditorSource(const SGoodsEditorSource& source);
    // Whether the editor may let go of what the seller typed (CEditGoodsDlg::MayDropChanges): asked
    // before the list shows other goods and before the main window closes.
    bool MayDropEdits();
    // After a language switch; after the reference data (the postage templates) were updated.
    void ApplyLanguage();
    void RefreshPostageTemplates();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<CEditGoodsDlg> m_editor;
};
