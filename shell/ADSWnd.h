#pragma once
// The advertisement strip at the right end of the tool panel: a small picture (animated when it is a
// GIF of several frames), or its alternative text when the picture cannot be shown. A click opens the
// advertisement's link in the browser; a login ticket goes with it only when the link is on the
// marketplace's own hosts (Network/AutoLoginTicket.h).
//
// The strip's values are handed to it on the UI thread (SetAdvertisement); nothing else writes them.

#include "shell/AdsDownload.h"

#include <QLabel>
#include <QPointer>

class QMovie;

class CADSWnd : public QLabel {
    Q_OBJECT

public:
    static constexpr int kControlId = 0xFFFF;

    explicit CADSWnd(QWidget* parent = nullptr);

    void SetAdvertisement(const SAdvertisement& advertisement);
    const SAdvertisement& GetAdvertisement() const { return m_advertisement; }

    // Shows the picture, else the alternative text; false, showing nothing, with neither.
    bool ShowAdvertisement();
    bool IsShowingPicture() const { return m_showingPicture; }

    // What a click does: opens the link (nothing without one); true when the browser took it.
    bool OpenLink();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SAdvertisement m_advertisement;
    QPointer<QMovie> m_movie;
    bool m_showingPicture = false;
};
