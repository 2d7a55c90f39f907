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
    QLineEdit* PrinterEdit() const { return m_printer; }
    QLineEdit* RightOffsetEdit() const { return m_rightOffset; }
    QLineEdit* DownOffsetEdit() const { return m_downOffset; }
    QRadioButton* OneByOneRadio() const { return m_oneByOne; }
    QRadioButton* MergedRadio() const { return m_merged; }
    QLabel* MergeHint() const { return m_mergeHint; }
    QLabel* NoPrinterNotice() const { return m_noPrinter; }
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
    void UpdateModeRadios(bool merged);
    void RefreshWaybillNumbers();
    void EnsureMergedGroups();
    void SetPrinterKnown(bool known);
    bool SaveSettings();
    TradeGrouping PrintGroups() const;
    void WriteBack(const TradeGrouping& groups);
    int PageCount() const;

    std::vector<int64_t> m_tradeIds;
    TradeGrouping m_mergedGroups;
    bool m_groupsReady = false;
    bool m_mergedMode = true;
    QString m_printerName;
    QStringList m_numbers;
    QString m_numbersText;
    QString m_senderHtml;
    QString m_writeBackNotice;
    std::optional<QFont> m_font;

    CHtmlView* m_senderView = nullptr;
    QLineEdit* m_printer = nullptr;
    QLineEdit* m_rightOffset = nullptr;
    QLineEdit* m_downOffset = nullptr;
    QRadioButton* m_oneByOne = nullptr;
    QRadioButton* m_merged = nullptr;
    QLabel* m_mergeHint = nullptr;
    QLabel* m_noPrinter = nullptr;
    QComboBox* m_template = nullptr;
    QLineEdit* m_startNumber = nullptr;
    QComboBox* m_step = nullptr;
    QPlainTextEdit* m_numbersPreview = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_print = nullptr;
};
