#pragma once
// The template canvas: a child window exactly as large as the form at screen resolution, painting the
// form's picture and holding the 26 label windows. It loads a template into the labels, saves them
// back, and tells whether they differ from the file. The host (CTemplatePositionDlg) centres it and
// keeps the pointer on it while a label is dragged. UI thread only.

#include "app/widgets/PictureHolder.h"
#include "printing/TemplateConfiguration.h"

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CDragLabel;

using TemplateShowFlags = std::array<uint8_t, kTemplateLabelCount>;

// Puts the pointer at a screen position while a drag is kept on the canvas: QCursor::setPos by
// default; tests install their own. An empty function restores the default.
void InstallPointerSetter(std::function<void(QPoint)> setter);

// Tells the seller, over `parent`, that the template's file cannot be read (it is no template, or far
// too large to be one), and gives true; false, showing nothing, for a file that reads (or is not there).
bool WarnUnusableTemplateFile(QWidget* parent, const QString& name);

class CTemplatePicDlg : public QWidget {
    Q_OBJECT

public:
    explicit CTemplatePicDlg(QWidget* host);

    // Reads the template, loads its picture and sizes and centres the canvas on the host; with
    // `relayout` every label takes its place, font, colour and visibility from the file as well.
    // Without a picture file the canvas gets size 0 (the labels are still loaded).
    void LoadTemplate(const QString& name, bool relayout);
    // Writes the labels into the template's file and tells the seller whether that worked. A file that
    // cannot be read is never written over: the seller is told it cannot be read.
    bool Save(const QString& name);
    // Whether any label differs from the template's file; false for an empty name.
    bool IsModified(const QString& name) const;
    TemplateShowFlags GetShowFlags() const;
    void SetShowFlags(const TemplateShowFlags& flags);
    // The labels as records, heights in pixels.
    TemplateLabelList CollectLabels() const;
    bool IsLabelTracking() const;

    // The labels in index order (for the host and for tests).
    const std::vector<CDragLabel*>& Labels() const { return m_labels; }
    CDragLabel* SelectedLabel() const;
    bool HasPicture() const { return m_picture.HasPicture(); }

    // Used by the labels: the screen position kept inside the canvas shrunk by one pixel (the pointer is
    // put there when it was outside), and the arrow keys moving the selected label; false for a key
    // that moves nothing.
    QPoint ClampPointer(QPoint global);
    bool MoveSelectedByKey(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnLabelPressed(CDragLabel* label);
    void ApplyShow(int index, uint8_t show, bool dropLastSlash);

    CPictureHolder m_picture;
    // The picture scaled to the canvas, made again only when the canvas size or the picture changes.
    QPixmap m_scaled;
    std::vector<CDragLabel*> m_labels;
};
