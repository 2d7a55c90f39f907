#pragma once
// The delivery-note content settings: a modal dialog in which the seller chooses what a delivery note
// prints (title and its text, page numbers, order number and send date, the buyer's and the seller's
// fields) and the title and content font sizes, with a sample of each size. It starts from the "Invoice"
// section of the print settings; its owner saves the choices there after OK. UI thread only.

#include <QDialog>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The 19 choices, read-only.
class InterfaceInvoiceDlgExSettings {
public:
    virtual int32_t GetDisplayDocTitle() const = 0;
    // The title text when the title is shown, else empty.
    virtual QString GetDocTitle() const = 0;
    virtual int32_t GetDisplayPageNumber() const = 0;
    virtual int32_t GetOrderNumSelect() const = 0;
    virtual int32_t GetSendDateSelect() const = 0;
    virtual int32_t GetToNameSelect() const = 0;
    virtual int32_t GetDisplayBuyerNickName() const = 0;
    virtual int32_t GetToMobileSelect() const = 0;
    virtual int32_t GetToTelSelect() const = 0;
    virtual int32_t GetToAddrSelect() const = 0;
    virtual int32_t GetLeaveWordSelect() const = 0;
    virtual int32_t GetFromNameSelect() const = 0;
    virtual int32_t GetFromIDSelect() const = 0;
    virtual int32_t GetFromMobileSelect() const = 0;
    virtual int32_t GetFromTelSelect() const = 0;
    virtual int32_t GetFromShopNameSelect() const = 0;
    virtual int32_t GetRemarksSelect() const = 0;
    virtual int32_t GetTitleFontSize() const = 0;
    virtual int32_t GetContentFontSize() const = 0;
    virtual ~InterfaceInvoiceDlgExSettings() = default;
};

// The font sizes offered, in points.
inline constexpr const char* kInvoiceFontSizes[] = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                                    "20", "22", "24", "26", "28", "36", "48", "72"};

class CInvoicePrintDlgExSettings : public QDialog, public InterfaceInvoiceDlgExSettings {
    Q_OBJECT

public:
    static constexpr int kDialogId = 327;
    static constexpr int kShowTitleId = 1142;
    static constexpr int kTitleEditId = 1515;
    static constexpr int kPageNumberId = 1514;
    static constexpr int kTitleSizeId = 1235;
    static constexpr int kContentSizeId = 1510;
    static constexpr int kTitleSampleId = 1516;
    static constexpr int kContentSampleId = 1517;
    static constexpr int kTitleMaxLength = 50;

    // The choices as the print settings hold them; an empty stored title shows the catalogue's title.
    explicit CInvoicePrintDlgExSettings(QWidget* parent = nullptr);
    ~CInvoicePrintDlgExSettings() override;

    int32_t GetDisplayDocTitle() const override { return m_values[kShowTitle]; }
    QString GetDocTitle() const override { return m_values[kShowTitle] ? m_docTitle : QString(); }
    int32_t GetDisplayPageNumber() const override { return m_values[kPageNumber]; }
    int32_t GetOrderNumSelect() const override { return m_values[kOrderNum]; }
    int32_t GetSendDateSelect() const override { return m_values[kSendDate]; }
    int32_t GetToNameSelect() const override { return m_values[kToName]; }
    int32_t GetDisplayBuyerNickName() const override { return m_values[kBuyerNick]; }
    int32_t GetToMobileSelect() const override { return m_values[kToMobile]; }
    int32_t GetToTelSelect() const override { return m_values[kToTel]; }
    int32_t GetToAddrSelect() const override { return m_values[kToAddr]; }
    int32_t GetLeaveWordSelect() const override { return m_values[kLeaveWord]; }
    int32_t GetFromNameSelect() const override { return m_values[kFromName]; }
    int32_t GetFromIDSelect() const override { return m_values[kFromID]; }
    int32_t GetFromMobileSelect() const override { return m_values[kFromMobile]; }
    int32_t GetFromTelSelect() const override { return m_values[kFromTel]; }
    int32_t GetFromShopNameSelect() const override { return m_values[kFromShopName]; }
    int32_t GetRemarksSelect() const override { return m_values[kRemarks]; }
    int32_t GetTitleFontSize() const override { return m_titleFontSize; }
    int32_t GetContentFontSize() const override { return m_contentFontSize; }

    // Writes the choices into the "Invoice" section of the print settings (ToIDSelect stays as it is)
    // and saves Print.ini; false when the file could not be written.
    bool SaveToPrintConfiguration();

    // The controls, by what they are for.
    QCheckBox* GetCheck(int controlId) const;
    QLineEdit* GetTitleEdit() const { return m_titleEdit; }
    QComboBox* GetTitleSizeCombo() const { return m_titleSize; }
    QComboBox* GetContentSizeCombo() const { return m_contentSize; }
    QLabel* GetTitleSample() const { return m_titleSample; }
    QLabel* GetContentSample() const { return m_contentSample; }

    // Reads the checks and the title back, as OK does.
    void accept() override;

private:
    // The check box choices, in the order of the dialog's values.
    enum EValue {
        kShowTitle,
        kPageNumber,
        kOrderNum,
        kSendDate,
        kToName,
        kBuyerNick,
        kToMobile,
        kToTel,
        kToAddr,
        kLeaveWord,
        kFromName,
        kFromID,
        kFromMobile,
        kFromTel,
        kFromShopName,
        kRemarks,
        kValueCount
    };

    void BuildControls();
    void WriteControls();
    void ReadControls();
    void OnShowTitleClicked();
    void OnTitleSizeChanged(int index);
    void OnContentSizeChanged(int index);
    void UpdateSample(QLabel* sample, int points);

    int32_t m_values[kValueCount] = {};
    QString m_docTitle;
    int32_t m_titleFontSize = 12;
    int32_t m_contentFontSize = 8;
    QCheckBox* m_checks[kValueCount] = {};
    QLineEdit* m_titleEdit = nullptr;
    QComboBox* m_titleSize = nullptr;
    QComboBox* m_contentSize = nullptr;
    QLabel* m_titleSample = nullptr;
    QLabel* m_contentSample = nullptr;
    std::optional<QFont> m_font;
};
