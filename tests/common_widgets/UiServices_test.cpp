/*
 * Tests the layer through which the program shows message boxes and file dialogs, opens addresses
 * and starts processes. The free functions work through the currently installed services, so a
 * scoped recorder can stand in for the desktop, hand out queued answers and keep what it was
 * asked. The Qt implementation is tested with real modal dialogs: a callback is queued first, then
 * the blocking call runs it from its own event loop. Values seen in a dialog are copied to locals
 * there and checked after the call returns.
 */
#include "common/widgets/UiServices.h"

#include "common/MainLanguage.h"
#include "common/widgets/QtTranslations.h"
#include "support/OwnProcess.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(BrowsableUrl, OnlyHttpAndHttpsAddressesPass) {
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"http://www.zanvel.example/help.htm", true},
        {"https://item.zanvel.example/item.htm?id=12&spu_id=5", true},
        {"HTTPS://Help.Zanvel.Example/", true},
        {"http://help.zanvel.example/a b", true},
        {" javascript:alert(1)", false},
        {"File:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://files.zanvel.example/a", false},
        {"mailto:help@zanvel.example", false},
        {"smb://server/share", false},
        {"www.zanvel.example/help.htm", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBrowsableUrl(QString::fromUtf8(c.address)), c.allowed) << c.address;
}

TEST(BrowsableUrl, RefusedAddressesNeverReachTheDesktop) {
    test::CRecordingUiServices services;
    CScopedUiServices installed(&services);
    EXPECT_FALSE(OpenUrlInBrowser(QStringLiteral("file:///home/seller/.ssh/id_rsa")));
    EXPECT_FALSE(OpenUrlInBrowser(QStringLiteral("Faultcatch.exe")));
    // The return value alone would not show that nothing was opened, so the recorder's list is
    // checked too.
    EXPECT_TRUE(services.openedUrls.isEmpty());

    EXPECT_TRUE(OpenUrlInBrowser(QStringLiteral("https://help.zanvel.example/a b")));
    ASSERT_EQ(services.openedUrls.size(), 1);
    EXPECT_EQ(services.openedUrls.first().host(), QStringLiteral("help.zanvel.example"));

    // An allowed address can still fail to open, and the caller has to learn of it.
    services.openUrlResult = false;  // the desktop fails
    EXPECT_FALSE(OpenUrlInBrowser(QStringLiteral("http://help.zanvel.example/")));
}

TEST(RecordingUiServices, AnswersQuestionsAndRecordsWhatWasShown) {
    test::CRecordingUiServices services;
    // One answer is queued for two boxes, so the second box shows the default.
    services.messageBoxAnswers = {EMsgAnswer::No};
    // Each entry is the list of files chosen in one dialog. The second dialog finds the queue
    // empty and returns no files.
    services.fileDialogAnswers = {{QStringLiteral("/tmp/a.csv")}};
    {
        // The inner block ends the installation, while the recorder itself lives on so that its
        // records can be read below.
        CScopedUiServices installed(&services);
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("是否要压缩数据库？"), QStringLiteral("ZanvelQuillmate"),
                                 EMsgButtons::YesNo, EMsgIcon::Question),
                  EMsgAnswer::No);
        // With no answer queued a box answers with its first button.
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("done"), QString()), EMsgAnswer::Ok);

        SFileDialog dialog;
        dialog.filter = QStringLiteral("csv(*.csv)|*.csv||");
        EXPECT_EQ(GetUiServices().RunFileDialog(dialog), QStringList{QStringLiteral("/tmp/a.csv")});
        EXPECT_TRUE(GetUiServices().RunFileDialog(dialog).isEmpty());  // cancelled

        int64_t pid = 0;
        EXPECT_TRUE(StartProcess(QStringLiteral("/opt/quillmate/Mendora"), {QStringLiteral("a b; rm -rf ~")},
                                 QStringLiteral("/opt/quillmate"), &pid));
        // The recorder starts nothing but must still report a process id, since zero is what a
        // failed start leaves.
        EXPECT_NE(pid, 0);
    }
    EXPECT_EQ(&GetUiServices() == &services, false);  // the previous services are back

    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(services.messageBoxes.size(), 2);
    EXPECT_EQ(services.messageBoxes[0].text, QStringLiteral("是否要压缩数据库？"));
    EXPECT_EQ(services.messageBoxes[0].caption, QStringLiteral("ZanvelQuillmate"));
    EXPECT_EQ(services.messageBoxes[0].buttons, EMsgButtons::YesNo);
    EXPECT_EQ(services.messageBoxes[0].icon, EMsgIcon::Question);
    EXPECT_EQ(services.fileDialogs.size(), 2);
    ASSERT_EQ(services.startedProcesses.size(), 1);
    // The argument with blanks and a semicolon arrives as one element, not split into words.
    EXPECT_EQ(services.startedProcesses[0].arguments, QStringList{QStringLiteral("a b; rm -rf ~")});
}

// Descriptions and patterns alternate between the pipes, and the closing pipes add no entry. The
// semicolons between patterns become blanks and the patterns end up in one pair of brackets: "JPEG
// Files(*.jpg; *.jpeg)|*.jpg;*.jpeg" gives "JPEG Files (*.jpg *.jpeg)". A description without a
// pattern part uses the one in its own brackets, and one with neither matches everything, "(*)".
TEST(FileFilter, TurnsPipeFiltersIntoNameFilters) {
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"ZanVel Files (*.db)|*.db||", {QStringLiteral("ZanVel Files (*.db)")}},
        {"ZanVel Files (*.db;*.mdb)|*.db;*.mdb||", {QStringLiteral("ZanVel Files (*.db *.mdb)")}},
        {"Zanvel Files(*.db)|*.db|", {QStringLiteral("Zanvel Files (*.db)")}},
        {"All Image Files|*.jpg;*.jpeg;*.gif;*.png|JPEG Files(*.jpg; *.jpeg)|*.jpg;*.jpeg|GIF Files (*.gif)|*.gif|"
         "PNG Files (*.png)|*.png||",
         {QStringLiteral("All Image Files (*.jpg *.jpeg *.gif *.png)"), QStringLiteral("JPEG Files (*.jpg *.jpeg)"),
          QStringLiteral("GIF Files (*.gif)"), QStringLiteral("PNG Files (*.png)")}},
        {"JPEG Files( *.jpg )", {QStringLiteral("JPEG Files (*.jpg)")}},
        {"csv(*.csv)", {QStringLiteral("csv (*.csv)")}},
        {"Everything", {QStringLiteral("Everything (*)")}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFileFilter(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

// The Qt implementation, answered by a "user" once the modal dialog runs.
template <class Dialog, class Answer>
void AnswerWhenShown(Answer answer) {
    // The timer fires once an event loop runs, which is the dialog's own, so this must be called
    // before the blocking call. The answer is copied into the timer, but the locals it refers to
    // belong to the test and live until the dialog has returned.
    QTimer::singleShot(0, [answer] {
        // The cast gives null when the modal window is of another type.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

TEST(QtUiServices, MessageBoxShowsPlainTextAndReportsTheButton) {
    CQtUiServices services;
    QString shownText;
    // Starts with a value other than the expected one, so a callback that never ran cannot pass.
    Qt::TextFormat format = Qt::AutoText;
    int buttonCount = 0;
    AnswerWhenShown<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        format = box->textFormat();
        buttonCount = int(box->buttons().size());
        // The click ends the modal loop and decides the answer that ShowMessageBox returns.
        box->button(QMessageBox::No)->click();
    });
    SMessageBox request;
    // The tags must appear as typed, as text from outside can hold markup.
    request.text = QStringLiteral("<b>服务器</b> says no");
    request.caption = QStringLiteral("ZanvelQuillmate");
    request.buttons = EMsgButtons::YesNoCancel;
    request.icon = EMsgIcon::Warning;
    EXPECT_EQ(services.ShowMessageBox(request), EMsgAnswer::No);
    EXPECT_EQ(shownText, request.text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttonCount, 3);
}

// A window manager cuts the caption of a narrow box to its first and last letters ("Za... ate"): a box
// with a short text is as wide as its caption and the title bar's icon and buttons need.
TEST(QtUiServices, AShortMessageKeepsRoomForTheWholeCaption) {
    CQtUiServices services;
    const QString captions[] = {QStringLiteral("ZanvelQuillmate"), QStringLiteral("ZanvelQuillmate 卖家工作台数据维护"),
                                QString()};
    for (const QString& caption : captions) {
        int width = 0;
        QFont font;
        AnswerWhenShown<QMessageBox>([&](QMessageBox* box) {
            width = box->width();
            // Copied here because the box is out of reach once the call has returned.
            font = box->font();
            box->button(QMessageBox::Ok)->click();
        });
        SMessageBox request;
        request.text = QStringLiteral("没有找到文件！");
        request.caption = caption;
        request.icon = EMsgIcon::Information;
        services.ShowMessageBox(request);
        // The caption is measured in the bold form of the box's font, which takes more room than
        // the regular one.
        font.setBold(true);
        // An empty caption needs no width; the second check below still shows that the box was
        // really there.
        const int needed =
            caption.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(caption) + kTitleBarControlsWidth;
        EXPECT_GE(width, needed) << caption.toStdString();
        EXPECT_GT(width, 0) << caption.toStdString();
    }
}

// Qt titles a box without a caption with the executable's name ("QuillmateGUI"): the program's own name is
// shown instead, and a caption given stays.
TEST(QtUiServices, ABoxWithoutACaptionIsTitledWithTheProgramsName) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    // Without a loaded language the built-in strings supply the name.
    const QString programName =
        (catalogue ? *catalogue : CMainLanguage::BuiltIn()).Strings.TxtDescr_MainPage_MainAppName;
    ASSERT_FALSE(programName.isEmpty());
    // Each pair holds the caption asked for and the title expected: an empty caption gives the
    // program's name, a given one comes back unchanged.
    for (const auto& [caption, title] :
         {std::pair{QString(), programName}, std::pair{QStringLiteral("模板还原"), QStringLiteral("模板还原")}}) {
        SMessageBox request;
        request.text = QStringLiteral("请选择宝贝");
        request.caption = caption;
        // The box is built but not run, so no answer has to be queued.
        const std::unique_ptr<QMessageBox> box = CreateMessageBox(request);
        EXPECT_EQ(box->windowTitle(), title) << caption.toStdString();
    }
}

TEST(QtUiServices, FileDialogTakesItsOptions) {
    const QString folder = test::NewTempFolder();
    CQtUiServices services;
    QStringList nameFilters;
    QString suffix;
    bool confirmsOverwrite = false;
    AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
        nameFilters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        // Qt's option is a negative one: confirmation is on while DontConfirmOverwrite is off.
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(folder + QStringLiteral("userdb_bak"));
        // QFileDialog does not make accept() public, so the slot is called by its name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    SFileDialog request;
    request.open = false;
    request.folder = folder;
    request.fileName = QStringLiteral("userdb_bak");
    request.defaultExtension = QStringLiteral("db");
    request.filter = QStringLiteral("ZanVel Files (*.db)|*.db||");
    request.overwritePrompt = true;
    const QStringList chosen = services.RunFileDialog(request);
    EXPECT_EQ(nameFilters, QStringList{QStringLiteral("ZanVel Files (*.db)")});
    EXPECT_EQ(suffix, QStringLiteral("db"));
    EXPECT_TRUE(confirmsOverwrite);
    // The name was chosen without an extension; the default suffix completes it to
    // "userdb_bak.db".
    EXPECT_EQ(chosen, QStringList{folder + QStringLiteral("userdb_bak.db")});
}

// Qt's file dialog writes a file's date the program's way whatever the system's locale is: the body runs in a
// process whose system locale is the C locale, where Qt's file list wrote "17 Dec 2026 09:30:00".
TEST(QtUiServices, TheFileDialogWritesDatesInTheProgramsLanguage) {
    if (!test::InOwnProcess({QStringLiteral("LC_ALL=C"), QStringLiteral("LC_TIME=C"), QStringLiteral("LANG=C")}))
        return;
    // Under a Chinese system locale the dates would come out right even without UseQtLocale, and
    // the test would prove nothing.
    ASSERT_NE(QLocale::system().language(), QLocale::Chinese);
    // Holds the default locale from before the change; it is put back once the dialog has closed.
    const QLocale saved;
    UseQtLocale(QtTranslationLocale(2052));
    const QString folder = test::NewTempFolder();
    QFile file(folder + QStringLiteral("stock.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("title,price\n");
    file.flush();  // the write lands before the date is set
    const QDateTime modified(QDate(2026, 12, 17), QTime(9, 30));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    CQtUiServices services;
    QString shownDate;
    AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
        // The list fills from a thread of the file model's own.
        const QDeadlineTimer deadline(10000);
        // The callback blocks the dialog's loop, so it must process events itself for the file
        // model's results to arrive. The deadline turns a file that never appears into a failed
        // check instead of an endless wait.
        while (shownDate.isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The dialog may hold more than one tree view, so the row is searched by file name in
            // each. Column 0 of the file model is the name and column 3 the date of modification.
            for (const QTreeView* view : dialog->findChildren<QTreeView*>()) {
                const QAbstractItemModel* model = view->model();
                const QModelIndex root = view->rootIndex();
                for (int row = 0; model && row < model->rowCount(root); ++row) {
                    if (model->index(row, 0, root).data().toString() == QStringLiteral("stock.csv"))
                        shownDate = model->index(row, 3, root).data().toString();
                }
            }
        }
        // Rejecting the dialog is what makes RunFileDialog return an empty list.
        dialog->reject();
    });
    SFileDialog request;
    request.folder = folder;
    request.filter = QStringLiteral("CSV (*.csv)|*.csv||");
    EXPECT_TRUE(services.RunFileDialog(request).isEmpty());
    QLocale::setDefault(saved);
    EXPECT_EQ(shownDate, QLocale(QStringLiteral("zh_CN")).toString(modified, QLocale::ShortFormat));
    EXPECT_FALSE(shownDate.contains(QStringLiteral("Dec"))) << shownDate.toStdString();
}

TEST(QtUiServices, StartsAProgramWithAnArgumentVector) {
    const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
    if (touch.isEmpty())
        GTEST_SKIP() << "no touch program";
    const QString folder = test::NewTempFolder();
    // A shell would split this name, run the command substitution and stop at the ';'.
    const QString name = folder + QStringLiteral("a b;$(echo x)'\"`id`.txt");
    CQtUiServices services;
    int64_t pid = 0;
    ASSERT_TRUE(services.StartProcess(touch, {name}, folder, &pid));
    EXPECT_GT(pid, 0);
    // A successful start does not mean the program has done its work, so the file is polled for,
    // with a limit.
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(name) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(name));
    // Exactly one file with the full name shows that the argument was neither split nor expanded.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(name).fileName()});

    // pid still holds the first program's id here, so the zero below shows that a failed start
    // resets it.
    EXPECT_FALSE(services.StartProcess(folder + QStringLiteral("no-such-program"), {}, folder, &pid));
    EXPECT_EQ(pid, 0);
}

}  // namespace
