#pragma once
// Keeps the controls of a resizable page in place when the page changes size.
//
// Each control is registered once with an anchor record that holds its rectangle in the page's original
// client area and up to 19 optional layout values. On every qualifying size change the layout computes a
// new rectangle for each registered control. Anchored mode stretches the controls in proportion to the
// page and then holds them to their own values; centred mode keeps their sizes and centres them as one
// group. Positions are taken relative to the page's current scroll position (see WindowScrollBars.h), so
// the layout works together with the page scroller.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <bitset>
#include <map>
#include <memory>

#include "common/widgets/WindowScrollBars.h"

// The anchor record of one control.
class CDlgLayoutItem {
public:
    // Indices of the optional values.
    enum EValue : int {
        MinWidth = 0,
        MaxWidth = 1,
        MinHeight = 2,
        MaxHeight = 3,
        AspectRatio = 4,  // width over height, with `precision` decimals
        MinLeft = 5,
        MaxLeft = 6,
        MinTop = 7,
        MaxTop = 8,
        FixedLeft = 9,
        FixedTop = 10,
        RightMargin = 11,
        BottomMargin = 12,
        FixedLeftReference = 13,
        FixedTopReference = 14,
        RightReference = 15,
        BottomReference = 16,
        HorizontalCentre = 17,
        VerticalCentre = 18,
    };
    static constexpr int kValueCount = 19;

    CDlgLayoutItem() { Reset(); }

    // Precision 3, no value given, all values 0, an empty rectangle.
    void Reset();

    // Stores value n and marks it given; false, with nothing changed, for n outside 0 to 18.
    bool SetValue(int n, int value);

    bool IsGiven(int n) const { return n >= 0 && n < kValueCount && given.test(size_t(n)); }
    int Value(int n) const { return n >= 0 && n < kValueCount ? values[size_t(n)] : 0; }

    int precision = 3;
    std::bitset<kValueCount> given;
    std::array<int, kValueCount> values{};
    // Left, top, right, bottom in the page's client coordinates; right and bottom lie just outside.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // False: the control keeps its recorded height whatever the layout computes.
    bool heightFollows = true;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CDlgLayout {
public:
    // Modes: 1 centres the controls as a group; any other value anchors them.
    static constexpr int kCentredMode = 1;

    CDlgLayout() = default;
    CDlgLayout(const CDlgLayout&) = delete;
    CDlgLayout& operator=(const CDlgLayout&) = delete;
    ~CDlgLayout();

    void Attach(QWidget* page);
    void Detach();

    void SetMode(int mode) { m_mode = mode; }
    // Sets the threshold and forgets the size of the last layout.
    void SetResizeThreshold(int pixels);
    void SetOriginalSize(int cx, int cy) { m_originalSize = QSize(cx, cy); }
    QSize GetOriginalSize() const { return m_originalSize; }
    // The stretch size: in each direction, the page size up to which controls are not stretched.
    void SetLayoutSize(int cx, int cy) { m_stretchSize = QSize(cx, cy); }

    // Registers, or registers again, one control with a copy of the record; false when it was not
    // registered.
    bool AddControl(QWidget* control, const CDlgLayoutItem& item);
    bool AddControl(QWidget* control);
    // Registers every child control of the page that has no record yet; false without a page.
    bool AddAllChildren();

    // To be called from the page's size handler (after the page scroller's).
    void OnSize(int sizeType, int cx, int cy);
    // Lays the controls out for a usable client size.
    void Relayout(int cx, int cy);

    // The record of a registered control; null when it has none.
    const CDlgLayoutItem* FindItem(const QWidget* control) const;

private:
    struct Entry {
        QPointer<QWidget> control;
        std::unique_ptr<CDlgLayoutItem> item;
    };

    bool HasPage() const { return !m_page.isNull(); }
    void AnchoredLayout(int width, int height, bool stretchX, bool stretchY);
    void CentredLayout(int width, int height, bool stretchX, bool stretchY);

    QPointer<QWidget> m_page;
    int m_mode = 0;
    QSize m_originalSize{0, 0};
    QSize m_stretchSize{0, 0};
    int m_threshold = 0;
    QSize m_lastSize{0, 0};
    std::map<const QWidget*, Entry> m_items;
};
