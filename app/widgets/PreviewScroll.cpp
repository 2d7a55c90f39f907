#include "app/widgets/PreviewScroll.h"

#include <algorithm>
#include <cmath>

namespace {

// Tenths of millimetres in an inch, as the paper sizes are converted.
constexpr double kTenthMmPerInch = 253.995;

int ClampPosition(int position, int largest) { return std::clamp(position, 0, std::max(0, largest)); }

}  // namespace

int PreviewPageExtent(int paperTenthMm, double dotsPerInch) {
    if (paperTenthMm <= 0 || !(dotsPerInch > 0))
        return 0;
    return int(paperTenthMm / kTenthMmPerInch * dotsPerInch);
}

int PreviewContentHeight(int pageHeight, int pageCount) {
    return (std::max(0, pageHeight) + kPreviewPageGap) * std::max(0, pageCount);
}

int PreviewViewHeight(int parentClientHeight) { return std::max(1, parentClientHeight - kPreviewParentMargin); }

int PreviewScrollStep(int pageHeight) { return (std::max(0, pageHeight) + kPreviewPageGap) / 5; }

double PreviewFitZoom(bool fit, int pageHeight, int viewHeight) {
    // A page of no height (no paper size yet) would make the divisor 0: drawn sizes stay as they are.
    if (!fit || pageHeight <= 0 || viewHeight <= 0)
        return 1.0;
    return double(pageHeight) / double(viewHeight);
}

double PreviewResizeZoom(bool templateMode, bool fit, int pageHeight, int viewHeight) {
    if (templateMode)
        return PreviewFitZoom(pageHeight > viewHeight, pageHeight, viewHeight);
    return PreviewFitZoom(fit, pageHeight, viewHeight);
}

int PreviewScaledHeight(int contentHeight, double zoom) { return zoom > 0 ? int(contentHeight / zoom) : contentHeight; }

SPreviewScrollBar PreviewScrollBarState(int scaledHeight, int viewHeight) {
    SPreviewScrollBar state;
    if (kPreviewPageGap + viewHeight < scaledHeight) {
        state.enabled = true;
        state.maximum = scaledHeight - viewHeight;
    }
    return state;
}

int PreviewScrollTarget(EPreviewScroll action, int position, int thumb, int pageHeight, int scaledHeight,
                        int clientHeight) {
    const int step = PreviewScrollStep(pageHeight);
    const int page = std::max(0, pageHeight) + kPreviewPageGap;
    int target = position;
    switch (action) {
    case EPreviewScroll::LineUp:
    case EPreviewScroll::Top:
        target = position - step;
        break;
    case EPreviewScroll::LineDown:
    case EPreviewScroll::Bottom:
        target = position + step;
        break;
    case EPreviewScroll::PageUp:
        target = position - page;
        break;
    case EPreviewScroll::PageDown:
        target = position + page;
        break;
    case EPreviewScroll::Thumb:
        target = thumb;
        break;
    }
    return ClampPosition(target, scaledHeight - clientHeight);
}

int PreviewWheelTarget(int position, bool towardsUser, int pageHeight, int scaledHeight, int viewHeight) {
    // The same test as the scroll bar's: content that only overhangs by the gap after the last page
    // would otherwise scroll by the wheel while the scroll bar stays disabled.
    if (kPreviewPageGap + viewHeight >= scaledHeight)
        return position;
    const int step = PreviewScrollStep(pageHeight);
    return ClampPosition(towardsUser ? position + step : position - step, scaledHeight - viewHeight);
}
