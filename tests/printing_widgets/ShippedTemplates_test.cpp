/*
 * Checks the templates that ship with the program by reading each one's files in the shipped
 * folder, then loading it by name into the design canvas, where the picture, the canvas size and
 * the visible labels must fit together.
 */
#include "printing/CanvasGeometry.h"
#include "printing/widgets/TemplatePositionDlg.h"
#include "tests/printing_widgets/PrintingWidgetsFixture.h"

#include <QDir>

namespace {

class ShippedTemplatesTest : public test::PrintingWidgetsTest {};

TEST_F(ShippedTemplatesTest, EveryShippedTemplateOpensWithItsFormAndItsShownLabelsOnIt) {
    const QString shipped = QStringLiteral(QUILLMATE_SYSTEM_TEMPLATES_DIR "/");
    const QStringList names = ListTemplateNames(shipped);
    // Without this a wrong or empty folder would pass, as the loop would check nothing.
    ASSERT_GE(names.size(), 2);
    CopySystemTemplates(CAppPathes::instance().TemplateConfigFolder, shipped);
    // One canvas serves all the names, so each template is loaded over the one before.
    CTemplatePositionDlg host(nullptr);
    host.resize(1000, 600);
    for (const QString& name : names) {
        EXPECT_TRUE(IsSystemTemplateName(name)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(TemplatePicturePathIn(shipped, name))) << name.toStdString();
        CTemplateConfiguration configuration;
        ASSERT_TRUE(LoadSettingsFile(TemplateSettingsPathIn(shipped, name), configuration));
        EXPECT_EQ(configuration.Info.RealSize, QStringLiteral("230.00,127.00"));
        EXPECT_FALSE(configuration.Info.LogisticsCode.isEmpty());

        CTemplatePicDlg* canvas = host.Canvas();
        canvas->LoadTemplate(name, true);
        EXPECT_TRUE(canvas->HasPicture()) << name.toStdString();
        // The 230 x 127 mm form at 96 dpi: 230 / 25.4 * 96 is about 869, 127 / 25.4 * 96 is 480.
        EXPECT_EQ(canvas->size(), QSize(869, 480));
        const QRect form(QPoint(0, 0), canvas->size());
        for (int i = 0; i < kTemplateLabelCount; ++i) {
            const CDragLabel* label = canvas->Labels()[std::size_t(i)];
            if (label->isHidden())
                continue;
            EXPECT_TRUE(form.contains(label->geometry())) << name.toStdString() << " " << i;
            EXPECT_GE(label->width(), kMinimumLabelSize) << name.toStdString() << " " << i;
        }
        EXPECT_FALSE(canvas->IsModified(name)) << name.toStdString();
    }
}

}  // namespace
