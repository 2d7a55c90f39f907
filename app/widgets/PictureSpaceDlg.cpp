/*
 * Hosts an embedded browser on a configured page and turns the links that page navigates to into a
 * result or an insertion. The constructor sets up the window and the link handler, the first
 * showEvent opens the page, and HandleLink acts on each link. Whether an inserter was given
 * decides where a picture goes: into m_result, which closes the dialog, or to the callback, which
 * leaves it open. The two functions at the end each run one of these ways.
 */
#include "app/widgets/PictureSpaceDlg.h"

#include "Network/AutoLoginTicket.h"
#include "app/widgets/DescWebViews.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kBaseWidth = 760;
constexpr int kBaseHeight = 480;

}  // namespace

CPictureSpaceDlg::CPictureSpaceDlg(EPictureSpaceMode mode, PictureSpaceInserter inserter, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_inserter(std::move(inserter)) {
    const ref_ptr<CMainLanguage> lang = GetMainLanguage();
    QString caption = QStringLiteral("插入空间图片");
    QSize size(kBaseWidth, kBaseHeight);
    // The size follows the mode: Flash gets 760 x 500, SearchDiagnosis 650 x 565, the others keep
    // 760 x 480. The caption set above remains only for a value outside the enum.
    switch (mode) {
    case EPictureSpaceMode::Picture:
        caption = lang->Strings.InsertSpaceImageWindowtxt;
        break;
    case EPictureSpaceMode::Flash:
        caption = lang->Strings.InsertFlashWindowtxt;
        size.rheight() += 20;
        break;
    case EPictureSpaceMode::Video:
        caption = lang->Strings.InsertVideoWindowtxt;
        break;
    case EPictureSpaceMode::SearchDiagnosis:
        caption = lang->Strings.OpenSearchQuillmateWindowTxt;
        size.rwidth() -= 110;
        size.rheight() += 85;
        break;
    }
    setWindowTitle(caption);
    resize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = CreatePictureSpaceBrowser(this);
    if (m_browser) {
        layout->addWidget(m_browser->Widget());
        m_browser->SetLinkHandler([this](const QUrl& link, const QUrl& page) { HandleLink(link, page); });
    } else {
        layout->addWidget(new QLabel(QStringLiteral("无法加载浏览器组件"), this));
    }
}

QString CPictureSpaceDlg::PageAddress(EPictureSpaceMode mode) {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    switch (mode) {
    case EPictureSpaceMode::Picture:
        return cfg->OtherWebUrl.picListIframe;
    case EPictureSpaceMode::Flash:
        return cfg->OtherWebUrl.flashListIframe;
    case EPictureSpaceMode::Video:
        return cfg->OtherWebUrl.videoListIframe;
    case EPictureSpaceMode::SearchDiagnosis:
        return cfg->OtherWebUrl.SearchQuillmateUrl;
    }
    return {};
}

void CPictureSpaceDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_pageOpened || !m_browser)
        return;
    // Set before the address is checked, so a later showing neither reloads the page nor tries a
    // refused address again.
    m_pageOpened = true;
    const QString target = PageAddress(m_mode);
    if (!IsWebAddress(target))
        return;
    AutoLoginTicket ticket;
    m_opened = ticket.BuildAutoLoginUrl(target);
    m_browser->Open(QUrl(m_opened));
}

void CPictureSpaceDlg::HandleLink(const QUrl& link, const QUrl& page) {
    // Only the marketplace's own pages may choose for the member.
    if (!IsMarketplaceAddress(page.toString(), GetNetworkCfg()->LoginServer.MarketplaceDomain))
        return;
    // The fully encoded form hands the parser the percent escapes as they are, not text that QUrl
    // has partly decoded.
    const SZvqLink parsed = ParseZvqLink(link.toString(QUrl::FullyEncoded));
    switch (parsed.kind) {
    case EZvqKind::WindowClose:
        // Closing counts as OK with m_result unchanged, so RunPictureSpaceDialog then returns an
        // empty string.
        accept();
        return;
    case EZvqKind::SpaceImage:
        if (!IsWebAddress(parsed.arguments))
            return;
        if (!m_inserter) {
            m_result = parsed.arguments;
            accept();
            return;
        }
        m_inserter(QStringLiteral("img"), SpaceImageAttributes(parsed.arguments));
        return;
    case EZvqKind::Flash: {
        // A Flash item is only inserted, never returned as a result, so without an inserter the
        // link does nothing and the dialog stays open.
        if (parsed.arguments.isEmpty() || !m_inserter)
            return;
        const SFlashItem item = ParseFlashArguments(parsed.arguments);
        if (!IsWebAddress(item.address))
            return;
        m_inserter(QStringLiteral("embed"), FlashEmbedAttributes(item, GetNetworkCfg()->OtherWebUrl.FlashPluginsPage));
        accept();
        return;
    }
    case EZvqKind::Video:
        if (parsed.arguments.isEmpty())
            return;
        m_result = parsed.arguments;
        accept();
        return;
    case EZvqKind::NotZvq:
    case EZvqKind::Ignored:
        return;
    }
}

QString RunPictureSpaceDialog(QWidget* parent, EPictureSpaceMode mode) {
    CPictureSpaceDlg dialog(mode, nullptr, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.Result() : QString();
}

void InsertPictureSpaceItems(QWidget* parent, EPictureSpaceMode mode, PictureSpaceInserter inserter) {
    CPictureSpaceDlg dialog(mode, std::move(inserter), parent);
    // The result of exec is not needed: each choice has already gone to the inserter, and
    // cancelling does not take back pictures inserted before.
    dialog.exec();
}
