#pragma once
// The arithmetic of the print preview: page sizes on the screen, the zoom divisor, and where scrolling,
// the wheel and the scroll bar take the view. Sizes are screen pixels; drawn sizes are divided by the
// zoom divisor, which is always above 0.

// The gap drawn between two pages, and the part of the parent's height the preview leaves to the
// controls below it.
inline constexpr int kPreviewPageGap = 16;
inline constexpr int kPreviewParentMargin = 40;

// The screen extent of a paper extent given in tenths of millimetres at the screen's dots per inch.
int PreviewPageExtent(int paperTenthMm, double dotsPerInch);

// The height of all pages one below the other, gaps included.
int PreviewContentHeight(int pageHeight, int pageCount);

// The height the pages are fitted into: the parent's client height less the margin, at least 1.
int PreviewViewHeight(int parentClientHeight);

// One line of scrolling: a fifth of a page and its gap.
int PreviewScrollStep(int pageHeight);

// The zoom divisor that fits a page into the view height when fit is on, else 1.
double PreviewFitZoom(bool fit, int pageHeight, int viewHeight);

// The zoom divisor after a resize: the template is shrunk only when it is higher than the view; the
// pages follow the fit setting.
double PreviewResizeZoom(bool templateMode, bool fit, int pageHeight, int viewHeight);

// The content height as drawn.
int PreviewScaledHeight(int contentHeight, double zoom);

// The scroll bar: enabled only when the drawn content is higher than the view (and its gap); its range
// ends where the last view-height of content shows.
struct SPreviewScrollBar {
    bool enabled = false;
    int maximum = 0;
};
SPreviewScrollBar PreviewScrollBarState(int scaledHeight, int viewHeight);

enum class EPreviewScroll { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

// Where a scroll action takes the view: lines are PreviewScrollStep, pages a page and its gap, the thumb
// goes where it was dragged. The result stays between 0 and the drawn height less the preview's own
// client height.
int PreviewScrollTarget(EPreviewScroll action, int position, int thumb, int pageHeight, int scaledHeight,
                        int clientHeight);

// Where the wheel takes the view: one step down when rolled towards the user (towardsUser), one up when
// rolled away, kept between 0 and the drawn height less the view height; the position stays when the
// content fits into the view with its gap, as when the scroll bar is disabled.
int PreviewWheelTarget(int position, bool towardsUser, int pageHeight, int scaledHeight, int viewHeight);
