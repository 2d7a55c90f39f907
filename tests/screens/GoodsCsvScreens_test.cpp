/*
 * Renders the goods transfer dialog once for each direction, export at 40 and import at 75 on the
 * progress bar. The test sets the bar's value itself and starts no transfer.
 */
#include "goodscsv/widgets/CopyGoodsDialog.h"
#include "tests/screens/ScreensSupport.h"

#include <QProgressBar>

namespace {

class GoodsCsvScreens : public Screens {};

TEST_F(GoodsCsvScreens, TheTransferDialogInBothDirections) {
    {
        CCopyGoodsDialog dialog;
        dialog.SetMode(SGoodsCsvJob::kExport);
        dialog.GetProgressBar()->setValue(40);
        Render(dialog, QStringLiteral("goodscsv_export"));
    }
    {
        CCopyGoodsDialog dialog;
        dialog.SetMode(SGoodsCsvJob::kImport);
        dialog.GetProgressBar()->setValue(75);
        Render(dialog, QStringLiteral("goodscsv_import"));
    }
}

}  // namespace
