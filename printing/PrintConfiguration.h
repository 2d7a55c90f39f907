#pragma once
// The print settings, "Print.ini": which printers print delivery notes and waybills, the delivery-note
// paper, what a delivery note shows and in which font sizes, the waybill template in use, the waybill
// offset and whether trades of one buyer are merged. One structure lives in the process-wide holder
// (CAutoLoadConfigIni<CPrintConfiguration>::instance(), loaded at the first request); it is read and
// changed on the UI thread only, and written whole when a print dialog saves it to GetPrintIniPath().

#include "common/ConfigHolder.h"

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>

class CPrintConfiguration {
public:
    // Section "Invoice": the delivery note. Flags hold 0 or 1.
    struct SInvoice {
        QString CurrentPrintName;
        int32_t PrintPaperSize = 9;       // the printer driver's paper code (9: A4)
        int32_t PrintPaperLength = 2970;  // tenths of a millimetre
        int32_t PrintPaperWidth = 2100;   // tenths of a millimetre
        int32_t isMergeMode = 1;          // trades of one buyer on one delivery note
        int32_t isDisplayDocTitle_ = 1;
        QString strDocTitle_ = QString::fromUtf8("发货单");
        int32_t isDisplayPageNumber_ = 1;
        int32_t OrderNumSelect = 0;
        int32_t SendDateSelect = 0;
        int32_t ToNameSelect = 0;
        int32_t isDisplayBuyerNickName_ = 1;
        int32_t ToIDSelect = 1;
        int32_t ToMobileSelect = 1;
        int32_t ToTelSelect = 1;
        int32_t ToAddrSelect = 1;
        int32_t LeaveWordSelect = 1;
        int32_t FromNameSelect = 1;
        int32_t FromIDSelect = 1;
        int32_t FromMobileSelect = 1;
        int32_t FromTelSelect = 1;
        int32_t FromShopNameSelect = 0;
        int32_t RemarksSelect = 1;
        int32_t titleFontSize_ = 12;   // points
        int32_t contentFontSize_ = 8;  // points

        template <class Self>
        static constexpr auto SettingKeys() {
            // The order the file lists them in.
            return std::array{SettingKey(u"CurrentPrintName", &Self::CurrentPrintName),
                              SettingKey(u"PrintPaperSize", &Self::PrintPaperSize),
                              SettingKey(u"PrintPaperLength", &Self::PrintPaperLength),
                              SettingKey(u"PrintPaperWidth", &Self::PrintPaperWidth),
                              SettingKey(u"isDisplayDocTitle_", &Self::isDisplayDocTitle_),
                              SettingKey(u"strDocTitle_", &Self::strDocTitle_),
                              SettingKey(u"isDisplayPageNumber_", &Self::isDisplayPageNumber_),
                              SettingKey(u"OrderNumSelect", &Self::OrderNumSelect),
                              SettingKey(u"SendDateSelect", &Self::SendDateSelect),
                              SettingKey(u"ToNameSelect", &Self::ToNameSelect),
                              SettingKey(u"isDisplayBuyerNickName_", &Self::isDisplayBuyerNickName_),
                              SettingKey(u"ToIDSelect", &Self::ToIDSelect),
                              SettingKey(u"ToMobileSelect", &Self::ToMobileSelect),
                              SettingKey(u"ToTelSelect", &Self::ToTelSelect),
                              SettingKey(u"ToAddrSelect", &Self::ToAddrSelect),
                              SettingKey(u"LeaveWordSelect", &Self::LeaveWordSelect),
                              SettingKey(u"FromNameSelect", &Self::FromNameSelect),
                              SettingKey(u"FromIDSelect", &Self::FromIDSelect),
                              SettingKey(u"FromMobileSelect", &Self::FromMobileSelect),
                              SettingKey(u"FromTelSelect", &Self::FromTelSelect),
                              SettingKey(u"FromShopNameSelect", &Self::FromShopNameSelect),
                              SettingKey(u"RemarksSelect", &Self::RemarksSelect),
                              SettingKey(u"titleFontSize_", &Self::titleFontSize_),
                              SettingKey(u"contentFontSize_", &Self::contentFontSize_),
                              SettingKey(u"isMergeMode", &Self::isMergeMode)};
        }
    } Invoice;

    // Section "Expressage": the waybill.
    struct SExpressage {
        QString CurrentPrintName;
        double PrintLeftOffset = 0.0;  // millimetres; positive moves every label right
        double PrintTopOffset = 0.0;   // millimetres; positive moves every label down
        // The template in use. It comes from a file the seller can edit: template paths are built from
        // it only through the checked template file operations (printing/TemplateFiles.h).
        QString CurrentExpressageName = QStringLiteral("EMS");
        int32_t isMergeMode_ = 1;

        template <class Self>
        static constexpr auto SettingKeys() {
            return std::array{SettingKey(u"CurrentPrintName", &Self::CurrentPrintName),
                              SettingKey(u"PrintLeftOffset", &Self::PrintLeftOffset),
                              SettingKey(u"PrintTopOffset", &Self::PrintTopOffset),
                              SettingKey(u"CurrentExpressageName", &Self::CurrentExpressageName),
                              SettingKey(u"isMergeMode_", &Self::isMergeMode_)};
        }
    } Expressage;

    static constexpr EIniOrder kSettingsDocumentOrder = EIniOrder::AsAdded;
    static QString SettingsFileName() { return QStringLiteral("Print.ini"); }

    static constexpr auto SettingsSections() {
        using C = CPrintConfiguration;
        return std::tuple{RecordSection(u"Invoice", &C::Invoice), RecordSection(u"Expressage", &C::Expressage)};
    }
};

QUILLMATE_SETTINGS_HOLDERS(CPrintConfiguration);

// "Print.ini" in the configurations folder: where the holder loads from and the dialogs save to.
QString GetPrintIniPath();
