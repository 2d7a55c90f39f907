/*
 * Shows one advertisement inside a label and turns a left click on it into opening a link. Storing
 * an advertisement and showing it are separate steps: SetAdvertisement only replaces the stored
 * values, and the display changes at the next ShowAdvertisement. That call tries an animation,
 * then a still picture, then the alternative text, and stops at the first that works. A click
 * reads the stored link directly, so it follows a new advertisement even before that has been
 * drawn.
 */
#include "shell/ADSWnd.h"

#include "Network/AutoLoginTicket.h"
#include "common/widgets/ControlIds.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>

CADSWnd::CADSWnd(QWidget* parent) : QLabel(parent) {
    SetControlId(this, kControlId);
    setObjectName(QStringLiteral("广告位"));
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setScaledContents(false);
}

void CADSWnd::SetAdvertisement(const SAdvertisement& advertisement) { m_advertisement = advertisement; }

// Can be called again at any time, because everything shown before is dropped first. The result
// tells whether anything is shown, while m_showingPicture is true only for a picture: with
// alternative text alone the call returns true and the flag stays false.
bool CADSWnd::ShowAdvertisement() {
    if (m_movie) {
        m_movie->stop();
        // The deletion also resets m_movie, a QPointer, to null, so a later call that shows a
        // still picture or text leaves no dangling pointer.
        delete m_movie;
    }
    clear();
    m_showingPicture = false;
    const QString& path = m_advertisement.PicturePath;
    if (!path.isEmpty()) {
        // The cached file has no extension: its contents say what it is.
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        // A format that cannot report its number of frames gives 0 here and goes on to the still
        // picture, as does a file with a single frame.
        if (reader.canRead() && reader.imageCount() > 1) {
            // The format found from the contents is passed on, since the file name gives the movie
            // no hint. The label is the parent and owns the movie.
            auto* movie = new QMovie(path, reader.format(), this);
            if (movie->isValid()) {
                m_movie = movie;
                setMovie(movie);
                movie->start();
                m_showingPicture = true;
                return true;
            }
            delete movie;
        }
        QImageReader still(path);
        still.setDecideFormatFromContent(true);
        const QImage picture = still.read();
        if (!picture.isNull()) {
            setPixmap(QPixmap::fromImage(picture));
            m_showingPicture = true;
            return true;
        }
    }
    if (!m_advertisement.AltText.isEmpty()) {
        setText(m_advertisement.AltText);
        return true;
    }
    return false;
}

bool CADSWnd::OpenLink() {
    if (m_advertisement.Link.isEmpty())
        return false;
    // The ticket is attached only on the marketplace's own hosts; any other address opens without one
    // (and only when it is an http or https address).
    AutoLoginTicket ticket;
    return ticket.OpenUrlInBrowser(m_advertisement.Link);
}

void CADSWnd::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The release must happen inside the strip, so pressing on it and dragging away before letting
    // go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenLink();
}
