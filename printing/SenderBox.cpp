/*
 * Builds the sender's details as HTML tables from the user configuration and the text catalogue.
 * Each public function lists its cells as label and value in turn, and FillSlots puts them into
 * the "%s" places of a fixed table by position alone. The order and number of cells must therefore
 * match the slots of the table beside them.
 */
#include "printing/SenderBox.h"

#include "app/core/UserConfig.h"
#include "common/HtmlPage.h"
#include "common/MainLanguage.h"

#include <QStringList>

namespace {

// Fills the "%s" cells of the table in order; the labels are the catalogue's, the values escaped.
QString FillSlots(const char* table, const QStringList& cells) {
    // The search runs over the table text, never over the output, so a value that itself contains
    // "%s" is printed as it is and does not take up the next cell.
    QString out;
    const QString format = QString::fromUtf8(table);
    qsizetype next = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = format.indexOf(QStringLiteral("%s"), from);
        // Ends at whichever runs out first. Surplus cells are dropped, and with too few cells the
        // remaining slots stay in the text as "%s", because the return below appends the rest of
        // the table unchanged.
        if (at < 0 || next >= cells.size())
            break;
        out += format.mid(from, at - from) + cells[next++];
        from = at + 2;
    }
    return out + format.mid(from);
}

// Tests the raw text for emptiness, so a text of blanks alone still shows its label.
QString CustomLabel(const QString& label, const QString& text) { return text.isEmpty() ? QString() : label; }

}  // namespace

QString WaybillSenderHtml(const CUserConfig& config) {
    // The reference below points into the catalogue, so this counted pointer has to live as long
    // as the labels are being read.
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const SStringTexts& s = catalogue->Strings;
    const QString custom[] = {config.GetSenderCustom1(), config.GetSenderCustom2(), config.GetSenderCustom3()};
    // Twenty cells for twenty slots: three rows of four, then four rows of two whose value spans
    // three columns. A field added here needs its two slots at the same place in the table, or all
    // later values move under the wrong label.
    const QStringList cells = {s.FromName,
                               EscapeHtml(config.GetSenderName()),
                               s.senderCompanyName_,
                               EscapeHtml(config.GetSenderCompany()),
                               s.FromTel,
                               EscapeHtml(config.GetSenderPhone()),
                               s.FromMobile,
                               EscapeHtml(config.GetSenderMobile()),
                               s.senderStartAddress_,
                               EscapeHtml(config.GetSenderStartAddress()),
                               s.receiverPostCode_,
                               EscapeHtml(config.GetSenderZip()),
                               s.receiverDetailAddress_,
                               EscapeHtml(config.GetSenderDetailAddress()),
                               CustomLabel(s.customField1_, custom[0]),
                               EscapeHtml(custom[0]),
                               CustomLabel(s.customField2_, custom[1]),
                               EscapeHtml(custom[1]),
                               CustomLabel(s.customField3_, custom[2]),
                               EscapeHtml(custom[2])};
    // The telephone cell keeps room on its right: a long number wraps short of the mobile's label.
    return FillSlots(
        "<table style='width:100%;font-size:x-small' ><tr><td style='width:20%;vertical-align:top'>%s</td>"
        "<td style='width:25%;vertical-align:top'>%s</td><td style='width:20%;vertical-align:top'>%s</td>"
        "<td style='width:35%;vertical-align:top'>%s</td></tr><tr><td style='vertical-align:top'>%s</td>"
        "<td style='vertical-align:top;word-wrap:break-word;word-break:break-all;padding-right:8px'>%s</td>"
        "<td style='vertical-align:top'>%s</td><td style='vertical-align:top'>%s</td></tr>"
        "<tr><td style='vertical-align:top'>%s</td><td style='vertical-align:top'>%s</td>"
        "<td style='vertical-align:top'>%s</td><td style='vertical-align:top'>%s</td></tr>"
        "<tr><td style='vertical-align:top'>%s</td><td colspan='3'>%s</td></tr>"
        "<tr><td style='vertical-align:top'>%s</td><td colspan='3'>%s</td></tr>"
        "<tr><td style='vertical-align:top'>%s</td><td colspan='3'>%s</td></tr>"
        "<tr><td style='vertical-align:top'>%s</td><td colspan='3'>%s</td></tr></table>",
        cells);
}

QString DeliveryNoteSenderHtml(const CUserConfig& config) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const SStringTexts& s = catalogue->Strings;
    // Six cells for six slots: name and telephone share the first row, and the mobile stands alone
    // in the second.
    return FillSlots(
        "<table style='width:100%;font-size:x-small' ><tr><td style='width:15%;vertical-align:top'>%s</td>"
        "<td style='width:35%'>%s</td><td style='width:15%;vertical-align:top'>%s</td>"
        "<td style='width:35%'>%s</td></tr><tr><td style='vertical-align:top'>%s</td><td>%s</td></tr>"
        "</table>",
        {s.FromName, EscapeHtml(config.GetSenderName()), s.FromTel, EscapeHtml(config.GetSenderPhone()), s.FromMobile,
         EscapeHtml(config.GetSenderMobile())});
}
