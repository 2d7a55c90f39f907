#pragma once
// What the printing window tests share: recorded message boxes and file dialogs, recorded pointer moves,
// a real JPEG form picture and templates made in the process's template folder.

#include "common/AppPathes.h"
#include "common/widgets/UiServices.h"
#include "printing/LayoutUnits.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"
#include "printing/widgets/DragLabel.h"
#include "printing/widgets/TemplateDesignDlg.h"
#include "printing/widgets/TemplatePicDlg.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace test {

// A scanned form of `width` x `height` pixels as a JPEG file.
inline QString MakeFormPicture(const QString& path, int width = 869, int height = 480) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 246, 236));
    QPainter painter(&image);
    painter.setPen(QColor(200, 40, 40));
    painter.drawRect(10, 10, width - 20, height - 20);
    painter.end();
    image.save(path, "JPG");
    return path;
}

class PrintingWidgetsTest : public testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(CAppPathes::instance().TemplateConfigFolder);
        QDir().mkpath(CAppPathes::instance().SystemTemplatesFolder);
        InstallScreenDpi([] { return SScreenDpi{96, 96}; });
        InstallPointerSetter([this](QPoint position) { pointerMoves.push_back(position); });
        m_picture = MakeFormPicture(NewTempFolder() + QStringLiteral("form.jpg"));
    }
    void TearDown() override {
        InstallPointerSetter({});
        InstallTemplateDialogRunner({});
        InstallLabelFontChooser({});
    }

    // A user template made as New makes it, with the form picture.
    void MakeTemplate(const QString& name) {
        const auto created = CTemplateConfiguration::CreateDefault(name, m_picture);
        ASSERT_TRUE(created.settingsWritten);
        ASSERT_TRUE(created.pictureCopied);
    }
    // A shipped system template, copied into the template folder when the manager opens.
    void ShipSystemTemplate(const QString& name) {
        MakeTemplate(name);
        const CAppPathes& pathes = CAppPathes::instance();
        ASSERT_TRUE(
            CopyFileReplacing(TemplateSettingsPath(name), TemplateSettingsPathIn(pathes.SystemTemplatesFolder, name)));
        ASSERT_TRUE(
            CopyFileReplacing(TemplatePicturePath(name), TemplatePicturePathIn(pathes.SystemTemplatesFolder, name)));
        QFile::remove(TemplateSettingsPath(name));
        QFile::remove(TemplatePicturePath(name));
    }

    static void SendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        const QPoint local = widget->mapFromGlobal(global);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // Presses the label at a point relative to its top-left corner, drags the pointer by `delta` in
    // `steps` moves and releases it.
    static void Drag(CDragLabel* label, QPoint at, QPoint delta, int steps = 4) {
        const QPoint start = label->mapToGlobal(at);
        SendMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            SendMouse(label, QEvent::MouseMove, start + delta * i / steps, Qt::LeftButton);
        SendMouse(label, QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
    }
    static void SendKey(QWidget* widget, int key, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    QStringList MessageTexts() const {
        QStringList texts;
        for (const SMessageBox& box : ui.messageBoxes)
            texts << box.text;
        return texts;
    }

    CRecordingUiServices ui;
    CScopedUiServices scope{&ui};
    std::vector<QPoint> pointerMoves;
    QString m_picture;
};

}  // namespace test
