// The sender details dialog as the seller sees it: the catalogue's regions, a prompt from batch consign
// and an error line.

#include "app/core/RegionTable.h"
#include "app/widgets/SenderDlg.h"
#include "common/MainLanguage.h"
#include "tests/app/ShippedRegions.h"
#include "tests/app/WorkspaceMember.h"
#include "tests/screens/ScreensSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

class SenderScreens : public screens::Screens {
protected:
    // Zhejiang down to two districts of Hangzhou: enough for the dialog's three region boxes.
    static CRegionTable WestLakeRegions() {
        return CRegionTable({{QStringLiteral("China"), QStringLiteral("浙江省@33,江苏省@32")}},
                            {{QStringLiteral("浙江省@33"), QStringLiteral("杭州市@3301,宁波市@3302")}},
                            {{QStringLiteral("杭州市@3301"), QStringLiteral("西湖区@330106,滨江区@330108")}});
    }

    // The sender's name and region in those regions; each test gives the street, postcode and phones.
    template <typename Sender>
    static void PlaceInWestLake(Sender& sender) {
        sender.SenderName = QStringLiteral("王小明");
        sender.Province = QStringLiteral("浙江省");
        sender.City = QStringLiteral("杭州市");
        sender.County = QStringLiteral("西湖区");
    }
};

TEST_F(SenderScreens, TheSenderDialogWithAnErrorLine) {
    const CRegionTable regions = WestLakeRegions();
    test::LoggedInWorkspaceMember member(nullptr);
    auto& sender = member.config.SenderInfo;
    PlaceInWestLake(sender);
    sender.DetailAddress = QStringLiteral("文三路 478 号华星时代广场 A 座 12 楼");
    sender.Zip = QStringLiteral("31000");
    sender.Cell = QStringLiteral("13800001111");
    CSenderDlg dialog(member, regions);
    dialog.SetPromptText(QStringLiteral("有 2个订单因未填写运单号或物流公司编码而被取消发货！"));
    dialog.Validate();
    EXPECT_FALSE(dialog.ErrorText().isEmpty());
    screens::Render(dialog, QStringLiteral("sender_dialog_error"));
    // The seller corrects the field: the error line speaks of what was there and goes.
    dialog.Edit(ESenderField::Zip)->setText(QStringLiteral("310000"));
    emit dialog.Edit(ESenderField::Zip)->textEdited(QStringLiteral("310000"));
    EXPECT_TRUE(dialog.ErrorText().isEmpty());
    screens::Render(dialog, QStringLiteral("sender_dialog_corrected"));
}

// A seller who filled in neither the mobile nor the telephone: both rows carry "* 二选一" beside their fields
// before OK, whole and apart from the fields, and OK's refusal says the same below them.
TEST_F(SenderScreens, TheSenderDialogMarksTheMobileAndTelephoneOneOfTheTwo) {
    const CRegionTable regions = WestLakeRegions();
    test::LoggedInWorkspaceMember member(nullptr);
    auto& sender = member.config.SenderInfo;
    PlaceInWestLake(sender);
    sender.DetailAddress = QStringLiteral("文三路 478 号");
    sender.Zip = QStringLiteral("310000");
    CSenderDlg dialog(member, regions);
    screens::Render(dialog, QStringLiteral("sender_dialog_either_marks"));
    dialog.Validate();
    EXPECT_EQ(dialog.ErrorText(), GetMainLanguage()->Strings.SenderDlgAllEmptyErr) << "neither is filled in";
    dialog.adjustSize();
    dialog.show();
    QApplication::processEvents();
    const std::vector<QLabel*>& marks = dialog.EitherRequiredMarks();
    ASSERT_EQ(marks.size(), 2u);
    for (QLabel* mark : marks) {
        EXPECT_TRUE(mark->isVisible());
        const QRect inDialog(mark->mapTo(&dialog, QPoint(0, 0)), mark->size());
        EXPECT_TRUE(dialog.rect().contains(inDialog)) << "the mark lies inside the window";
        EXPECT_GE(mark->width(), mark->sizeHint().width()) << "the mark is shown whole";
        for (QWidget* field : {static_cast<QWidget*>(dialog.Edit(ESenderField::Mobile)),
                               dialog.Edit(ESenderField::Number)->parentWidget()}) {
            const QRect fieldInDialog(field->mapTo(&dialog, QPoint(0, 0)), field->size());
            EXPECT_FALSE(fieldInDialog.intersects(inDialog)) << "the mark stands beside the field, not over it";
        }
    }
    screens::Render(dialog, QStringLiteral("sender_dialog_either_refused"));
}

// The regions the program ships, with one of the longest names of each level chosen: the boxes keep the
// dialog's width and show the choice.
TEST_F(SenderScreens, TheSenderDialogOverTheShippedRegions) {
    const CMainLanguage catalogue = test::ShippedCatalogue();
    const CRegionTable regions(catalogue.ADDRSTATE, catalogue.ADDRPROVINCE, catalogue.ADDRCITY);
    test::LoggedInWorkspaceMember member(nullptr);
    auto& sender = member.config.SenderInfo;
    sender.SenderName = QStringLiteral("王小明");
    sender.Province = QStringLiteral("新疆维吾尔自治区");
    sender.City = QStringLiteral("克孜勒苏柯尔克孜自治州");
    sender.County = QStringLiteral("阿克陶县");
    sender.DetailAddress = QStringLiteral("团结路 8 号");
    sender.Zip = QStringLiteral("845550");
    sender.Cell = QStringLiteral("13800001111");
    CSenderDlg dialog(member, regions);
    EXPECT_EQ(dialog.City()->currentText(), sender.City);
    EXPECT_EQ(dialog.County()->currentText(), sender.County);
    screens::Render(dialog, QStringLiteral("sender_dialog_shipped_regions"));
    EXPECT_LE(dialog.width(), 640);
}

}  // namespace
