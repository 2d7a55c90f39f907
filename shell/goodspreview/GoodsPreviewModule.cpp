// The goods preview window's module: the one place that links the embedded browser for the preview (see
// shell/GoodsPreviewWindow.h). It uses Qt only.
//
// The page is the member's own file, but it holds a description downloaded from the marketplace: the
// browser runs no scripts, refuses every request and navigation to anything but a local file, and keeps
// nothing on disk.

#include "shell/GoodsPreviewWindow.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>
#include <utility>

namespace {

bool IsLocalFile(const QUrl& url) { return url.scheme() == u"file"; }

class CLocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    CLocalOnlyInterceptor(std::atomic<int>& refused, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_refused(refused) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (IsLocalFile(info.requestUrl()))
            return;
        info.block(true);
        ++m_refused;
    }

private:
    std::atomic<int>& m_refused;
};

class CLocalOnlyPage : public QWebEnginePage {
public:
    CLocalOnlyPage(QWebEngineProfile* profile, std::atomic<int>& refused, QObject* parent)
        : QWebEnginePage(profile, parent), m_refused(refused) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (IsLocalFile(url) || url.scheme() == u"about")
            return true;
        ++m_refused;
        return false;
    }
    // Links that would open a window stay in this one, where the rule above applies.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    std::atomic<int>& m_refused;
};

class CGoodsPreviewWindow : public QWidget, public IGoodsPreviewWindow {
public:
    explicit CGoodsPreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
        setWindowTitle(QStringLiteral("宝贝预览"));
        resize(1000, 720);

        // A profile of its own that keeps nothing on disk.
        m_profile = new QWebEngineProfile(this);
        m_profile->setUrlRequestInterceptor(new CLocalOnlyInterceptor(m_refused, m_profile));
        m_view = new QWebEngineView();
        m_view->setPage(new CLocalOnlyPage(m_profile, m_refused, m_view));
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        QWebEngineSettings* settings = m_view->page()->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (m_loadFinished)
                m_loadFinished(ok);
        });

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }

    ~CGoodsPreviewWindow() override {
        // The page must go before its profile.
        delete m_view;
        m_view = nullptr;
    }

    QWidget* Window() override { return this; }
    void ShowPage(const QString& file) override {
        m_view->load(QUrl::fromLocalFile(file));
        show();
        raise();
        activateWindow();
    }
    void SetLoadFinishedHandler(std::function<void(bool)> handler) override { m_loadFinished = std::move(handler); }
    QString PageTitle() const override { return m_view->page()->title(); }
    QUrl PageUrl() const override { return m_view->page()->url(); }
    int RefusedRequests() const override { return m_refused; }

private:
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    std::atomic<int> m_refused{0};
    std::function<void(bool)> m_loadFinished;
};

}  // namespace

extern "C" Q_DECL_EXPORT IGoodsPreviewWindow* QuillmateCreateGoodsPreviewWindow(QWidget* parent) {
    return new CGoodsPreviewWindow(parent);
}
