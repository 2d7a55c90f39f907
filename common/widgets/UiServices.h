#pragma once
// The desktop services that dialogs use: message boxes, file dialogs, opening an address in the desktop's
// browser, starting a program, the clipboard, and balloon tips.
//
// Every dialog reaches them through GetUiServices(), never through Qt directly, so that a test can
// install its own object that answers questions and records what was shown, opened, started or copied.
// Without an installed object the Qt implementation answers. All calls come from the UI thread.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>

class QMessageBox;
class QWidget;

// The buttons of a message box.
enum class EMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// Its icon: information, question, exclamation (warning) or stop (error).
enum class EMsgIcon { None, Information, Question, Warning, Error };

// The button a message box was closed with. The values are the usual dialog result codes, so that a
// modal dialog's result and a message box's answer compare alike.
enum class EMsgAnswer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct SMessageBox {
    QWidget* parent = nullptr;  // the window the box belongs to; null for the active window
    QString text;
    QString caption;
    EMsgButtons buttons = EMsgButtons::Ok;
    EMsgIcon icon = EMsgIcon::None;
    int defaultButton = 0;  // index of the default button among `buttons`, from 0
};

struct SFileDialog {
    QWidget* parent = nullptr;
    bool open = true;          // an open dialog, else a save dialog
    QString title;             // empty: the dialog's own title
    QString folder;            // the folder to start in; empty: the current one
    QString fileName;          // the file name offered at first
    QString defaultExtension;  // added to a name typed without one, without the dot ("db")
    // Filters in the "description|patterns|description|patterns||" form ("ZanVel Files (*.db)|*.db||");
    // see ConvertFileFilter.
    QString filter;
    bool allowMultiple = false;
    bool fileMustExist = false;
    bool overwritePrompt = false;
};

// A tip shown at a point on behalf of a control.
struct SBalloonTip {
    QWidget* control = nullptr;  // may be null
    QPoint globalPos;            // screen coordinates
    QString text;                // the tip's text as the caller gave it
    QString html;                // the page shown: the text with the tip's styles
};

// The replaceable services. Each operation is what the desktop does; the safety checks stay outside
// (OpenUrlInBrowser checks addresses before OpenUrl sees them).
class IUiServices {
public:
    virtual EMsgAnswer ShowMessageBox(const SMessageBox& box) = 0;
    // The chosen files; empty when the dialog was cancelled.
    virtual QStringList RunFileDialog(const SFileDialog& dialog) = 0;
    // Opens an address that the caller has already checked.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts a program detached, with an argument vector (never through a shell). `pid` receives its
    // process id when given.
    virtual bool StartProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                              int64_t* pid) = 0;
    // Unicode text in both directions.
    virtual bool SetClipboardText(const QString& text) = 0;
    virtual QString GetClipboardText() = 0;
    virtual void ShowBalloon(const SBalloonTip& tip) = 0;
    virtual ~IUiServices() = default;
};

// The installed services, else the Qt implementation.
IUiServices& GetUiServices();

// Installs services (not owned); null restores the Qt implementation.
void InstallUiServices(IUiServices* services);

// Installs services for the lifetime of the object and restores the previous ones after.
class CScopedUiServices {
public:
    explicit CScopedUiServices(IUiServices* services);
    ~CScopedUiServices();
    CScopedUiServices(const CScopedUiServices&) = delete;
    CScopedUiServices& operator=(const CScopedUiServices&) = delete;

private:
    IUiServices* m_previous;
};

// Shows a message box through the services.
EMsgAnswer ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                          EMsgButtons buttons = EMsgButtons::Ok, EMsgIcon icon = EMsgIcon::None);

// Whether an address may be handed to the desktop's browser: an absolute http or https address with a
// host. Addresses come from settings files, so anything else (local files, other schemes, programs) is
// refused.
bool IsBrowsableUrl(const QString& address);

// Opens an address in the desktop's browser; false, with nothing opened, for an address IsBrowsableUrl
// refuses or when the desktop fails.
bool OpenUrlInBrowser(const QString& address);

// Starts a program with an argument vector through the services.
bool StartProcess(const QString& program, const QStringList& arguments, const QString& workingFolder = {},
                  int64_t* pid = nullptr);

// Turns "description|patterns|...||" filters into Qt name filters ("description (patterns)"): patterns
// are separated by blanks, and a pattern list already written in the description is not repeated.
QStringList ConvertFileFilter(const QString& filter);

// What a window manager's title bar takes beside the caption: the window icon, the buttons and margins.
inline constexpr int kTitleBarControlsWidth = 160;

// The Qt message box for a request, ready to run: what CQtUiServices shows (and the screens test renders).
// It is at least as wide as its caption needs in a title bar.
std::unique_ptr<QMessageBox> CreateMessageBox(const SMessageBox& box);

// The Qt implementation.
class CQtUiServices : public IUiServices {
public:
    EMsgAnswer ShowMessageBox(const SMessageBox& box) override;
    QStringList RunFileDialog(const SFileDialog& dialog) override;
    bool OpenUrl(const QUrl& url) override;
    bool StartProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      int64_t* pid) override;
    bool SetClipboardText(const QString& text) override;
    QString GetClipboardText() override;
    void ShowBalloon(const SBalloonTip& tip) override;
};
