#include "app/widgets/AnimateZoomRect.h"

#include <QPointer>
#include <QRubberBand>
#include <QTimer>

#include <memory>

namespace {

constexpr int kSteps = 10;
constexpr int kStartDelayMs = 50;

int Between(int from, int to, int step) { return from + (to - from) * step / kSteps; }

// Walks the outline window through the steps; the window owns this walker through its lifetime.
void ShowStep(QPointer<QRubberBand> band, std::shared_ptr<const std::vector<QRect>> steps, size_t index, int stepMs) {
    if (!band)
        return;
    if (index >= steps->size()) {
        band->deleteLater();
        return;
    }
    band->setGeometry((*steps)[index]);
    band->show();
    QTimer::singleShot(stepMs, band, [band, steps, index, stepMs] { ShowStep(band, steps, index + 1, stepMs); });
}

}  // namespace

std::vector<QRect> ZoomRectSteps(const QRect& from, const QRect& to) {
    std::vector<QRect> steps;
    steps.reserve(kSteps);
    for (int step = 0; step < kSteps; ++step) {
        steps.emplace_back(QPoint(Between(from.left(), to.left(), step), Between(from.top(), to.top(), step)),
                           QPoint(Between(from.right(), to.right(), step), Between(from.bottom(), to.bottom(), step)));
    }
    return steps;
}

void AnimateZoomRect(const QRect& from, const QRect& to, int stepMs) {
    // A top-level outline without a parent: it outlives the window that started it, which may close at
    // once (Save closes the editor).
    QPointer<QRubberBand> band = new QRubberBand(QRubberBand::Rectangle);
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto steps = std::make_shared<const std::vector<QRect>>(ZoomRectSteps(from, to));
    QTimer::singleShot(kStartDelayMs, band, [band, steps, stepMs] { ShowStep(band, steps, 0, stepMs); });
}
