// The picture-space dialog against the stand-in's pages, opened through the local auto-login page in a real
// embedded browser offscreen: each mode's links, pictures inserted one after another in one run, a Flash
// item ending it, "zvq:windowclose", malformed links ignored, and the links of a page outside the
// marketplace's domain not acted on.

#include "app/widgets/PictureSpaceDlg.h"

#include "Network/SimpleHttpSvrForAutoLogin.h"
#include "app/widgets/DescWebViews.h"
#include "common/MainLanguage.h"
#include "support/ScreensFolder.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace live {

namespace {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

struct SInserted {
    QString tag;
    SHtmlAttributes attributes;
};

class PictureSpaceDlgLive : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        // The process-wide server stays for the rest of the suite.
        static const bool started = StartAutoLoginHttpServer();
        ASSERT_TRUE(started);
    }
    void TearDown() override {
        dialog.reset();
        DataServiceTest::TearDown();
    }

    // Opens the dialog and waits for the page of the mode, logged in.
    void Open(EPictureSpaceMode mode, bool withInserter) {
        PictureSpaceInserter inserter;
        if (withInserter)
            inserter = [this](const QString& tag, const SHtmlAttributes& attributes) {
                inserted.push_back({tag, attributes});
            };
        dialog = std::make_unique<CPictureSpaceDlg>(mode, inserter);
        ASSERT_NE(dialog->Browser(), nullptr);
        dialog->Browser()->SetLoadFinishedHandler([this](bool) { ++loads; });
        dialog->show();
        EXPECT_TRUE(dialog->OpenedAddress().startsWith(u"http://127.0.0.1:")) << dialog->OpenedAddress().toStdString();
        EXPECT_NE(dialog->OpenedAddress(), CPictureSpaceDlg::PageAddress(mode));  // the auto-login page first
        const QString path = QUrl(CPictureSpaceDlg::PageAddress(mode)).path();
        ASSERT_TRUE(WaitFor([&] { return dialog->Browser()->PageUrl().path() == path && PageHas("close"); }))
            << dialog->Browser()->PageUrl().toString().toStdString();
    }
    bool PageHas(const char* id) {
        return dialog->Browser()
            ->RunPageScript(QStringLiteral("!!document.getElementById('%1')").arg(QLatin1String(id)))
            .toBool();
    }
    // A click of the seller's on the link: a page may navigate to the program's scheme only on a gesture.
    void Click(const char* id) {
        const QVariantMap box =
            dialog->Browser()
                ->RunPageScript(
                    QStringLiteral("(function() { var e = document.getElementById('%1'); if (!e) return null; "
                                   "e.scrollIntoView(); var r = e.getBoundingClientRect(); "
                                   "return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()")
                        .arg(QLatin1String(id)))
                .toMap();
        ASSERT_FALSE(box.isEmpty()) << id;
        QWidget* target = RenderWidget();
        ASSERT_NE(target, nullptr);
        const QPointF point(box.value(QStringLiteral("x")).toDouble(), box.value(QStringLiteral("y")).toDouble());
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
        // the link's handling is queued after the navigation is refused
        WaitFor([] { return false; }, 400);
    }
    QWidget* RenderWidget() {
        // the embedded browser's view gives its input to the widget it shows the page in
        for (QWidget* child : dialog->findChildren<QWidget*>())
            if (child->inherits("QWebEngineView") && child->focusProxy())
                return child->focusProxy();
        return nullptr;
    }
    bool Ended() {
        return WaitFor([this] { return !dialog->isVisible(); }, 5000);
    }

    std::unique_ptr<CPictureSpaceDlg> dialog;
    std::vector<SInserted> inserted;
    int loads = 0;
};

TEST_F(PictureSpaceDlgLive, APictureChosenWithoutACallbackEndsTheDialogWithItsAddress) {
    Open(EPictureSpaceMode::Picture, false);
    Click("pic1");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->Result().startsWith(QString::fromStdString(Sandbox().BaseUrl()) + QStringLiteral("/imgextra/")))
        << dialog->Result().toStdString();
}

TEST_F(PictureSpaceDlgLive, PicturesAreInsertedOneAfterAnotherUntilTheWindowIsClosed) {
    Open(EPictureSpaceMode::Picture, true);
    // the page as the seller sees it, among the screens
    WaitFor([] { return false; }, 800);
    EXPECT_TRUE(dialog->grab().save(test::ScreensFolder() + QStringLiteral("picture_space_dialog.png")));
    for (const char* id : {"pic1", "pic2", "scripted", "quoted", "empty"})
        Click(id);
    EXPECT_TRUE(dialog->isVisible());
    // the quoted address is no address and the empty one nothing; the one in capitals with an encoded '='
    // and the one a script of the page added are read like the first
    ASSERT_EQ(inserted.size(), 3u);
    for (const SInserted& item : inserted) {
        EXPECT_EQ(item.tag, QStringLiteral("img"));
        ASSERT_EQ(item.attributes.size(), 2u);
        EXPECT_TRUE(item.attributes[0].second.contains(QStringLiteral("/imgextra/")));
        EXPECT_EQ(item.attributes[1], std::make_pair(QStringLiteral("align"), QStringLiteral("absMiddle")));
    }
    Click("close");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->Result().isEmpty());
}

TEST_F(PictureSpaceDlgLive, AFlashItemIsInsertedAndEndsTheRun) {
    Open(EPictureSpaceMode::Flash, true);
    Click("pic1");
    Click("flash");
    ASSERT_TRUE(Ended());
    ASSERT_EQ(inserted.size(), 2u);
    EXPECT_EQ(inserted[1].tag, QStringLiteral("embed"));
    EXPECT_EQ(inserted[1].attributes[3].second,
              QString::fromStdString(Sandbox().BaseUrl()) + QStringLiteral("/flash/show.swf"));
    EXPECT_EQ(inserted[1].attributes[4].second, QStringLiteral("400"));
    EXPECT_EQ(inserted[1].attributes[5].second, QStringLiteral("300"));
}

TEST_F(PictureSpaceDlgLive, AVideoResultEndsTheDialogAndALinkWithoutQuestionMarkIsIgnored) {
    Open(EPictureSpaceMode::Video, false);
    Click("noquestion");
    EXPECT_TRUE(dialog->isVisible());
    Click("video");
    ASSERT_TRUE(Ended());
    SVideoResult video;
    ASSERT_TRUE(ParseVideoResult(dialog->Result(), video)) << dialog->Result().toStdString();
    EXPECT_EQ(video.videoId, 9001);
    EXPECT_EQ(video.allowance, 3);
}

TEST_F(PictureSpaceDlgLive, LinksOfAPageOutsideTheMarketplacesDomainAreNotActedOn) {
    Open(EPictureSpaceMode::Picture, true);
    const int loadsBefore = loads;
    Click("foreign");
    // the foreign page loaded (its address changes before it has)
    ASSERT_TRUE(WaitFor([&] { return loads > loadsBefore && dialog->Browser()->PageUrl().host() == u"localhost"; }));
    // the foreign page (no login there: whatever it shows) puts the program's links up; clicked, they choose
    // nothing
    const QString links = QStringLiteral(
        "<p><a id='pic1' href='zvq:spaceImage?url=http://127.0.0.1/x.png'>x</a></p>"
        "<p><a id='close' href='zvq:windowclose'>close</a></p>");
    dialog->Browser()->RunPageScript(QStringLiteral("document.body.innerHTML = \"%1\"; true").arg(links));
    // the page counts the clicks, so that a click that never arrived cannot pass for one ignored
    dialog->Browser()->RunPageScript(QStringLiteral(
        "window.clicks = 0; document.addEventListener('click', function() { window.clicks++; }, true); true"));
    Click("pic1");
    Click("close");
    EXPECT_EQ(dialog->Browser()->RunPageScript(QStringLiteral("window.clicks")).toInt(), 2);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(inserted.empty());
}

TEST_F(PictureSpaceDlgLive, TheSearchDiagnosisPageOpensLoggedIn) {
    Open(EPictureSpaceMode::SearchDiagnosis, false);
    EXPECT_TRUE(PageHas("item"));
    EXPECT_EQ(dialog->windowTitle(), GetMainLanguage()->Strings.OpenSearchQuillmateWindowTxt);
}

}  // namespace

}  // namespace live
