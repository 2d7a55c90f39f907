#pragma once
// What the print engine reads of the print settings (printing/PrintConfiguration.h) and the waybill
// template in use (printing/TemplateConfiguration.h), in the engine's terms: the printers, the delivery
// note's content and sizes, the waybill offset, and the labels of the template laid out in screen pixels
// at the screen resolution of printing/LayoutUnits.h. Read afresh at each use, on the UI thread.

#include "printing/InvoiceLayout.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

struct SPrintSettingsView {
    QString InvoicePrinter;  // the printers by name
    QString WaybillPrinter;
    int PaperCode = 9;  // the paper code of delivery notes (9: A4)
    SInvoiceContent Content;
    int TitleFontSize = 12;  // points
    int ContentFontSize = 8;
    int PaperWidth = 2100;  // tenths of a millimetre
    int PaperLength = 2970;
    double LeftOffset = 0;  // millimetres
    double TopOffset = 0;
    QString TemplateName;
};
SPrintSettingsView ReadPrintSettings();

// One label of a loaded waybill layout: its rectangle in screen pixels (already shrunk by 6 pixels on
// every side), its font, its Show value and its colour.
struct SWaybillLabel {
    QRect Rect;
    QFont Font;
    uint8_t Show = 0;
    QColor Colour = Qt::black;
};

// The 26 labels of the named template (the loader's defaults where the template lacks them).
std::vector<SWaybillLabel> LoadWaybillLayout(const QString& templateName);

// The paper of a template: its "RealSize" in millimetres, each side brought into the range a form may have
// (kMinFormMillimetres..kMaxFormMillimetres, printing/CanvasGeometry.h; `clamped` tells whether one was);
// false when the template cannot be read or its size is unusable (missing, without a comma, zero or
// negative).
bool ReadTemplatePaper(const QString& templateName, double& widthMm, double& heightMm, bool* clamped = nullptr);

// The seller's note that the template's paper was brought into the range a form may have, which is the
// range the template's properties keep to; empty when it was not changed.
QString TemplatePaperClampedText(const QString& templateName);
