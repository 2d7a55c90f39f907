/*
 * Adapts the print engine to the interface the picture preview draws through. Paper and picture
 * path come from settings read afresh at each call, while drawing and label rectangles are passed
 * on to the engine.
 */
#include "printing/widgets/PrintPreviewEngine.h"

#include "printing/PrintEngineSettings.h"
#include "printing/TemplateFiles.h"

#include <QPainter>

#include <cmath>

CPrintPreviewEngine::CPrintPreviewEngine(int kind, CPrintEngine& engine) : m_kind(kind), m_engine(engine) {}

QSize CPrintPreviewEngine::GetPaperSize() const {
    const SPrintSettingsView settings = ReadPrintSettings();
    double width = 0;
    double height = 0;
    // Template millimetres are rounded to tenths to match the settings' unit: 230 becomes 2300.
    if (m_kind == kPrintWaybills && ReadTemplatePaper(settings.TemplateName, width, height))
        return QSize(int(std::lround(width * 10)), int(std::lround(height * 10)));
    return QSize(settings.PaperWidth, settings.PaperLength);
}

QString CPrintPreviewEngine::GetTemplatePicturePath() const {
    return TemplatePicturePath(ReadPrintSettings().TemplateName);
}

// Moves the origin to the client corner, then restores the caller's painter state.
void CPrintPreviewEngine::DrawExpressPreview(QPainter& painter, const QRect& client) {
    painter.save();
    painter.translate(client.topLeft());
    m_engine.DrawExpressPreview(painter);
    painter.restore();
}

int CPrintPreviewEngine::DrawInvoicePreview(QPainter& painter, double zoom) {
    return m_engine.DrawInvoicePreview(painter, zoom);
}

QList<QRect> CPrintPreviewEngine::GetLabelRects() const { return m_engine.GetLabelRects(); }
