// Waybill pages drawn by the engine, whose fitted labels are measured once and drawn in the layout that
// decided their size, beside the same pages drawn with the fitting it replaced (FormerTextFit.h, which laid
// each text out at every size it tried): every label comes out in the same size with the same text, and
// the pictures agree to within a pixel. The forms and texts are measured in whatever faces the machine's
// fonts give the template's names, so the comparison holds with any of them.

#include "printing/PrintItems.h"

#include "tests/printing/FormerTextFit.h"
#include "tests/printing/PrintFixture.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <iterator>
#include <random>

using namespace test;

namespace {

// The labels of the template in use, every one shown, in a grid over a 230 by 127 mm form, in the face,
// character height and weight given; the goods label with its quantities.
void WriteGridTemplate(const QString& face, int height, int weight, double width = 50, double rowHeight = 17) {
    WriteWaybillTemplate(QStringLiteral("EMS"), QStringLiteral("230,127"), [&](CTemplateConfiguration& config) {
        for (int i = 0; i < kTemplateLabelCount; ++i) {
            TemplateLabel& label = config.Label(i);
            const double left = 5 + (i % 4) * (width + 5);
            const double top = 3 + (i / 4) * (rowHeight + 0.5);
            label.Rect = QStringLiteral("%1,%2,%3,%4").arg(left).arg(top).arg(left + width).arg(top + rowHeight);
            label.Show = i == kGoodsLabel ? 31 : 1;
            label.FontName = face;
            label.FontHeight = height;
            label.FontBold = weight;
        }
    });
}

COrderInfo Order(const QString& tid, int i, const QString& title) {
    COrderInfo order;
    order.tid = tid + QStringLiteral("-%1").arg(i);
    order.parent_tid = tid;
    order.title = title;
    order.num = 1 + i % 3;
    order.price = 59.5 + i;
    order.sku_properties = QStringLiteral("颜色:深蓝;尺码:XL");
    order.seller_code = QStringLiteral("TX-%1").arg(i);
    return order;
}

// A handful of waybills: one order line, three, eight and thirty (a merged page's goods), a long address,
// Latin texts with words longer than a label.
std::vector<CTradeInfo> Waybills() {
    const struct {
        const char* tid;
        int orders;
        const char* title;
        const char* address;
    } kinds[] = {
        {"P1", 1, "夏季纯棉短袖T恤 男士圆领", "世纪大道 1000 号"},
        {"P2", 3, "夏季纯棉短袖T恤 男士圆领 款式", "世纪大道 1000 号 3 号楼 1502 室"},
        {"P3", 8, "Cotton T-shirt, crew neck", "Century-Avenue-1000-Building-3-Room-1502-Pudong-New-District"},
        {"P4", 30, "雪纺碎花连衣裙 收腰显瘦 中长款", "浙江省杭州市西湖区文三路 8 号（易碎，轻放）请周末送达，谢谢"},
        {"P5", 2, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "AVATAR Te Vo To Ta"},
    };
    std::vector<CTradeInfo> trades;
    for (const auto& kind : kinds) {
        CTradeInfo trade = MakeTrade(QString::fromLatin1(kind.tid), 0);
        trade.receiver_name = QStringLiteral("李女士");
        trade.receiver_state = QStringLiteral("上海市");
        trade.receiver_city = QStringLiteral("上海市");
        trade.receiver_distrinct = QStringLiteral("浦东新区");
        trade.receiver_address = QString::fromUtf8(kind.address);
        trade.receiver_mobile = QStringLiteral("13800006021");
        trade.seller_memo = QStringLiteral("易碎，轻放");
        trade.buyer_message = QStringLiteral("请周末送达，谢谢");
        for (int i = 0; i < kind.orders; ++i)
            trade.orders.push_back(Order(trade.tid, i, QString::fromUtf8(kind.title) + QString::number(i)));
        trade.child_orders_count = kind.orders;
        trades.push_back(trade);
    }
    return trades;
}

QImage BlankPage() {
    QImage page(869, 480, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

// The page as the former fitting drew it: each shown label fitted, then laid out again and drawn line
// by line down to its box's bottom.
QImage FormerPage(const std::vector<SWaybillLabel>& labels, const QStringList& texts) {
    QImage page = BlankPage();
    QPainter painter(&page);
    for (size_t i = 0; i < labels.size(); ++i) {
        const SWaybillLabel& label = labels[i];
        const QString text = texts.value(qsizetype(i));
        if (label.Show == 0 || text.isEmpty() || label.Rect.isEmpty())
            continue;
        const SFittedText fitted =
            former::FitWrappedText(label.Font, text, label.Rect.size(), WaybillLabelFlags(i, label));
        QTextLayout layout(fitted.Text, fitted.Font);
        former::LayOutLines(layout, label.Rect.width(), false, label.Rect.height());
        painter.setFont(fitted.Font);
        painter.setPen(label.Colour);
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine line = layout.lineAt(l);
            if (label.Rect.top() + line.y() + line.height() > label.Rect.top() + label.Rect.height())
                break;
            line.draw(&painter, QPointF(label.Rect.left(), label.Rect.top()));
        }
    }
    return page;
}

// How many dark pixels of one picture have none as dark within a pixel of them in the other.
int PixelsApart(const QImage& a, const QImage& b) {
    int apart = 0;
    for (const auto& [one, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        for (int y = 0; y < one->height(); ++y) {
            for (int x = 0; x < one->width(); ++x) {
                const int dark = qGray(one->pixel(x, y));
                if (dark > 160)
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near =
                            other->rect().contains(x + dx, y + dy) && qGray(other->pixel(x + dx, y + dy)) <= dark + 64;
                apart += near ? 0 : 1;
            }
        }
    }
    return apart;
}

class FittedPictures : public PrintStoreTest {};

TEST_F(FittedPictures, WaybillPagesLookAsTheyDidWhenEverySizeWasLaidOut) {
    const struct {
        const char* face;
        int height;
        int weight;
        double width;
        double rowHeight;
    } forms[] = {
        {"宋体", 10, 400, 50, 17},
        {"Arial", 11, 700, 50, 17},
        {"黑体", 12, 400, 40, 9},
    };
    for (const auto& form : forms) {
        WriteGridTemplate(QString::fromUtf8(form.face), form.height, form.weight, form.width, form.rowHeight);
        CPrintEngine& engine = CPrintEngine::GetInstance();
        engine.LoadExpressLayout();
        for (const CTradeInfo& trade : Waybills()) {
            const std::string what = form.face + std::string(" ") + trade.tid.toStdString();
            engine.SetPageTradeRecords({trade});
            const QStringList texts = engine.ComposeExpressTexts();
            const std::vector<SWaybillLabel>& labels = engine.GetLabels();
            for (size_t i = 0; i < labels.size(); ++i) {
                if (labels[i].Show == 0 || texts.value(qsizetype(i)).isEmpty())
                    continue;
                const int flags = WaybillLabelFlags(i, labels[i]);
                const QSize box = labels[i].Rect.size();
                const SFittedText now = FitWrappedText(labels[i].Font, texts[qsizetype(i)], box, flags);
                const SFittedText before = former::FitWrappedText(labels[i].Font, texts[qsizetype(i)], box, flags);
                EXPECT_EQ(now.Font.pixelSize(), before.Font.pixelSize()) << what << " label " << i;
                EXPECT_EQ(now.Text, before.Text) << what << " label " << i;
                EXPECT_EQ(now.Shortened, before.Shortened) << what << " label " << i;
            }
            QImage page = BlankPage();
            {
                QPainter painter(&page);
                engine.DrawExpressPage(painter, 0, 0);
            }
            const QImage former = FormerPage(labels, texts);
            EXPECT_GT(PixelsApart(former, BlankPage()), 0) << what;  // the page shows its labels
            EXPECT_EQ(PixelsApart(page, former), 0) << what;
        }
        CPrintEngine::FreeInstance();
    }
}

// Texts of every kind in boxes of every size, drawn from a fixed seed: goods lines run on or not, a total
// kept, Latin words longer than a box, kerned capitals, Chinese and Latin mixed, in each of the template
// faces the machine resolves: each comes out in the size and with the text the former fitting gave it.
TEST(FittedTexts, RandomTextsFitAsTheyDidWhenEverySizeWasLaidOut) {
    InstallPrintFontSubstitutions();
    std::mt19937 draw(20261217);
    const auto pick = [&draw](int count) { return int(draw() % unsigned(count)); };
    const char* faces[] = {"宋体", "Arial", "黑体", "Tahoma"};
    const char* words[] = {
        "夏季纯棉短袖T恤",          "男士圆领",    "款式",      "深蓝;XL",        "TX-12/",   "Century-Avenue-1000",
        "上海市浦东新区世纪大道",   "1502室",      "fragile",   "weekend please", "AVATAR",   "Te Vo",
        "WWWWWWWWWWWWWWWWWWWWWWWW", "13912345678", "总计:80件", "Goods17/2pcs",   "（易碎）", "a"};
    for (int c = 0; c < 400; ++c) {
        const QFont font = MakePrintFont(QString::fromUtf8(faces[pick(4)]), 8 + pick(14), pick(3) == 0 ? 700 : 400);
        QString text;
        for (int line = 0, lines = 1 + pick(8); line < lines; ++line) {
            for (int w = 0, count = 1 + pick(6); w < count; ++w)
                text +=
                    QString::fromUtf8(words[pick(int(std::size(words)))]) + (pick(2) ? QStringLiteral(" ") : QString());
            if (line + 1 < lines)
                text += u'\n';
        }
        const QSize box(20 + pick(380), 8 + pick(140));
        int flags = kPrintWordBreak | kPrintShrinkToFit;
        if (pick(2))
            flags |= kPrintFlowLines;
        if (pick(2))
            flags |= kPrintKeepLastLine;
        const SFittedText now = FitWrappedText(font, text, box, flags);
        const SFittedText before = former::FitWrappedText(font, text, box, flags);
        EXPECT_EQ(now.Font.pixelSize(), before.Font.pixelSize()) << c;
        EXPECT_EQ(now.Text, before.Text) << c;
        EXPECT_EQ(now.Shortened, before.Shortened) << c;
    }
}

}  // namespace
