// The template canvas over a 300-dpi scan of a 230 x 127 mm form (2717 x 1500 pixels), at 96 dpi on the
// screen, beside a bare QPainter in the same run:
//  - a label dragged through 200 pointer steps, the canvas repainted after each (picture and all 26
//    labels); the baseline draws the same scaled picture and 26 dotted label frames into an image 200
//    times;
//  - the resident memory after switching the canvas through 20 such templates twice, against that after
//    the first pass (target: within 10 MB): a picture must not be kept per template.
// The ratio canvas / bare QPainter is printed at the end (target: at most 1.5).

#include "common/AppPathes.h"
#include "printing/LayoutUnits.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/DragLabel.h"
#include "printing/widgets/TemplatePicDlg.h"
#include "printing/widgets/TemplatePositionDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kSteps = 200;
constexpr int kTemplates = 20;

int64_t g_firstPass = -1;
int64_t g_secondPass = -1;

QString TemplateName(int i) { return QStringLiteral("Scan%1").arg(i, 2, 10, QChar(u'0')); }

// A 300-dpi scan: a pale form with ruled boxes and some noise, so that JPEG has something to hold.
void MakeTemplates(const QString& folder) {
    QImage scan(2717, 1500, QImage::Format_RGB32);
    scan.fill(QColor(250, 246, 236));
    QPainter painter(&scan);
    painter.setPen(QPen(QColor(30, 90, 60), 4));
    for (int x = 40; x < 2700; x += 330)
        painter.drawRect(x, 120, 300, 1300);
    for (int y = 160; y < 1450; y += 90)
        painter.drawLine(40, y, 2680, y);
    painter.end();
    const QString picture = folder + QStringLiteral("scan.jpg");
    scan.save(picture, "JPG", 85);
    for (int i = 0; i < kTemplates; ++i)
        CTemplateConfiguration::CreateDefault(TemplateName(i), picture);
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void BM_CanvasDrag(benchmark::State& state) {
    CTemplatePositionDlg host(nullptr);
    host.resize(1000, 600);
    host.show();
    CTemplatePicDlg* canvas = host.Canvas();
    canvas->LoadTemplate(TemplateName(0), true);
    QApplication::processEvents();
    canvas->repaint();
    CDragLabel* label = canvas->Labels()[LabelToAddr];
    const QRect before = label->geometry();
    for (auto _ : state) {
        const QPoint start = label->mapToGlobal(QPoint(50, 15));
        SendMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int step = 1; step <= kSteps; ++step) {
            SendMouse(label, QEvent::MouseMove, start + QPoint(step % 100, step / 4), Qt::LeftButton);
            canvas->repaint();
        }
        SendMouse(label, QEvent::MouseButtonRelease, start, Qt::NoButton);
    }
    if (label->geometry() == before)
        state.SkipWithError("the label did not move");
}
BENCHMARK(BM_CanvasDrag)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_Baseline_BarePainter(benchmark::State& state) {
    QImage scan(TemplatePicturePath(TemplateName(0)));
    const QPixmap scaled = QPixmap::fromImage(scan.scaled(869, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QImage target(869, 480, QImage::Format_ARGB32_Premultiplied);
    TemplateLabelList labels;
    CTemplateConfiguration::BuildDefaultLayout(TemplateName(0), labels);
    std::vector<QRect> frames;
    for (const TemplateLabel& label : labels)
        frames.push_back(ParseLabelRect(label.Rect, 96, 96).adjusted(4, 4, -4, -4));
    for (auto _ : state) {
        for (int step = 1; step <= kSteps; ++step) {
            frames[LabelToAddr].translate(1, 0);
            QPainter painter(&target);
            painter.drawPixmap(0, 0, scaled);
            painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine));
            for (const QRect& frame : frames)
                painter.drawRect(frame);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Baseline_BarePainter)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void SwitchThroughTemplates(CTemplatePicDlg* canvas) {
    for (int i = 0; i < kTemplates; ++i) {
        canvas->LoadTemplate(TemplateName(i), true);
        canvas->repaint();
    }
}

void MeasureTemplateSwitching() {
    CTemplatePositionDlg host(nullptr);
    host.resize(1000, 600);
    host.show();
    QApplication::processEvents();
    SwitchThroughTemplates(host.Canvas());
    g_firstPass = ResidentBytes();
    SwitchThroughTemplates(host.Canvas());
    g_secondPass = ResidentBytes();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ownfolder::COwnFolder root = MemoryTempDir(QStringLiteral("bench_template_canvas"));
    CAppPathes::SetDataRoot(root.Path() + QStringLiteral("/"));
    QDir().mkpath(CAppPathes::instance().TemplateConfigFolder);
    InstallScreenDpi([] { return SScreenDpi{96, 96}; });
    MakeTemplates(root.Path() + QStringLiteral("/"));

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;
    MeasureTemplateSwitching();

    std::printf("\nEach case as a multiple of the bare QPainter (target: at most 1.5):\n");
    reporter.PrintRatio("BM_CanvasDrag", "BM_Baseline_BarePainter");
    std::printf(
        "Resident memory after the second pass through %d templates: %+.1f MB against the first (target: "
        "within 10 MB)\n",
        kTemplates, double(g_secondPass - g_firstPass) / (1024.0 * 1024.0));
    return 0;
}
