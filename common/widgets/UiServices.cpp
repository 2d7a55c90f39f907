/*
 * Carries the program's requests to the desktop (message boxes, file dialogs, browser, processes,
 * clipboard, tooltips) through one replaceable object. The free functions ask GetUiServices for
 * the current one: the installed object or, with none installed, a shared Qt one. The Qt object
 * turns a request into Qt calls, using the helpers for buttons, icons, answers and file filters.
 * The installed pointer is shared state and is not owned here, so the object must live as long as
 * it is installed.
 */
#include "common/widgets/UiServices.h"

#include "common/MainLanguage.h"
#include "common/widgets/FileDialogDates.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QToolTip>

#include <atomic>

namespace {

std::atomic<IUiServices*> g_installed{nullptr};

// Built at the first use and shared from then on.
CQtUiServices& QtServices() {
    static CQtUiServices services;
    return services;
}

// The order matters: CreateMessageBox uses the request's defaultButton as an index into this list,
// so for YesNo 1 means No.
QList<QMessageBox::StandardButton> ButtonsOf(EMsgButtons buttons) {
    switch (buttons) {
    case EMsgButtons::Ok:
        return {QMessageBox::Ok};
    case EMsgButtons::OkCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case EMsgButtons::YesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case EMsgButtons::YesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case EMsgButtons::RetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    case EMsgButtons::AbortRetryIgnore:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    }
    return {QMessageBox::Ok};
}

QMessageBox::Icon IconOf(EMsgIcon icon) {
    switch (icon) {
    case EMsgIcon::None:
        return QMessageBox::NoIcon;
    case EMsgIcon::Information:
        return QMessageBox::Information;
    case EMsgIcon::Question:
        return QMessageBox::Question;
    case EMsgIcon::Warning:
        return QMessageBox::Warning;
    case EMsgIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// A code that is no known button, such as 0, counts as Cancel.
EMsgAnswer AnswerOf(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return EMsgAnswer::Ok;
    case QMessageBox::Cancel:
        return EMsgAnswer::Cancel;
    case QMessageBox::Abort:
        return EMsgAnswer::Abort;
    case QMessageBox::Retry:
        return EMsgAnswer::Retry;
    case QMessageBox::Ignore:
        return EMsgAnswer::Ignore;
    case QMessageBox::Yes:
        return EMsgAnswer::Yes;
    case QMessageBox::No:
        return EMsgAnswer::No;
    default:
        return EMsgAnswer::Cancel;
    }
}

// "(*.jpg; *.jpeg)" at the end of a description: the text before it and the patterns inside.
const QRegularExpression& TrailingPatterns() {
    // The first group is lazy and stops before the spaces, and the last pair of brackets is the
    // one taken: "Pictures (new) (*.jpg)" gives "Pictures (new)" and "*.jpg".
    static const QRegularExpression pattern(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)\\s*$"));
    return pattern;
}

// Qt separates the patterns of a name filter by spaces: "*.jpg; *.jpeg" becomes "*.jpg *.jpeg".
QString JoinPatterns(const QString& patterns) {
    QStringList list;
    for (const QString& part : patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts))
        list << part;
    return list.join(u' ');
}

}  // namespace

IUiServices& GetUiServices() {
    IUiServices* installed = g_installed.load();
    return installed ? *installed : QtServices();
}

void InstallUiServices(IUiServices* services) { g_installed.store(services); }

// The exchange installs the new object and fetches the former one in a single step. Scopes must
// end in the reverse order of their start, because the destructor puts back its own former object
// whatever is installed by then.
CScopedUiServices::CScopedUiServices(IUiServices* services) : m_previous(g_installed.exchange(services)) {}

CScopedUiServices::~CScopedUiServices() { g_installed.store(m_previous); }

EMsgAnswer ShowMessageBox(QWidget* parent, const QString& text, const QString& caption, EMsgButtons buttons,
                          EMsgIcon icon) {
    SMessageBox box;
    box.parent = parent;
    box.text = text;
    box.caption = caption;
    box.buttons = buttons;
    box.icon = icon;
    return GetUiServices().ShowMessageBox(box);
}

// An address without a scheme is relative and is refused, as is one without a host, such as a
// plain local file URL. What remains must be http or https.
bool IsBrowsableUrl(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenUrlInBrowser(const QString& address) {
    if (!IsBrowsableUrl(address))
        return false;
    // Parsed in the same mode as in the check, so the URL that opens is the one that was tested.
    return GetUiServices().OpenUrl(QUrl(address, QUrl::TolerantMode));
}

bool StartProcess(const QString& program, const QStringList& arguments, const QString& workingFolder, int64_t* pid) {
    return GetUiServices().StartProcess(program, arguments, workingFolder, pid);
}

// Turns "Pictures|*.jpg;*.png|All|*.*||" into "Pictures (*.jpg *.png)" and "All (*.*)".
// Descriptions and patterns alternate, hence the step of two. The empty parts left by the closing
// bars are dropped first, or they would make an entry of their own; an empty filter gives an empty
// list.
QStringList ConvertFileFilter(const QString& filter) {
    QStringList parts = filter.split(u'|');
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList result;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
        const QRegularExpressionMatch written = TrailingPatterns().match(description);
        // Patterns written in the description are used when the entry has none of its own. They
        // are cut from the description in either case, as they would otherwise appear twice.
        if (written.hasMatch()) {
            if (patterns.trimmed().isEmpty())
                patterns = written.captured(2);
            description = written.captured(1);
        }
        patterns = JoinPatterns(patterns);
        // An entry without patterns matches every file.
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        result << (description.isEmpty() ? patterns : description + QStringLiteral(" (") + patterns + u')');
    }
    return result;
}

std::unique_ptr<QMessageBox> CreateMessageBox(const SMessageBox& request) {
    // Without a parent the box belongs to the active window, if there is one.
    QWidget* parent = request.parent ? request.parent : QApplication::activeWindow();
    // A box without a caption of its own carries the program's name, not the executable's that Qt would show.
    SMessageBox shown = request;
    if (shown.caption.isEmpty()) {
        const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
        shown.caption = (catalogue ? *catalogue : CMainLanguage::BuiltIn()).Strings.TxtDescr_MainPage_MainAppName;
    }
    auto box =
        std::make_unique<QMessageBox>(IconOf(shown.icon), shown.caption, shown.text, QMessageBox::NoButton, parent);
    // Message texts carry outside data (server messages, file names): they are shown as they stand.
    box->setTextFormat(Qt::PlainText);
    const QList<QMessageBox::StandardButton> buttons = ButtonsOf(shown.buttons);
    for (QMessageBox::StandardButton button : buttons)
        box->addButton(button);
    // An index outside the list leaves the choice of the default button to Qt.
    if (shown.defaultButton >= 0 && shown.defaultButton < buttons.size())
        box->setDefaultButton(buttons[shown.defaultButton]);
    // The box sizes itself to its text, and a window manager cuts the caption of a narrow box down to
    // its first and last letters: the box is kept wide enough for the caption (in a bold title font) and
    // the title bar's icon and buttons beside it.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()); grid && !shown.caption.isEmpty()) {
        QFont titleFont = box->font();
        titleFont.setBold(true);
        const int width = QFontMetrics(titleFont).horizontalAdvance(shown.caption) + kTitleBarControlsWidth;
        // The spacer takes a new last row across all columns, so its fixed width becomes the least
        // width of the grid, while its height of 0 leaves the text and buttons their room.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

EMsgAnswer CQtUiServices::ShowMessageBox(const SMessageBox& request) {
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(request);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // A box ended by code rather than by a click has no clicked button; its result code is then
    // translated instead.
    return clicked ? AnswerOf(box->standardButton(clicked)) : AnswerOf(box->result());
}

QStringList CQtUiServices::RunFileDialog(const SFileDialog& request) {
    QFileDialog dialog(request.parent, request.title, request.folder);
    ShowFileDatesInProgramLocale(dialog);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Several files take precedence over the fileMustExist flag, and Qt's ExistingFiles mode asks
    // for existing files anyway. Saving uses AnyFile, since the file may not exist yet.
    if (request.open && request.allowMultiple)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (request.open && request.fileMustExist)
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    QString extension = request.defaultExtension;
    // Accepts "*.jpg", ".jpg" and "jpg" alike, as the suffix is wanted bare; "*.*" ends up empty,
    // which means no default suffix.
    while (extension.startsWith(u'*') || extension.startsWith(u'.'))
        extension.remove(0, 1);
    dialog.setDefaultSuffix(extension);
    const QStringList filters = ConvertFileFilter(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // The Qt option is the negative of the request's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    // A cancelled dialog gives an empty list, which is how the caller can tell.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

bool CQtUiServices::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool CQtUiServices::StartProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                                 int64_t* pid) {
    qint64 started = 0;
    // The process is started detached and goes on when this program ends. The caller may pass no
    // pid; one that is passed becomes 0 on failure.
    const bool ok = QProcess::startDetached(program, arguments, workingFolder, &started);
    if (pid)
        *pid = ok ? int64_t(started) : 0;
    return ok;
}

bool CQtUiServices::SetClipboardText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

QString CQtUiServices::GetClipboardText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

// Draws the HTML form of the tip; the plain tip.text is not used here.
void CQtUiServices::ShowBalloon(const SBalloonTip& tip) { QToolTip::showText(tip.globalPos, tip.html, tip.control); }
