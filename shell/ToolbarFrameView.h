#pragma once
// The top pane of the main window: the row of tool buttons (CToolDlg) at the left and the advertisement
// strip (CADSWnd) at the right end, which hides when the pane is too narrow for both.
//
// The advertisement is refreshed once, at the pane's first paint: from the member's cache when it is less
// than twelve hours old and its picture exists, else by a worker that reads the marketplace's page. The
// worker takes copies of the member's cached values and hands its results back to the UI thread, which
// alone stores them in the member's settings and gives them to the strip (adReady). The pane waits for
// the worker when it is destroyed. UI thread only.

#include "common/widgets/PPToolTip.h"
#include "shell/AdsDownload.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <thread>

class CADSWnd;
class CToolDlg;

class CToolbarFrameView : public QWidget {
    Q_OBJECT

public:
    // The strip is shown only when the pane leaves it at least this many pixels beside the buttons.
    static constexpr int kMinStripRoom = 171;
    static constexpr int kStripWidth = 170;
    static constexpr int kStripHeight = 45;

    // The buttons for a member of that user type; `refreshAdvertisement`: refresh at the first paint.
    CToolbarFrameView(int32_t userType, bool refreshAdvertisement, QWidget* parent = nullptr);
    ~CToolbarFrameView() override;

    CToolDlg* GetToolDlg() const { return m_toolDlg; }
    CADSWnd* GetStrip() const { return m_strip; }
    const CPPToolTip& GetToolTip() const { return m_toolTip; }
    QSize sizeHint() const override { return QSize(100, 55); }

    // Lays the buttons and the strip out for the pane's size (after the buttons changed).
    void LayoutPane();
    // Re-reads the buttons' texts.
    void ApplyLanguage();

    // Where the advertisement's current time comes from (local seconds); tests move it.
    void SetClock(std::function<CTime()> now) { m_now = std::move(now); }
    // Refreshes the advertisement now (the first paint does it once).
    void RefreshAdvertisement();
    // Waits for the advertisement worker, if one runs, and delivers its result.
    void WaitForAdvertisement();

signals:
    // The strip's values are ready to be shown.
    void adReady();
    // There is no advertisement to show.
    void adNone();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void OnAdReady();
    void OnAdNone();

private:
    void StartAdvertisementWorker(const QString& nick, const SAdsDownloadInput& input);
    void OnAdvertisementDownloaded(const QString& nick, const SAdsDownloadResult& result);

    CToolDlg* m_toolDlg = nullptr;
    CADSWnd* m_strip = nullptr;
    CPPToolTip m_toolTip;
    int m_toolTipMaxWidth = 0;
    bool m_refreshAdvertisement = false;
    bool m_advertisementRefreshed = false;
    bool m_noAdvertisement = false;  // the strip stays hidden whatever the width
    std::function<CTime()> m_now;
    std::thread m_worker;
};
