/*
 * Places the tool buttons and the advertisement strip and brings the strip its content. The first
 * paint queues a refresh, which either uses the cached picture or starts a worker whose result is
 * queued back to the UI thread. Both ways fill the strip first and then emit adReady, whose
 * handler shows the picture or gives up with adNone. A failure is remembered in m_noAdvertisement,
 * so later layouts keep the strip hidden until a picture can be shown.
 */
#include "shell/ToolbarFrameView.h"

#include "app/core/UserCenter.h"
#include "app/core/UserConfig.h"
#include "app/core/WebKissPictures.h"
#include "common/AppPathes.h"
#include "common/GuiConfig.h"
#include "common/NetworkCfg.h"
#include "common/widgets/WindowHelpers.h"
#include "shell/ADSWnd.h"
#include "shell/ToolDlg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPaintEvent>
#include <QResizeEvent>

CToolbarFrameView::CToolbarFrameView(int32_t userType, bool refreshAdvertisement, QWidget* parent)
    : QWidget(parent), m_refreshAdvertisement(refreshAdvertisement) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_toolDlg = new CToolDlg(userType, this);
    m_strip = new CADSWnd(this);
    m_strip->resize(kStripWidth, kStripHeight);
    const auto gui = GetGuiConfig();
    InitToolTip(m_toolTip, this, gui->TooltipCtrl);
    m_toolTipMaxWidth = gui->TooltipCtrl.MaxWidth;
    m_now = [] { return CTime(QDateTime::currentSecsSinceEpoch()); };
    connect(this, &CToolbarFrameView::adReady, this, &CToolbarFrameView::OnAdReady);
    connect(this, &CToolbarFrameView::adNone, this, &CToolbarFrameView::OnAdNone);
    LayoutPane();
}

CToolbarFrameView::~CToolbarFrameView() {
    // The worker uses this object, and destroying a joinable std::thread would end the program. A
    // result still queued after the join is dropped by Qt together with its receiver.
    if (m_worker.joinable())
        m_worker.join();
}

void CToolbarFrameView::LayoutPane() {
    const QSize preferred = m_toolDlg->GetPreferredSize();
    m_toolDlg->setGeometry(0, 1, preferred.width(), std::max(0, height() - 1));
    // With a row of 814 pixels the strip needs a pane of 985. It then starts at 985 - 180 = 805,
    // inside the row's unused end but past the last button, which ends at 801, and leaves 10
    // pixels free at the right.
    const bool room = width() - preferred.width() >= kMinStripRoom;
    if (!room || m_noAdvertisement) {
        m_strip->hide();
        return;
    }
    m_strip->setGeometry(width() - 180, 3, kStripWidth, kStripHeight);
    m_strip->show();
}

void CToolbarFrameView::ApplyLanguage() {
    m_toolDlg->ApplyLanguage();
    LayoutPane();
}

void CToolbarFrameView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutPane();
}

void CToolbarFrameView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_refreshAdvertisement && !m_advertisementRefreshed) {
        // Set before queueing, so further paints that come before the queued call runs do not
        // queue another.
        m_advertisementRefreshed = true;
        // Not inside the paint: reading the member's cache may take a moment.
        QMetaObject::invokeMethod(this, &CToolbarFrameView::RefreshAdvertisement, Qt::QueuedConnection);
    }
}

void CToolbarFrameView::RefreshAdvertisement() {
    // Also set here, so that a direct call before the first paint replaces the paint's refresh. It
    // stays set when nobody is logged in: later paints do not try again.
    m_advertisementRefreshed = true;
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    // A worker stays joinable after it has finished, until its result is taken, so a second one
    // cannot start and overwrite the thread object.
    if (!user || m_worker.joinable())
        return;
    const QString nick = user->GetNick();
    const CUserConfig& settings = user->GetUserConfig();
    const QString folder = CAppPathes::instance().GetUserAdsFolder(nick);
    const CTime now = m_now();
    if (IsAdvertisementStale(settings.UpdateDataOp.ADSUpdateTime, now) || !QFile::exists(folder + AdsPictureName())) {
        const auto network = GetNetworkCfg();
        StartAdvertisementWorker(nick, {network->OtherWebUrl.ADSHttpRequest, folder, settings.UpdateDataOp.dirurl,
                                        settings.UpdateDataOp.picurl, settings.UpdateDataOp.desc,
                                        network->AuctionWSServer.DateTimeFormat, now});
        return;
    }
    // The strip must hold its values before the signal, because OnAdReady runs within the emit and
    // reads them back.
    m_strip->SetAdvertisement({folder + AdsPictureName(), settings.UpdateDataOp.dirurl, settings.UpdateDataOp.desc});
    emit adReady();
}

void CToolbarFrameView::StartAdvertisementWorker(const QString& nick, const SAdsDownloadInput& input) {
    IWebKissPictures* webKiss = GetWebKissPictures();
    if (!webKiss)
        return;
    // The nick and the input are captured by value because the caller's objects are gone while the
    // thread runs. The thread touches no widget; its last step posts the result to the UI thread.
    m_worker = std::thread([this, webKiss, nick, input] {
        const SAdsDownloadResult result = DownloadAdvertisement(*webKiss, input);
        QMetaObject::invokeMethod(
            this, [this, nick, result] { OnAdvertisementDownloaded(nick, result); }, Qt::QueuedConnection);
    });
}

void CToolbarFrameView::WaitForAdvertisement() {
    if (!m_worker.joinable())
        return;
    m_worker.join();
    // The join only guarantees that the result is posted. Sending this object's posted events
    // delivers it before returning, without waiting for the event loop.
    QCoreApplication::sendPostedEvents(this);
}

void CToolbarFrameView::OnAdvertisementDownloaded(const QString& nick, const SAdsDownloadResult& result) {
    // Posting the result was the thread's last step, so this wait is short. Joining also allows a
    // later refresh to start a new worker; after WaitForAdvertisement it is already done.
    if (m_worker.joinable())
        m_worker.join();
    // An unread page leaves the member's settings untouched.
    if (!result.PageRead) {
        m_noAdvertisement = true;
        m_strip->hide();
        return;
    }
    // The member's settings change here, on the UI thread, and only while the same member is logged in.
    IUserCenter* center = GetUserCenter();
    ILoginedUser* user = center ? center->GetLoginedUser() : nullptr;
    if (user && user->GetNick() == nick) {
        CUserConfig& settings = user->GetUserConfig();
        settings.UpdateDataOp.dirurl = result.Link;
        settings.UpdateDataOp.picurl = result.PictureUrl;
        settings.UpdateDataOp.desc = result.AltText;
        // Without a new time the former one stays, and the cache's age is still counted from it.
        if (result.UpdateTime)
            settings.UpdateDataOp.ADSUpdateTime = *result.UpdateTime;
    }
    m_strip->SetAdvertisement(result.Advertisement);
    emit adReady();
}

void CToolbarFrameView::OnAdReady() {
    m_toolTip.AddTool(m_strip, m_strip->GetAdvertisement().AltText);
    // Success also lifts an earlier failure, and the layout then decides by the width whether the
    // strip appears. On failure adNone empties the tooltip text set just above.
    if (m_strip->ShowAdvertisement()) {
        m_noAdvertisement = false;
        LayoutPane();
        return;
    }
    emit adNone();
    m_noAdvertisement = true;
    m_strip->hide();
}

void CToolbarFrameView::OnAdNone() { m_toolTip.AddTool(m_strip, QString()); }
