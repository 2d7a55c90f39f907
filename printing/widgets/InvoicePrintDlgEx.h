#pragma once
// The delivery-note print dialog: the printer and its paper, the sender box, one note per trade or per
// merged buyer, the content settings, the preview and printing. Merged printing gives the printed groups
// their merge numbers (printing/PrintWriteBack.h). UI thread only.

#include "app/core/TradeGrouping.h"
#include "printing/widgets/PrintDialogParts.h"

#include <QDialog>

#include <optional>

class CHtmlView;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct SPrinterPaper;

class CInvoicePrintDlgEx : public QDialog {
    Q_OBJECT

public:
    CInvoicePrintDlgEx(const std::vector<int64_t>& tradeIds, QWidget* parent);
    ~CInvoicePrintDlgEx() override;

    QLineEdit* PrinterEdit() const { return m_printerRow.Printer; }
    QRadioButton* OneByOneRadio() const { return m_mode.OneByOneRadio(); }
    QRadioButton* MergedRadio() const { return m_mode.MergedRadio(); }
    QLabel* NoPrinterNotice() const { return m_printerRow.NoPrinter; }
    QPushButton* PreviewButton() const { return m_preview; }
    QPushButton* PrintButton() const { return m_print; }
    QPushButton* ContentButton() const { return m_content; }
    QString SenderHtml() const { return m_senderHtml; }

public slots:
    void OnPrinterSetup();
    void OnEditSender();
    void OnContentSettings();
    void OnPreview();
    void OnPrint();
    void OnOneByOneMode();
    void OnMergeMode();

private:
    void BuildControls();
    void InitControls();
    void SetPrinterKnown(bool known);
    void TakePaper(const SPrinterPaper& paper, bool takeCode);
    bool SaveSettings();
    void MarkMerged();

    print_dialog::CPrintModeChoice m_mode;
    QString m_printerName;
    QString m_senderHtml;
    std::optional<QFont> m_font;

    CHtmlView* m_senderView = nullptr;
    print_dialog::SPrinterRow m_printerRow;
    QPushButton* m_content = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_print = nullptr;
};
