// Draws the blank forms of the couriers whose waybill templates ship with the program, and writes each
// template with its labels laid into the form's boxes: printing/SystemTemplates/ holds what this wrote.
// Run by hand (`cmake --build build --target draw_waybill_forms` and the program with the output
// folder) when a form changes; the program only copies the results.

#include "common/AppPathes.h"
#include "printing/TemplateConfiguration.h"
#include "printing/TemplateFiles.h"
#include "support/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr double kDpi = 150.0;
constexpr double kWidthMm = 230.0;
constexpr double kHeightMm = 127.0;

// An inch is 25.4 mm, so 25.4 mm become 150 pixels. The form is laid out in millimetres throughout
// and converted here.
double Px(double mm) { return mm / 25.4 * kDpi; }
QRectF MmRect(double l, double t, double r, double b) { return QRectF(Px(l), Px(t), Px(r - l), Px(b - t)); }

struct SCourier {
    const char* name;     // template name after the system prefix
    const char* company;  // as the marketplace lists it
    const char* code;
    QColor colour;
    const char* slogan;
};

// Edges in millimetres from the form's top left corner. DrawForm and WriteTemplate both read them,
// so the printed line and the label's rectangle move together.
struct SField {
    int label;
    double l, t, r, b;
    const char* caption;  // printed on the form left of the field
};

// Sender fields; the receiver's are the same 113 mm to the right.
constexpr SField kSenderFields[] = {
    {LabelFromName, 28, 19, 68, 26, "姓名"},    {LabelFromMobile, 80, 19, 111, 26, "手机"},
    {LabelFromTel, 28, 27, 68, 34, "电话"},     {LabelFromCompanyName, 28, 35, 111, 42, "单位"},
    {LabelFromAddr, 28, 43, 111, 55, "地址"},   {LabelFromPostalCode, 28, 57, 60, 64, "邮编"},
    {LabelFromCity, 80, 57, 111, 64, "始发地"},
};
// Paired with kSenderFields by index: entry i must be the receiver's counterpart of field i.
// WriteTemplate runs over the length of kSenderFields, so both lists need the same length.
constexpr int kReceiverLabel[] = {LabelToName, LabelToMobile,     LabelToTel, LabelToCompanyName,
                                  LabelToAddr, LabelToPostalCode, LabelToCity};

// Paints background, header, frames with their fields and the small print, then saves a JPEG. box
// and field each set their own font and pen, so their calls do not depend on what was drawn
// before.
void DrawForm(const SCourier& courier, const QString& path) {
    // The fraction of a pixel is cut: 230 mm are 1358.27 pixels and give 1358.
    QImage image(int(Px(kWidthMm)), int(Px(kHeightMm)), QImage::Format_RGB32);
    // The image carries its resolution too, 150 / 0.0254 cut to 5905 dots per metre, so its size
    // in millimetres can be worked out from the pixels.
    image.setDotsPerMeterX(int(kDpi / 0.0254));
    image.setDotsPerMeterY(int(kDpi / 0.0254));
    image.fill(QColor(252, 250, 243));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = courier.colour;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));

    // Header: the company, the form's name and a number bar.
    p.fillRect(MmRect(0, 0, kWidthMm, 14), ink);
    font.setPixelSize(int(Px(7)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(MmRect(5, 1, 110, 13), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(courier.company));
    font.setPixelSize(int(Px(3.2)));
    font.setBold(false);
    p.setFont(font);
    p.drawText(MmRect(70, 1, 140, 13), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(courier.slogan));
    // Every third bar is wide, since i * 7 divides by 3 only when i does; the pattern depends on i
    // alone and carries no number. The last bar starts at 160 + 47 * 1.3 = 221.1 mm, inside the
    // 230 mm form.
    for (int i = 0; i < 48; ++i) {
        const double x = 160 + i * 1.3;
        p.fillRect(MmRect(x, 2.5, x + ((i * 7) % 3 == 0 ? 0.9 : 0.45), 10), Qt::white);
    }

    const auto box = [&](double l, double t, double r, double b, const QString& title) {
        p.setPen(QPen(ink, Px(0.35)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(MmRect(l, t, r, b));
        if (!title.isEmpty()) {
            font.setPixelSize(int(Px(3.4)));
            font.setBold(true);
            p.setFont(font);
            p.setPen(ink);
            p.drawText(MmRect(l + 1.5, t + 1, l + 30, t + 6), Qt::AlignLeft | Qt::AlignVCenter, title);
        }
    };
    const auto field = [&](const SField& f, double dx) {
        font.setPixelSize(int(Px(3)));
        font.setBold(false);
        p.setFont(font);
        p.setPen(ink);
        // The caption ends 1 mm before the field: for the name that is 15 to 27 mm on the sender's
        // side and 128 to 140 mm with dx 113.
        p.drawText(MmRect(f.l + dx - 13, f.t, f.l + dx - 1, f.b), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromUtf8(f.caption));
        p.setPen(QPen(ink.lighter(140), Px(0.2), Qt::DashLine));
        p.drawLine(QPointF(Px(f.l + dx), Px(f.b)), QPointF(Px(f.r + dx), Px(f.b)));
    };
    box(3, 16, 113, 66, QString::fromUtf8("寄件人"));
    box(116, 16, 227, 66, QString::fromUtf8("收件人"));
    for (const SField& f : kSenderFields) {
        field(f, 0);
        field(f, 113);
    }
    box(3, 68, 113, 102, QString::fromUtf8("内件品名及数量"));
    box(116, 68, 227, 102, QString::fromUtf8("备注"));
    box(3, 104, 113, 124, QString::fromUtf8("寄件人签名"));
    box(116, 104, 227, 124, QString::fromUtf8("寄件日期"));
    font.setPixelSize(int(Px(2.6)));
    font.setBold(false);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(MmRect(120, 116, 225, 123), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("请仔细阅读背面契约条款，签名即表示同意。"));
    p.end();
    image.save(path, "JPG", 85);
}

// Creates a default template, loads its settings back, lays the labels into the form's boxes,
// saves, and copies settings and picture to outFolder. The first step that reports failure ends it
// with false.
bool WriteTemplate(const SCourier& courier, const QString& picture, const QString& outFolder) {
    const QString name = QString::fromUtf8("系统-") + QString::fromUtf8(courier.name);
    const auto created = CTemplateConfiguration::CreateDefault(name, picture);
    if (!created.settingsWritten || !created.pictureCopied)
        return false;
    CDynamicConfig<CTemplateConfiguration> holder;
    holder.LoadFromFile(TemplateSettingsPath(name));
    auto* configuration = new CTemplateConfiguration(*holder.Get());
    // Left, top, right and bottom with two decimals. QString::number writes a decimal point in any
    // locale, so commas only separate: the sender's name label becomes "28.00,19.00,68.00,27.00".
    const auto rect = [](double l, double t, double r, double b) {
        const auto mm = [](double value) { return QString::number(value, 'f', 2); };
        return mm(l) + u',' + mm(t) + u',' + mm(r) + u',' + mm(b);
    };
    // Each field places two labels, the receiver's 113 mm to the right. Both reach 1 mm below the
    // dashed line printed at the field's bottom edge.
    for (std::size_t i = 0; i < std::size(kSenderFields); ++i) {
        const SField& f = kSenderFields[i];
        configuration->Label(f.label).Rect = rect(f.l, f.t, f.r, f.b + 1);
        configuration->Label(kReceiverLabel[i]).Rect = rect(f.l + 113, f.t, f.r + 113, f.b + 1);
    }
    configuration->Label(LabelFromSignature).Rect = rect(30, 109, 110, 117);
    configuration->Label(LabelFormDate).Rect = rect(145, 106, 200, 114);
    // The label starts at 74 mm, where the title strip of the box drawn at 68 mm ends, so the
    // goods stay clear of the printed title. The remark box beside it is split between two labels,
    // 74 to 87 and 88 to 101 mm.
    configuration->Label(LabelGoodsInfoName).Rect = rect(6, 74, 111, 101);
    configuration->Label(LabelBuyerRemark).Rect = rect(119, 74, 225, 87);
    configuration->Label(LabelSalerMessage).Rect = rect(119, 88, 225, 101);
    // Has to agree with kWidthMm and kHeightMm, from which the picture is drawn.
    configuration->Info.RealSize = QStringLiteral("230.00,127.00");
    configuration->Info.LogisticsCompany = QString::fromUtf8(courier.company);
    configuration->Info.LogisticsCode = QString::fromUtf8(courier.code);
    holder.Reset(configuration);
    if (!holder.SaveToFile(TemplateSettingsPath(name)))
        return false;
    // The old pair goes first, so after a failed copy an earlier run's file is not mistaken for a
    // new one.
    QFile::remove(TemplateSettingsPathIn(outFolder, name));
    QFile::remove(TemplatePicturePathIn(outFolder, name));
    return CopyFileReplacing(TemplateSettingsPath(name), TemplateSettingsPathIn(outFolder, name)) &&
           CopyFileReplacing(TemplatePicturePath(name), TemplatePicturePathIn(outFolder, name));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while QGuiApplication is constructed, so it must be set before.
    // Drawing text needs the application object, and the offscreen platform lets it run without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_waybill_forms <output folder>\n");
        return 2;
    }
    // Its data root is a folder of its own: one it cannot make stops it with one line before it draws.
    const ownfolder::COwnFolder work =
        ownfolder::MakeFolderOrStop(QDir::tempPath(), QStringLiteral("draw_waybill_forms-XXXXXX"));
    // The root is set before instance() is asked for a path, so the template folder made next
    // belongs to this run.
    CAppPathes::SetDataRoot(work.Path() + u'/');
    QDir().mkpath(CAppPathes::instance().TemplateConfigFolder);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const SCourier couriers[] = {
        {"之江速递", "之江速递", "ZJS", QColor(18, 96, 64), "城际次日达 · 全程可查"},
        {"海通快运", "海通快运", "HTKY", QColor(30, 70, 150), "大件快运 · 送货上门"},
    };
    for (const SCourier& courier : couriers) {
        // One picture path serves each courier in turn: WriteTemplate has taken its copy before
        // the next round draws over the file.
        const QString picture = work.Path() + QStringLiteral("/form.jpg");
        DrawForm(courier, picture);
        if (!WriteTemplate(courier, picture, out)) {
            std::fprintf(stderr, "could not write the template of %s\n", courier.name);
            return 1;
        }
    }
    return 0;
}
