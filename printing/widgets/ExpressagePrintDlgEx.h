#pragma once
// The waybill print dialog: the printer and the print offsets, the sender box, one page per trade or per
// merged buyer, the template, and waybill numbers counting up from a start number. Printing writes the
// template's company, the merge numbers and the numbers back to the printed trades
// (printing/PrintWriteBack.h). UI thread only.

#include "app/core/TradeGrouping.h"
#include "printing/widgets/PrintDialogParts.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class CHtmlView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CExpressagePrintDlgEx : public QDialog {
    Q_OBJECT

public:
    CExpressagePrintDlgEx(const std::vector<int64_t>& tradeIds, QWidget* parent);
    ~CExpressagePrintDlgEx() override;

    // The controls, for the tests and the screens.
    QLineEdit* PrinterEdit() const { return m_printerRow.Printer; }
    QLineEdit* RightOffsetEdit() const { return m_rightOffset; }
    QLineEdit* DownOffsetEdit() const { return m_downOffset; }
    QRadioButton* OneByOneRadio() const { return m_mode.OneByOneRadio(); }
    QRadioButton* MergedRadio() const { return m_mode.MergedRadio(); }
    QLabel* MergeHint() const { return m_mode.MergeHint(); }
    QLabel* NoPrinterNotice() const { return m_printerRow.NoPrinter; }
    QComboBox* TemplateCombo() const { return m_template; }
    QLineEdit* StartNumberEdit() const { return m_startNumber; }
    QComboBox* StepCombo() const { return m_step; }
    QPlainTextEdit* NumbersPreview() const { return m_numbersPreview; }
    // The numbers as the preview holds them, each followed by CR LF.
    QString NumbersText() const { return m_numbersText; }
    QPushButton* PreviewButton() const { return m_preview; }
    QPushButton* PrintButton() const { return m_print; }
    CHtmlView* SenderView() const { return m_senderView; }
    QString SenderHtml() const { return m_senderHtml; }
    // Says what the last write-back could not do; empty when it did everything.
    QString WriteBackNotice() const { return m_writeBackNotice; }

public slots:
    void OnPrinterSetup();
    void OnEditSender();
    void OnPreview();
    void OnPrint();
    void OnOneByOneMode();
    void OnMergeMode();
    void OnStartNumberChanged();
    void OnStepChanged();

private:
    void BuildControls();
    void InitControls();
    // Lists the template folder (filled from the system templates when empty) and selects `current`,
    // whatever its case, else the first.
    void FillTemplates(const QString& current);
    // True when the chosen template can be read; otherwise says so, lists the templates anew and the
    // print or preview stops before anything is printed or written.
    bool CheckTemplate();
    // Without sender details the waybills print with an empty sender: the seller is asked first (OK goes on;
    // Cancel stays in the dialog, where the sender can be edited).
    bool ConfirmEmptySender();
    void RefreshWaybillNumbers();
    void SetPrinterKnown(bool known);
    bool SaveSettings();
    void WriteBack(const TradeGrouping& groups);

    print_dialog::CPrintModeChoice m_mode;
    QString m_printerName;
    QStringList m_numbers;
    QString m_numbersText;
    QString m_senderHtml;
    QString m_writeBackNotice;
    std::optional<QFont> m_font;

    CHtmlView* m_senderView = nullptr;
    print_dialog::SPrinterRow m_printerRow;
    QLineEdit* m_rightOffset = nullptr;
    QLineEdit* m_downOffset = nullptr;
    QComboBox* m_template = nullptr;
    QLineEdit* m_startNumber = nullptr;
    QComboBox* m_step = nullptr;
    QPlainTextEdit* m_numbersPreview = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_print = nullptr;
};
