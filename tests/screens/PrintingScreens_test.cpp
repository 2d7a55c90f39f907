/*
 * Draws the template manager, the new-template dialog and the label chooser into PNG files. The
 * fixture first fixes the screen resolution and fills the system template folder, because the
 * manager is expected to open with a template already selected. The manager is drawn by RenderAt
 * at a given size, while the other two go through Render, which fits the window to its contents
 * and also checks the Tab order.
 */
#include "common/AppPathes.h"
#include "printing/LayoutUnits.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/AddExpressage.h"
#include "printing/widgets/ChoosePrintLabel.h"
#include "printing/widgets/DragLabel.h"
#include "printing/widgets/TemplateDesignDlg.h"
#include "printing/widgets/TemplatePicDlg.h"
#include "tests/screens/ScreensSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QMouseEvent>

namespace {

class PrintingScreens : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        // A fixed 96 by 96 DPI keeps the pictures independent of the screen the test runs on.
        InstallScreenDpi([] { return SScreenDpi{96, 96}; });
        const QString shipped = QStringLiteral(QUILLMATE_SYSTEM_TEMPLATES_DIR "/");
        const QString system = CAppPathes::instance().SystemTemplatesFolder;
        QDir().mkpath(system);
        QDir().mkpath(CAppPathes::instance().TemplateConfigFolder);
        // A failed copy ends SetUp with a fatal failure, and googletest then skips the test body.
        for (const QString& file : QDir(shipped).entryList(QDir::Files))
            ASSERT_TRUE(CopyFileReplacing(shipped + file, system + file)) << file.toStdString();
    }
};

// A window without a layout of its own, drawn at the size the seller sees at least.
void RenderAt(QWidget& window, QSize size, const QString& name) {
    // The size is set outright, without adjustSize, and events are processed after show so that
    // pending layout and paint work is done before the grab.
    window.resize(size);
    window.show();
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    EXPECT_TRUE(picture.save(ScreensFolder() + name + QStringLiteral(".png"))) << name.toStdString();
}

TEST_F(PrintingScreens, TheTemplateManagerWithAShippedFormAndASelectedLabel) {
    CTemplateDesignDlg dialog;
    ASSERT_FALSE(dialog.SelectedName().isEmpty());
    // Shown at its final size before the label's global position is read; RenderAt later repeats
    // the same size.
    dialog.resize(1240, 720);
    dialog.show();
    QApplication::processEvents();
    CDragLabel* label = dialog.Canvas()->Labels()[LabelToAddr];
    const QPoint at = label->mapToGlobal(QPoint(30, 15));
    // Both events carry the same point twice, local to the label and global. The press lists the
    // left button as held, the release lists none, as Qt reports a real click.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 15), QPointF(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 15), QPointF(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
    ASSERT_TRUE(label->IsSelected());
    RenderAt(dialog, QSize(1240, 720), QStringLiteral("printing_template_manager"));
}

TEST_F(PrintingScreens, TheNewTemplateDialogAndTheLabelChooser) {
    {
        CAddExpressage dialog(nullptr);
        dialog.InitDialog();
        dialog.FillLogisticsCompanies({{QStringLiteral("4"), QStringLiteral("ZJS"), QString::fromUtf8("之江速递")},
                                       {QStringLiteral("6"), QStringLiteral("OTHER"), QString::fromUtf8("其他")}});
        Render(dialog, QStringLiteral("printing_new_template"));
    }
    {
        CChoosePrintLabel chooser(nullptr);
        // Ticks the entries 0 to 8 and 24 to 27 and clears the others, so the picture shows both
        // states.
        for (std::size_t i = 0; i < chooser.Values.size(); ++i)
            chooser.Values[i] = i < 9 || (i >= 24 && i < 28) ? 1 : 0;
        Render(chooser, QStringLiteral("printing_label_chooser"));
    }
}

}  // namespace
