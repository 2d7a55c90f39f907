#pragma once
// The main window's outer splitter: the tool panel above the workspace. Its bar cannot be dragged, so
// the tool panel keeps its height whatever the mouse does; the inner splitters stay draggable.
// UI thread only.

#include <QSplitter>

class CDerivedSplitter : public QSplitter {
    Q_OBJECT

public:
    static constexpr int kBarWidth = 4;

    // Two rows, one above the other.
    explicit CDerivedSplitter(QWidget* parent = nullptr);

    // Whether the user can move the bar between row `index` and the one before it: never.
    bool IsBarDraggable(int index) const;

protected:
    QSplitterHandle* createHandle() override;
};
