#pragma once
// The dialog that shows one of the marketplace's pages of the member's picture space, already logged in
// (through the local auto-login page), and takes the member's choice back from the page's "zvq:" links:
// a picture (mode 1: the picture and SKU pages, the batch editor), a Flash item (mode 2: the description
// editor), a video (mode 3: the video page) or the search-diagnosis page (mode 4).
//
// Links are acted on only when the page that navigated to them is on the marketplace's domain (network.ini
// LoginServer MarketplaceDomain); a picture or Flash address must be an http or https address. For the
// description editor each chosen picture is inserted at once through a callback, as attribute pairs
// (the dialog stays open for more; a Flash item ends it).
//
// UI thread only.

#include "app/core/PictureSpaceLinks.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class IPictureSpaceBrowser;

enum class EPictureSpaceMode { Picture = 1, Flash = 2, Video = 3, SearchDiagnosis = 4 };

// Inserts an element of the tag ("img" or "embed") with the attributes into the description.
using PictureSpaceInserter = std::function<void(const QString& tag, const SHtmlAttributes& attributes)>;

class CPictureSpaceDlg : public QDialog {
    Q_OBJECT
public:
    CPictureSpaceDlg(EPictureSpaceMode mode, PictureSpaceInserter inserter, QWidget* parent = nullptr);

    // The chosen picture address or video result; empty until a link sets it.
    const QString& Result() const { return m_result; }
    // The page's address the dialog opens for the mode (the auto-login page in front of it).
    static QString PageAddress(EPictureSpaceMode mode);
    // Acts on one link as the browser hands it over (the tests call it with links of their own).
    void HandleLink(const QUrl& link, const QUrl& page);
    // The browser, null when the embedded browser's module cannot be loaded.
    IPictureSpaceBrowser* Browser() const { return m_browser; }
    // The address the dialog opened (after the auto-login page's), empty before its first showing.
    const QString& OpenedAddress() const { return m_opened; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    EPictureSpaceMode m_mode;
    PictureSpaceInserter m_inserter;
    IPictureSpaceBrowser* m_browser = nullptr;
    QString m_result;
    QString m_opened;
    bool m_pageOpened = false;
};

// Runs the dialog modally without a callback; the chosen picture address (mode 1) or video result
// (mode 3) when it ended with OK, else empty.
QString RunPictureSpaceDialog(QWidget* parent, EPictureSpaceMode mode);
// Runs the dialog for the description editor: each choice goes to the inserter.
void InsertPictureSpaceItems(QWidget* parent, EPictureSpaceMode mode, PictureSpaceInserter inserter);
