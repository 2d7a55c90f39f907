// The description's embedded browsers (app/widgets/DescWebViews.h): the one place that links the embedded
// browser for them. It uses Qt only.
//
// A description can come from anywhere (an import, a download, a template): in the design view and the
// preview none of its scripts runs, no plugin starts and nothing navigates away; the design view's own
// scripts run in a world of their own, where the page cannot reach them. The picture-space pages are the
// marketplace's and need their scripts, but load only over http and https, and what they ask of the
// program goes through their owner, which looks at the page that asked.

#include "app/widgets/DescWebViews.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <set>

namespace {

constexpr int kScriptTimeoutMs = 10000;
// How often the page is asked whether the marker arrived, and after how long a marker not seen is sent
// again (one lost on the way must not hold the wait).
constexpr int kMarkerPollMs = 5;
constexpr int kMarkerResendMs = 1000;
// The wait for the page to take what was typed ends only when it did, when the page is gone or stopped
// answering, or, with the page answering all along, after this long without a marker arriving (a page
// that takes no keys at all): then the caller is told, never left to read a body without the input.
constexpr int kMarkerGiveUpMs = 60000;
// The marker keys, sent in turn, so that the one last sent can be told from an earlier one.
constexpr int kMarkerKeys = 12;
const quint32 kEditorWorld = QWebEngineScript::ApplicationWorld;

class CSchemeFilter : public QWebEngineUrlRequestInterceptor {
public:
    CSchemeFilter(std::set<QString> schemes, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_schemes(std::move(schemes)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!m_schemes.count(info.requestUrl().scheme().toLower()))
            info.block(true);
    }

private:
    std::set<QString> m_schemes;
};

// A profile of its own that keeps nothing on disk, loading only the schemes given.
QWebEngineProfile* NewProfile(std::set<QString> schemes, QObject* parent) {
    auto* profile = new QWebEngineProfile(parent);
    profile->setUrlRequestInterceptor(new CSchemeFilter(std::move(schemes), profile));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

void LockDown(QWebEngineSettings* settings, bool pageScripts) {
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, pageScripts);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
}

// Runs a script and waits for its result; the events go on meanwhile. A result that comes after the wait
// gave up lands in state the callback shares, not in this function's stack, which is gone by then.
QVariant RunAndWait(QWebEnginePage* page, const QString& script, quint32 world) {
    struct SScriptWait {
        QVariant result;
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    QPointer<QWebEnginePage> guard(page);
    const auto wait = std::make_shared<SScriptWait>();
    QEventLoop loop;
    wait->loop = &loop;
    page->runJavaScript(script, world, [wait](const QVariant& value) {
        wait->result = value;
        wait->done = true;
        if (wait->loop)
            wait->loop->quit();
    });
    if (!wait->done) {
        QTimer::singleShot(kScriptTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return guard ? wait->result : QVariant();
}

bool WaitForLoad(bool& loaded, QObject* context, int timeoutMs) {
    if (loaded)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (loaded)
            loop.quit();
    });
    timer.start();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    Q_UNUSED(context);
    loop.exec();
    return loaded;
}

// A page that loads what it is given and goes nowhere else.
class CStayPage : public QWebEnginePage {
public:
    CStayPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    void ExpectLoad() { m_expecting = true; }
    void LoadEnded() { m_expecting = false; }

protected:
    bool acceptNavigationRequest(const QUrl&, NavigationType type, bool isMainFrame) override {
        return isMainFrame && m_expecting && (type == NavigationTypeTyped || type == NavigationTypeOther);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    bool m_expecting = false;
};

// The design view's scripts, in their own world: the body editable, the picture clicked last remembered.
const char kEditorSetup[] = R"JS(
(function() {
  if (!document.body) return false;
  document.body.contentEditable = 'true';
  try { document.execCommand('styleWithCSS', false, false); } catch (e) {}
  if (!window.__quillmate) {
    window.__quillmate = { picture: null, mark: '' };
    document.addEventListener('mousedown', function(e) {
      window.__quillmate.picture = (e.target && e.target.tagName === 'IMG') ? e.target : null;
    }, true);
    // The view's marker keys (F13 to F24, which no seller's keyboard types into a text): the page takes
    // its input in order, so the marker's arrival means every key and text sent before it is in the body.
    document.addEventListener('keydown', function(e) {
      if (/^F(1[3-9]|2[0-4])$/.test(e.key || '')) {
        window.__quillmate.mark = e.key;
        e.preventDefault();
      }
    }, true);
  }
  return true;
})()
)JS";

class CEditorView : public QWebEngineView {
public:
    explicit CEditorView(QWidget* parent) : QWebEngineView(parent) {}
    std::function<void(const QPoint&)> contextMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (contextMenu)
            contextMenu(event->globalPos());
        event->accept();
    }
};

class CDesignView : public QWidget, public IDescDesignView {
public:
    explicit CDesignView(QWidget* parent) : QWidget(parent) {
        m_profile = NewProfile({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                QStringLiteral("data"), QStringLiteral("blob")},
                               this);
        m_view = new CEditorView(this);
        m_page = new CStayPage(m_profile, m_view);
        m_view->setPage(m_page);
        QWebEngineSettings* settings = m_page->settings();
        LockDown(settings, false);
        // Local pictures the seller inserted and the web's pictures both show in a document of file:///.
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
            m_page->LoadEnded();
            RunAndWait(m_page, QString::fromLatin1(kEditorSetup), kEditorWorld);
            m_inputPending = false;
            WatchKeys();
            m_loaded = true;
        });
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { m_pageGone = true; });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        LoadDocument(QStringLiteral("<html><body></body></html>"));
    }
    ~CDesignView() override {
        delete m_view;  // the page before its profile
        m_view = nullptr;
    }

    QWidget* Widget() override { return this; }

    void LoadDocument(const QString& html) override {
        m_loaded = false;
        m_pageGone = false;
        m_inputPending = false;
        m_page->ExpectLoad();
        m_page->setContent(html.toUtf8(), QStringLiteral("text/html;charset=utf-8"), QUrl(QStringLiteral("file:///")));
    }
    bool WaitLoaded(int timeoutMs) override { return WaitForLoad(m_loaded, this, timeoutMs); }

    QString BodyHtml() override {
        QString html;
        ReadBodyHtml(html);
        return html;
    }

    EDescBodyRead ReadBodyHtml(QString& html) override {
        if (!m_loaded)
            WaitLoaded(kScriptTimeoutMs);
        const bool confirmed = ConfirmInput();
        const QVariant body =
            m_pageGone
                ? QVariant()
                : RunAndWait(m_page, QStringLiteral("document.body ? document.body.innerHTML : ''"), kEditorWorld);
        html = body.toString();
        if (!body.isValid() || m_pageGone)
            return EDescBodyRead::Unreadable;
        return confirmed ? EDescBodyRead::Whole : EDescBodyRead::MaybeShort;
    }

    void SetBodyHtml(const QString& html) override {
        if (!m_loaded)
            WaitLoaded(kScriptTimeoutMs);
        RunAndWait(m_page,
                   QStringLiteral("if (document.body) { document.body.innerHTML = %1; window.__quillmate && "
                                  "(window.__quillmate.picture = null); } true")
                       .arg(JsString(html)),
                   kEditorWorld);
    }

    SDescCommandState QueryCommand(const QString& command) override {
        SDescCommandState state;
        if (!m_loaded)
            return state;
        if (command == u"copy" || command == u"cut") {
            state.supported = true;
            state.enabled = HasSelection();
            return state;
        }
        if (command == u"paste" || command == u"undo" || command == u"redo" || command == u"selectAll") {
            state.supported = true;
            state.enabled = true;
            return state;
        }
        if (command == u"absolutePosition") {
            state.supported = true;
            state.enabled = RunAndWait(m_page,
                                       QStringLiteral("!!(window.__quillmate && window.__quillmate.picture && "
                                                      "window.__quillmate.picture.isConnected)"),
                                       kEditorWorld)
                                .toBool();
            return state;
        }
        const QVariantMap result =
            RunAndWait(m_page,
                       QStringLiteral("(function(c) { var r = {s: false, e: false, v: ''}; try { r.s = "
                                      "document.queryCommandSupported(c); r.e = document.queryCommandEnabled(c); "
                                      "r.v = String(document.queryCommandValue(c)); } catch (x) {} return r; })(%1)")
                           .arg(JsString(command)),
                       kEditorWorld)
                .toMap();
        state.supported = result.value(QStringLiteral("s")).toBool();
        state.enabled = result.value(QStringLiteral("e")).toBool();
        state.value = result.value(QStringLiteral("v")).toString();
        return state;
    }

    bool ExecCommand(const QString& command, const QString& value) override {
        const SDescCommandState state = QueryCommand(command);
        if (!state.supported || !state.enabled)
            return false;
        const struct {
            const char16_t* name;
            QWebEnginePage::WebAction action;
        } actions[] = {{u"copy", QWebEnginePage::Copy},   {u"cut", QWebEnginePage::Cut},
                       {u"paste", QWebEnginePage::Paste}, {u"undo", QWebEnginePage::Undo},
                       {u"redo", QWebEnginePage::Redo},   {u"selectAll", QWebEnginePage::SelectAll}};
        for (const auto& entry : actions)
            if (command == QString::fromUtf16(entry.name)) {
                m_page->triggerAction(entry.action);
                RunAndWait(m_page, QStringLiteral("true"), kEditorWorld);  // let the action reach the page
                return true;
            }
        if (command == u"absolutePosition") {
            return RunAndWait(
                       m_page,
                       QStringLiteral("(function(on) { var p = window.__quillmate.picture; if (!p) return false; "
                                      "p.style.position = on ? 'absolute' : ''; return true; })(%1)")
                           .arg(value == u"true" ? QStringLiteral("true") : QStringLiteral("false")),
                       kEditorWorld)
                .toBool();
        }
        return RunAndWait(m_page,
                          QStringLiteral("document.execCommand(%1, false, %2)").arg(JsString(command), JsString(value)),
                          kEditorWorld)
            .toBool();
    }

    bool InsertElement(const QString& tag, const std::vector<std::pair<QString, QString>>& attributes) override {
        QJsonArray list;
        for (const auto& [name, value] : attributes)
            list.append(QJsonArray{name, value});
        const QString script =
            QStringLiteral(R"JS(
(function(tag, attributes) {
  var element;
  try { element = document.createElement(tag); } catch (e) { return false; }
  for (var i = 0; i < attributes.length; ++i) {
    try { element.setAttribute(attributes[i][0], attributes[i][1]); } catch (e) {}
  }
  var body = document.body;
  if (!body) return false;
  var q = window.__quillmate || {};
  var picture = q.picture;
  if (picture && picture.isConnected) {
    picture.replaceWith(element);
    q.picture = null;
  } else {
    var selection = window.getSelection();
    var range = selection.rangeCount ? selection.getRangeAt(0) : null;
    if (!range || !body.contains(range.commonAncestorContainer)) {
      range = document.createRange();
      range.selectNodeContents(body);
      range.collapse(false);
    }
    range.deleteContents();
    range.insertNode(element);
    range.setStartAfter(element);
    range.collapse(true);
    selection.removeAllRanges();
    selection.addRange(range);
  }
  return true;
})(%1, %2)
)JS")
                .arg(JsString(tag), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        return RunAndWait(m_page, script, kEditorWorld).toBool();
    }

    bool SelectedPicture(QString& src, QString& alt, QString& align, QString& border, QString& hspace,
                         QString& vspace) override {
        const QVariantMap values = RunAndWait(m_page, QStringLiteral(R"JS(
(function() {
  var p = window.__quillmate && window.__quillmate.picture;
  if (!p || !p.isConnected) return null;
  var a = function(n) { var v = p.getAttribute(n); return v === null ? '' : v; };
  return {src: a('src'), alt: a('alt'), align: a('align'), border: a('border'), hspace: a('hspace'), vspace: a('vspace')};
})()
)JS"),
                                              kEditorWorld)
                                       .toMap();
        if (values.isEmpty())
            return false;
        src = values.value(QStringLiteral("src")).toString();
        alt = values.value(QStringLiteral("alt")).toString();
        align = values.value(QStringLiteral("align")).toString();
        border = values.value(QStringLiteral("border")).toString();
        hspace = values.value(QStringLiteral("hspace")).toString();
        vspace = values.value(QStringLiteral("vspace")).toString();
        return true;
    }

    bool HasSelection() override {
        return RunAndWait(m_page,
                          QStringLiteral("(function() { var s = window.getSelection(); return !!(s && s.rangeCount && "
                                         "!s.isCollapsed) || !!(window.__quillmate && window.__quillmate.picture && "
                                         "window.__quillmate.picture.isConnected); })()"),
                          kEditorWorld)
            .toBool();
    }

    void SetContextMenuHandler(std::function<void(const QPoint&)> handler) override {
        m_view->contextMenu = std::move(handler);
    }

    QVariant RunScript(const QString& script) override { return RunAndWait(m_page, script, kEditorWorld); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_keyTarget && !m_sendingMarker) {
            if (event->type() == QEvent::KeyPress)
                m_inputPending = true;
            else if (event->type() == QEvent::InputMethod) {
                const auto* input = static_cast<QInputMethodEvent*>(event);
                if (!input->commitString().isEmpty() || !input->preeditString().isEmpty())
                    m_inputPending = true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Keys and a input method's text reach the page on a channel of their own, beside the scripts, and a
    // typed character arrives there after its key: the body is read only once the page has taken all of
    // it. The view sends a marker key after them on the same channel and waits until the page saw it.
    void WatchKeys() {
        QWidget* target = m_view->focusProxy();
        if (!target || target == m_keyTarget)
            return;
        if (m_keyTarget)
            m_keyTarget->removeEventFilter(this);
        m_keyTarget = target;
        m_keyTarget->installEventFilter(this);
    }

    // Sends the next marker key to the page's input; the key's name as the page sees it.
    QString SendMarker() {
        const int index = m_markersSent++ % kMarkerKeys;
        const auto key = Qt::Key(Qt::Key_F13 + index);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        m_sendingMarker = true;
        QCoreApplication::sendEvent(m_keyTarget, &press);
        QCoreApplication::sendEvent(m_keyTarget, &release);
        m_sendingMarker = false;
        return QStringLiteral("F%1").arg(13 + index);
    }

    // True once the page has taken every key and text it was given (at once when nothing was typed since
    // the last time); false when that cannot be confirmed: the page's process ended, a document load
    // replaced the page, the page stopped answering, or no marker arrived while it kept answering.
    bool ConfirmInput() {
        WatchKeys();
        if (!m_inputPending)
            return true;
        if (m_pageGone || !m_loaded || !m_keyTarget)
            return false;
        QString marker = SendMarker();
        QElapsedTimer sinceSent;
        sinceSent.start();
        QElapsedTimer waited;
        waited.start();
        while (true) {
            const QVariant seen =
                RunAndWait(m_page, QStringLiteral("window.__quillmate ? window.__quillmate.mark : ''"), kEditorWorld);
            if (m_pageGone || !m_loaded || !seen.isValid() || !m_keyTarget)
                return false;
            if (seen.toString() == marker) {
                m_inputPending = false;
                return true;
            }
            if (waited.elapsed() > kMarkerGiveUpMs)
                return false;
            if (sinceSent.elapsed() > kMarkerResendMs) {
                marker = SendMarker();
                sinceSent.restart();
            }
            QEventLoop loop;
            QTimer::singleShot(kMarkerPollMs, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }

    static QString JsString(const QString& text) {
        // A JSON string is a JavaScript string literal; the two line separators JSON allows are escaped too.
        QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
        json = json.mid(1, json.size() - 2);
        json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
        json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
        return json;
    }

    QWebEngineProfile* m_profile = nullptr;
    CEditorView* m_view = nullptr;
    CStayPage* m_page = nullptr;
    bool m_loaded = false;
    bool m_pageGone = false;       // the page's process ended; nothing typed into it can be read any more
    bool m_inputPending = false;   // keys or text went to the page since it last confirmed its input
    bool m_sendingMarker = false;  // the key events under way are the view's own marker
    int m_markersSent = 0;
    QPointer<QWidget> m_keyTarget;
};

class CPreviewView : public QWidget, public IDescPreviewView {
public:
    explicit CPreviewView(QWidget* parent) : QWidget(parent) {
        m_profile = NewProfile({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                QStringLiteral("data"), QStringLiteral("blob")},
                               this);
        m_view = new QWebEngineView(this);
        m_page = new CStayPage(m_profile, m_view);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        QWebEngineSettings* settings = m_page->settings();
        LockDown(settings, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
            m_page->LoadEnded();
            m_loaded = true;
        });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        ShowBlank();
    }
    ~CPreviewView() override {
        delete m_view;
        m_view = nullptr;
    }

    QWidget* Widget() override { return this; }
    void WriteHtml(const QString& html) override {
        m_loaded = false;
        m_page->ExpectLoad();
        m_page->setContent(html.toUtf8(), QStringLiteral("text/html;charset=utf-8"), QUrl(QStringLiteral("file:///")));
    }
    void ShowBlank() override {
        m_loaded = false;
        m_page->ExpectLoad();
        m_page->setUrl(QUrl(QStringLiteral("about:blank")));
    }
    bool WaitLoaded(int timeoutMs) override { return WaitForLoad(m_loaded, this, timeoutMs); }
    QString BodyText() override {
        return RunAndWait(m_page, QStringLiteral("document.body ? document.body.innerText : ''"), kEditorWorld)
            .toString();
    }

private:
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    CStayPage* m_page = nullptr;
    bool m_loaded = false;
};

class CSpacePage : public QWebEnginePage {
public:
    CSpacePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    std::function<void(const QUrl&, const QUrl&)> linkHandler;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme().toLower();
        if (scheme == u"zvq") {
            // Handled after the navigation is refused: the handler may close the window of this page.
            const QUrl page = this->url();
            auto handler = linkHandler;
            QTimer::singleShot(0, this, [handler, url, page] {
                if (handler)
                    handler(url, page);
            });
            return false;
        }
        return scheme == u"http" || scheme == u"https" || scheme == u"about";
    }
    // A link that would open a window stays in this one, where the rule above applies.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

class CPictureSpaceBrowser : public QWidget, public IPictureSpaceBrowser {
public:
    explicit CPictureSpaceBrowser(QWidget* parent) : QWidget(parent) {
        m_profile = NewProfile(
            {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("data"), QStringLiteral("blob")}, this);
        m_view = new QWebEngineView(this);
        m_page = new CSpacePage(m_profile, m_view);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        LockDown(m_page->settings(), true);
        m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (m_loadFinished)
                m_loadFinished(ok);
        });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }
    ~CPictureSpaceBrowser() override {
        delete m_view;
        m_view = nullptr;
    }

    QWidget* Widget() override { return this; }
    void Open(const QUrl& address) override { m_page->setUrl(address); }
    void SetLinkHandler(std::function<void(const QUrl&, const QUrl&)> handler) override {
        m_page->linkHandler = std::move(handler);
    }
    void SetLoadFinishedHandler(std::function<void(bool)> handler) override { m_loadFinished = std::move(handler); }
    QUrl PageUrl() const override { return m_page->url(); }
    QVariant RunPageScript(const QString& script) override {
        return RunAndWait(m_page, script, QWebEngineScript::MainWorld);
    }

private:
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    CSpacePage* m_page = nullptr;
    std::function<void(bool)> m_loadFinished;
};

IDescDesignView* NewDesignView(QWidget* parent) { return new CDesignView(parent); }
IDescPreviewView* NewPreviewView(QWidget* parent) { return new CPreviewView(parent); }
IPictureSpaceBrowser* NewPictureSpaceBrowser(QWidget* parent) { return new CPictureSpaceBrowser(parent); }

}  // namespace

extern "C" Q_DECL_EXPORT const SDescWebFactory* QuillmateDescWebFactory() {
    static const SDescWebFactory factory{&NewDesignView, &NewPreviewView, &NewPictureSpaceBrowser};
    return &factory;
}
