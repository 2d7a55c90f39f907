#pragma once
// The goods preview: writes the goods' preview page into the member's temporary folder
// (app/core/GoodsPreviewFile.h) and shows it in a window of the program, an embedded browser that runs
// no scripts, loads nothing from the network and follows no link away from the member's local files.
// The page holds a description downloaded from the marketplace, which must not act on the seller's files.
//
// Like the second-verification window (shell/TwiceVerifyWindow.h), the window lives in a module of its
// own, loaded the first time a preview is shown, so that the program does not load the embedded browser's
// libraries at start. The module links only Qt. UI thread only.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;
struct SGoodsRecord;

class IGoodsPreviewWindow {
public:
    // The window itself, a top-level widget owned by the interface's owner (or by its Qt parent).
    virtual QWidget* Window() = 0;
    // Loads the page file and shows the window.
    virtual void ShowPage(const QString& file) = 0;
    // Called when a load ended, with whether it succeeded.
    virtual void SetLoadFinishedHandler(std::function<void(bool)> handler) = 0;
    virtual QString PageTitle() const = 0;
    virtual QUrl PageUrl() const = 0;
    // How many requests and navigations to anything but a local file were refused.
    virtual int RefusedRequests() const = 0;
    virtual ~IGoodsPreviewWindow() = default;
};

// The module's one entry: makes a window (owned by the caller) with the parent.
using GoodsPreviewWindowFactory = IGoodsPreviewWindow* (*)(QWidget* parent);
inline constexpr char kGoodsPreviewFactoryName[] = "QuillmateCreateGoodsPreviewWindow";

// A new window, the module loaded first when needed; null when the module cannot be loaded.
std::unique_ptr<IGoodsPreviewWindow> CreateGoodsPreviewWindow(QWidget* parent = nullptr);

// Shows the preview of the goods for the logged-in member in the one preview window (made when none is
// open, a child window of the parent). Without a logged-in member nothing happens; a template that is
// missing or a page that cannot be written shows the message OpenHtmlTemplateFailed; a template without
// the markers the goods needs shows nothing. Store failures raise CXException to the caller.
void PreviewGoods(const SGoodsRecord& goods, QWidget* parent = nullptr);
