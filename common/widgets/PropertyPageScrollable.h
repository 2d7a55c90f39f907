#pragma once
// The base of a page whose controls were made for a larger space than it may get (the goods editor's
// basic data and sale-property pages, the trade detail pages). The first non-empty size the page gets is
// its design size for the rest of its life: made smaller, it shows scroll bars over that size instead
// of squeezing its controls; made larger, its registered controls are anchored again (changes of 5
// pixels or less wait until they add up). A derived page creates its controls at their design places,
// calls RegisterChildControls once they all exist, and its owner places the page. UI thread only.

#include "common/widgets/DlgLayout.h"
#include "common/widgets/PageScroll.h"

#include <QWidget>

class CPropertyPageScrollable : public QWidget {
public:
    static constexpr int kResizeThreshold = 5;

    explicit CPropertyPageScrollable(QWidget* parent = nullptr);
    ~CPropertyPageScrollable() override;

    // Registers every child the page has now with the anchoring layout; later controls are registered
    // one by one (GetLayout().AddControl) or not at all.
    void RegisterChildControls();

    CDlgLayout& GetLayout() { return m_layout; }
    CPageScroller& GetScroller() { return m_scroller; }
    // The design size; empty until the page had a non-empty size.
    QSize GetDesignSize() const { return m_layout.GetOriginalSize(); }

protected:
    // Gives the page its design size before it gets any size: for a page whose controls were placed for a
    // known size, so that the first size it happens to show at (a small pane, say) does not become it.
    void SetDesignSize(const QSize& size);
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CPageScroller m_scroller;
    CDlgLayout m_layout;
};
