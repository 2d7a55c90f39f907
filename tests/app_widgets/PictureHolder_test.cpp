/*
 * Checks how a picture file becomes a drawing: its pixel size and resolution give a size on the
 * device, and Render puts it there or into a given rectangle. Pictures are written under the
 * test's data folder first and loaded back through CPictureHolder, so the resolution takes the way
 * through the file as well. Red and blue halves show in single pixels whether the picture was cut,
 * mirrored or shifted.
 */
#include "app/widgets/PictureHolder.h"

#include "support/TestRoot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A picture file of the size and resolution, red on the left half and blue on the right.
QString WritePicture(const QString& name, QSize size, double dotsPerInch) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The painter is a temporary and ends with this statement, so the picture is no longer being
    // painted on when it is saved.
    QPainter(&picture).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    // Qt keeps the resolution in whole dots per metre: 96 / 0.0254 is about 3779.53, and adding
    // 0.5 before the cut gives 3780.
    picture.setDotsPerMeterX(int(dotsPerInch / 0.0254 + 0.5));
    picture.setDotsPerMeterY(int(dotsPerInch / 0.0254 + 0.5));
    const QString path = QDir(test::ProcessDataRoot()).filePath(name);
    EXPECT_TRUE(picture.save(path));
    return path;
}

TEST(PictureHolder, DeviceSizesFollowThePicturesResolution) {
    // Pixels times device resolution over picture resolution: 300 pixels at 300 dots per inch are
    // one inch, so 100 pixels on a device of 100.
    EXPECT_EQ(PictureDeviceSize(QSize(200, 100), 96, 96, 96, 96), QSize(200, 100));
    EXPECT_EQ(PictureDeviceSize(QSize(300, 150), 300, 300, 100, 100), QSize(100, 50));
    EXPECT_EQ(PictureDeviceSize(QSize(200, 100), 96, 96, 192, 192), QSize(400, 200));
    // No usable resolution counts as 96 dots per inch.
    EXPECT_EQ(PictureDeviceSize(QSize(200, 100), 0, -1, 96, 96), QSize(200, 100));
    // A default QSize is -1 by -1; it must come out as 0 by 0, not as a negative size.
    EXPECT_EQ(PictureDeviceSize(QSize(), 96, 96, 96, 96), QSize(0, 0));
}

TEST(PictureHolder, AFileThatCannotBeOpenedFailsAndKeepsTheCurrentPicture) {
    CPictureHolder holder;
    ASSERT_TRUE(holder.LoadFromFile(WritePicture(QStringLiteral("waybill.png"), QSize(40, 20), 96)));
    EXPECT_TRUE(holder.HasPicture());
    EXPECT_FALSE(holder.LoadFromFile(QDir(test::ProcessDataRoot()).filePath(QStringLiteral("missing.jpg"))));
    EXPECT_TRUE(holder.HasPicture());
}

TEST(PictureHolder, AFileThatIsNoPictureLeavesTheHolderEmptyAndRenderDrawsNothing) {
    const QString path = QDir(test::ProcessDataRoot()).filePath(QStringLiteral("notes.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("这不是图片");
    file.close();

    CPictureHolder holder;
    ASSERT_TRUE(holder.LoadFromFile(WritePicture(QStringLiteral("before.png"), QSize(40, 20), 96)));
    // True here means that the file could be opened, not that it held a picture. Callers need
    // HasPicture for that, and unlike with a missing file the earlier picture is gone.
    EXPECT_TRUE(holder.LoadFromFile(path));
    EXPECT_FALSE(holder.HasPicture());
    EXPECT_EQ(holder.GetSize(), QSize(0, 0));
    QImage target(50, 50, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    EXPECT_FALSE(holder.Render(painter, 0, 0, 50, 50));
    painter.end();
    EXPECT_EQ(target.pixelColor(10, 10), QColor(Qt::white));
}

TEST(PictureHolder, RenderWithAnAllZeroRectangleDrawsTheNaturalSizeFromTheOrigin) {
    CPictureHolder holder;
    ASSERT_TRUE(holder.LoadFromFile(WritePicture(QStringLiteral("template.png"), QSize(40, 20), 96)));
    QImage target(100, 100, QImage::Format_RGB32);
    target.fill(Qt::white);
    target.setDotsPerMeterX(3780);  // 96 dots per inch
    target.setDotsPerMeterY(3780);
    QPainter painter(&target);
    // The size is asked for the target, whose 96 dots per inch match the file's; at another
    // resolution the pixel checks below would not hold.
    EXPECT_EQ(holder.GetSize(&target), QSize(40, 20));
    EXPECT_TRUE(holder.Render(painter, 0, 0, 0, 0));
    painter.end();
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(35, 15), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(45, 5), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(5, 25), QColor(Qt::white));
}

TEST(PictureHolder, RenderStretchesTheWholePictureIntoTheRectangleUpright) {
    CPictureHolder holder;
    ASSERT_TRUE(holder.LoadFromFile(WritePicture(QStringLiteral("stretch.png"), QSize(40, 20), 96)));
    QImage target(100, 100, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // The last two numbers are the right and bottom edges, not width and height: a rectangle 90
    // wide from 10 would also cover (95,95), which must stay white.
    EXPECT_TRUE(holder.Render(painter, 10, 10, 90, 90));
    painter.end();
    EXPECT_EQ(target.pixelColor(15, 85), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(85, 15), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(95, 95), QColor(Qt::white));

    holder.Free();
    EXPECT_FALSE(holder.HasPicture());
}

}  // namespace
