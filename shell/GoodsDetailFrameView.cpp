/*
 * Passes the pane's calls on to the one embedded editor, held in a guarded pointer that turns null
 * if the editor is destroyed, so the forwarders test it first.
 */
#include "shell/GoodsDetailFrameView.h"

#include "common/widgets/ControlIds.h"
#include "goodseditor/widgets/EditGoodsDlg.h"

#include <QResizeEvent>

CGoodsDetailFrameView::CGoodsDetailFrameView(QWidget* parent) : QWidget(parent) {
    // A child without frame or caption of its own, owned and destroyed by the pane.
    auto* editor = new CEditGoodsDlg(SGoodsEditorSource(), this);
    SetControlId(editor, kEditorId);
    editor->EmbedIn(this);
    m_editor = editor;
}

QWidget* CGoodsDetailFrameView::GetEditorHost() const { return m_editor; }

void CGoodsDetailFrameView::SetEditorSource(const SGoodsEditorSource& source) {
    if (m_editor)
        m_editor->SetSource(source);
}

// Without an editor there are no edits to lose, so the answer is yes.
bool CGoodsDetailFrameView::MayDropEdits() { return !m_editor || m_editor->MayDropChanges(); }

void CGoodsDetailFrameView::ApplyLanguage() {
    if (m_editor)
        m_editor->ApplyLanguage();
}

void CGoodsDetailFrameView::RefreshPostageTemplates() {
    if (m_editor)
        m_editor->RefreshPostageTemplates();
}

void CGoodsDetailFrameView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Child geometry is relative to the pane, so rect(), which starts at 0,0, covers it whole.
    if (m_editor)
        m_editor->setGeometry(rect());
}
