#include "printing/PrintEngineSettings.h"

#include "printing/PrintItems.h"

// Stand-in until the print settings and the template loader are there: the built-in values.
SPrintSettingsView ReadPrintSettings() {
    SPrintSettingsView view;
    view.TemplateName = QStringLiteral("EMS");
    return view;
}

int PrintScreenDpiX() { return 96; }
int PrintScreenDpiY() { return 96; }

std::vector<SWaybillLabel> LoadWaybillLayout(const QString&) {
    std::vector<SWaybillLabel> labels(26);
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i].Rect = QRect(20 + int(i % 4) * 200, 20 + int(i / 4) * 60, 180, 50).adjusted(6, 6, -6, -6);
        labels[i].Font = MakePrintFont(QStringLiteral("宋体"), 15);
        labels[i].Show = i == 23 ? 30 : 1;
    }
    return labels;
}

bool ReadTemplatePaper(const QString&, double& widthMm, double& heightMm) {
    widthMm = 230;
    heightMm = 127;
    return true;
}

QString TemplatePicturePath(const QString&) { return QString(); }
