#pragma once
// The outline that moves from one window to another to show where something went (the goods editor's
// Save: from the editor to its Save button). It runs on timers and never blocks the caller. UI thread.

#include <QRect>

#include <vector>

// The outline positions, in order: 0/10 to 9/10 of the way from `from` to `to`, corner by corner.
std::vector<QRect> ZoomRectSteps(const QRect& from, const QRect& to);

// Shows the outline (screen coordinates) at each position for `stepMs` milliseconds, beginning 50 ms
// later, and returns at once; the outline window deletes itself after the last step.
void AnimateZoomRect(const QRect& from, const QRect& to, int stepMs);
