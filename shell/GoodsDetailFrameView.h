#pragma once
// The lower-right pane of the main window: it hosts the embedded goods editor as a borderless child that
// always covers the whole pane.
//
// The editor is not part of the program yet; until it is, the pane holds an empty host widget in its
// place, sized the same way. UI thread only.

#include <QPointer>
#include <QWidget>

class CGoodsDetailFrameView : public QWidget {
    Q_OBJECT

public:
    // The control id of the embedded editor.
    static constexpr int kEditorId = 138;

    explicit CGoodsDetailFrameView(QWidget* parent = nullptr);

    // The widget that covers the pane: the editor, or the empty host in its place.
    QWidget* GetEditorHost() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_editor;
};
