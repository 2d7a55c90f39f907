#pragma once
// The print engine as the picture preview (app/widgets/PreviewPicDlg.h) sees it: the paper, the waybill
// template's form picture, the labels and the delivery-note pages, all drawn by the one print engine.
// UI thread only.

#include "app/widgets/PreviewPicDlg.h"
#include "printing/PrintEngine.h"

class CPrintPreviewEngine : public IPrintPreviewEngine {
public:
    // Previews waybills (kPrintWaybills) or delivery notes of the engine's current page trades.
    explicit CPrintPreviewEngine(int kind, CPrintEngine& engine = CPrintEngine::GetInstance());

    // Delivery notes: the paper of the print settings; waybills: the template's size, else that paper.
    QSize GetPaperSize() const override;
    // The form picture of the template in use; empty when its name is unusable.
    QString GetTemplatePicturePath() const override;
    void DrawExpressPreview(QPainter& painter, const QRect& client) override;
    int DrawInvoicePreview(QPainter& painter, double zoom) override;
    QList<QRect> GetLabelRects() const override;

private:
    int m_kind;
    CPrintEngine& m_engine;
};
