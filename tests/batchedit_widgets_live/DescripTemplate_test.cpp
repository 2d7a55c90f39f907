// The batch description's template buttons against the stand-in's templates: the template replaces the
// new content and the change gives it to every goods; a missing template changes nothing; the download
// into a chosen file, and its failures shown with no file left; a path that is not plain relative segments
// hides the buttons and fetches nothing.

#include "batchedit/widgets/DescripOperation.h"
#include "batchedit/widgets/DescripPages.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/app_live/DataServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kTemplateText = QStringLiteral("<p>宝贝描述模板</p>");

class DescripTemplateLive : public live::DataServiceTest {
protected:
    void SetUp() override {
        live::DataServiceTest::SetUp();
        dialog = std::make_unique<QWidget>();
        operation = new CDescripOperation(dialog.get(), {QStringLiteral("<p>一</p>"), QStringLiteral("<p>二</p>")},
                                          {QStringLiteral("青瓷茶杯"), QStringLiteral("竹木茶盘")});
        QObject::connect(operation, &CDescripOperation::saveEnabled, [this](bool enabled) { saveEnabled = enabled; });
        operation->SetActivePage(CDescripOperation::kUseNewContent);
        page = operation->NewContentPage();
        folder = test::NewTempFolder();
    }
    void TearDown() override {
        test::RemoveFolder(folder);
        live::DataServiceTest::TearDown();
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    std::unique_ptr<QWidget> dialog;
    CDescripOperation* operation = nullptr;
    CDescripUseNewContentPage* page = nullptr;
    QString folder;
    bool saveEnabled = false;
};

TEST_F(DescripTemplateLive, TheInsertedTemplateBecomesEveryGoodsDescription) {
    page->SetTemplatePath(QStringLiteral("desc/utf8bom.html"));
    page->ContentEdit()->setPlainText(QStringLiteral("<p>旧的新内容</p>"));
    page->OnInsertTemplate();
    EXPECT_EQ(page->ContentEdit()->toPlainText(), kTemplateText);
    EXPECT_TRUE(saveEnabled);
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions(), QStringList({kTemplateText, kTemplateText}));
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(DescripTemplateLive, AMissingTemplateOrOneThatIsNoTextIsShownAndChangesNothing) {
    page->ContentEdit()->setPlainText(QStringLiteral("<p>卖家写的</p>"));
    page->SetTemplatePath(QStringLiteral("desc/none.html"));
    page->OnInsertTemplate();
    EXPECT_EQ(page->ContentEdit()->toPlainText(), QStringLiteral("<p>卖家写的</p>"));
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8("模板没有下载：服务器上没有这个模板"));

    page->SetTemplatePath(QStringLiteral("desc/picture.html"));
    page->OnInsertTemplate();
    EXPECT_EQ(page->ContentEdit()->toPlainText(), QStringLiteral("<p>卖家写的</p>"));
    ASSERT_EQ(ui.messageBoxes.size(), 2);
    EXPECT_EQ(ui.messageBoxes[1].text, QStringLiteral("模板没有下载：模板不是文字"));
    operation->Apply(false);
    EXPECT_EQ(operation->WorkingDescriptions(),
              QStringList({QStringLiteral("<p>卖家写的</p>"), QStringLiteral("<p>卖家写的</p>")}));
}

TEST_F(DescripTemplateLive, AHostilePathFetchesNothing) {
    page->ContentEdit()->setPlainText(QStringLiteral("<p>卖家写的</p>"));

    // a path that climbs out of the template folder is not fetched at all: the buttons hide and do nothing
    page->SetTemplatePath(QStringLiteral("desc/../desc/utf8bom.html"));
    EXPECT_FALSE(page->TemplateButtonsVisible());
    page->OnInsertTemplate();
    page->OnDownloadTemplate();
    EXPECT_EQ(page->ContentEdit()->toPlainText(), QStringLiteral("<p>卖家写的</p>"));
    EXPECT_TRUE(ui.fileDialogs.isEmpty());
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
}

TEST_F(DescripTemplateLive, TheDownloadGoesIntoTheChosenFileAndAFailureIsShownWithNoFileLeft) {
    page->SetTemplatePath(QStringLiteral("desc/utf8bom.html"));
    const QString file = folder + QStringLiteral("/茶具模板.html");
    ui.fileDialogAnswers.push_back({file});
    page->OnDownloadTemplate();
    ASSERT_EQ(ui.fileDialogs.size(), 1);
    EXPECT_FALSE(ui.fileDialogs[0].open);
    EXPECT_EQ(ui.fileDialogs[0].fileName, QStringLiteral("SysTemplate"));
    EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral("html"));
    EXPECT_TRUE(ui.fileDialogs[0].overwritePrompt);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xEF\xBB\xBF") + kTemplateText.toUtf8());
    saved.close();
    EXPECT_TRUE(ui.messageBoxes.isEmpty());
    // the download leaves no temporary file beside the chosen one
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // a template the server does not have: told, and no file of that name
    page->SetTemplatePath(QStringLiteral("desc/none.html"));
    const QString missing = folder + QStringLiteral("/none.html");
    ui.fileDialogAnswers.push_back({missing});
    page->OnDownloadTemplate();
    ASSERT_EQ(ui.messageBoxes.size(), 1);
    EXPECT_TRUE(ui.messageBoxes[0].text.startsWith(QStringLiteral("模板没有下载：")))
        << ui.messageBoxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // a folder that cannot be written: told as well
    page->SetTemplatePath(QStringLiteral("desc/utf8bom.html"));
    ui.fileDialogAnswers.push_back({folder + QStringLiteral("/no/such/folder/t.html")});
    page->OnDownloadTemplate();
    EXPECT_EQ(ui.messageBoxes.size(), 2);

    // cancelled: nothing happens
    ui.fileDialogAnswers.push_back({});
    page->OnDownloadTemplate();
    EXPECT_EQ(ui.messageBoxes.size(), 2);
}

}  // namespace
