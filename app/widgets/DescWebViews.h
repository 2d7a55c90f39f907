#pragma once
// The three embedded browsers of the goods description: the design view the seller writes the description
// in, the preview that shows it as a buyer would, and the browser of the picture-space pages. They live in
// a module of their own (app/widgets/descweb/), loaded the first time one of them is made, so that the
// program does not load the embedded browser's libraries at start. The module links only Qt.
//
// All three keep nothing on disk (off-the-record profiles). The design view and the preview run no script
// of the page (the design view's own scripts run in a world of their own) and follow no navigation; the
// design view loads pictures from http, https and the seller's local files. The picture-space browser runs
// its pages' scripts, loads only http and https, and hands every "zvq:" link to its owner with the address
// of the page that asked, cancelling it.
//
// UI thread only. The module sees only this folder's headers: the interface speaks Qt and the standard
// library alone.

#include <QPoint>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

// The editing commands of the design view, by the names of the browser's editing commands ("bold",
// "insertOrderedList", "foreColor", "formatBlock", ...) plus the view's own: "copy", "cut", "paste",
// "undo", "redo", "selectAll" (through the browser's own actions), "forwardDelete", "absolutePosition"
// (value "true" or "false": the selected picture floats above the text or sits in it).
struct SDescCommandState {
    bool supported = false;
    bool enabled = false;
    QString value;  // the command's current value (font name, block format), when it has one
};

// How much of what the seller typed a read of the design view's body is known to hold.
enum class EDescBodyRead { Whole, MaybeShort, Unreadable };

class IDescDesignView {
public:
    virtual QWidget* Widget() = 0;
    // Loads a whole document (the description in its frame); its body becomes editable.
    virtual void LoadDocument(const QString& html) = 0;
    // True once the last document loaded; waits for it (the events go on) up to the time given.
    virtual bool WaitLoaded(int timeoutMs) = 0;
    // The body's inner HTML, read now (empty without a document), once the page has taken every key and
    // input method text the view was given before the call. Whole when that was confirmed; MaybeShort when
    // it could not be (a new document replaced the page, it takes no keys, it stopped answering the
    // confirmation): `html` then holds what the body shows, which may lack the last input; Unreadable when
    // the body could not be read at all (the page's process ended): `html` is empty.
    virtual EDescBodyRead ReadBodyHtml(QString& html) = 0;
    // The same, for a caller that has no use for the confirmation.
    virtual QString BodyHtml() = 0;
    virtual void SetBodyHtml(const QString& html) = 0;
    virtual SDescCommandState QueryCommand(const QString& command) = 0;
    // Sends the command when it is supported and enabled; false when it was not sent.
    virtual bool ExecCommand(const QString& command, const QString& value = QString()) = 0;
    // Replaces the selection (or inserts at the caret) with a new element of the tag whose attributes are
    // set one by one.
    virtual bool InsertElement(const QString& tag, const std::vector<std::pair<QString, QString>>& attributes) = 0;
    // The selected picture (clicked last and still in the document): its attributes by name.
    virtual bool SelectedPicture(QString& src, QString& alt, QString& align, QString& border, QString& hspace,
                                 QString& vspace) = 0;
    virtual bool HasSelection() = 0;
    // Called with the screen point of a right click.
    virtual void SetContextMenuHandler(std::function<void(const QPoint& globalPos)> handler) = 0;
    // Runs a script in the view's own world and gives its result (for the tests).
    virtual QVariant RunScript(const QString& script) = 0;
    virtual ~IDescDesignView() = default;
};

class IDescPreviewView {
public:
    virtual QWidget* Widget() = 0;
    // Shows the text as the whole document.
    virtual void WriteHtml(const QString& html) = 0;
    // Shows a blank page.
    virtual void ShowBlank() = 0;
    virtual bool WaitLoaded(int timeoutMs) = 0;
    // The text of the shown page's body (for the tests).
    virtual QString BodyText() = 0;
    virtual ~IDescPreviewView() = default;
};

class IPictureSpaceBrowser {
public:
    virtual QWidget* Widget() = 0;
    virtual void Open(const QUrl& address) = 0;
    // Called for every "zvq:" link, with the address of the page that navigated to it.
    virtual void SetLinkHandler(std::function<void(const QUrl& link, const QUrl& page)> handler) = 0;
    virtual void SetLoadFinishedHandler(std::function<void(bool ok)> handler) = 0;
    virtual QUrl PageUrl() const = 0;
    // Runs a script in the page (for the tests).
    virtual QVariant RunPageScript(const QString& script) = 0;
    virtual ~IPictureSpaceBrowser() = default;
};

// The module's one entry.
struct SDescWebFactory {
    IDescDesignView* (*createDesignView)(QWidget* parent);
    IDescPreviewView* (*createPreviewView)(QWidget* parent);
    IPictureSpaceBrowser* (*createPictureSpaceBrowser)(QWidget* parent);
};
using DescWebFactoryGetter = const SDescWebFactory* (*)();
inline constexpr char kDescWebFactoryName[] = "QuillmateDescWebFactory";

// New views, the module loaded first when needed; null when it cannot be loaded. Each view is a widget
// (Widget()) owned by its Qt parent; the interface pointer lives as long as that widget.
IDescDesignView* CreateDescDesignView(QWidget* parent);
IDescPreviewView* CreateDescPreviewView(QWidget* parent);
IPictureSpaceBrowser* CreatePictureSpaceBrowser(QWidget* parent);
// Whether the module has been loaded in this process.
bool IsDescWebModuleLoaded();
