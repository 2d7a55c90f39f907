/*
 * Puts two lambdas into the table that hold the host by reference and use it only when run.
 */
#include "goodscsv/widgets/GoodsCsvFeature.h"

#include "app/widgets/MainFrameFeatures.h"
#include "goodscsv/widgets/GoodsCsvTransfer.h"

void InstallGoodsCsv(SMainFrameFeatures& features, IWorkspaceHost& host) {
    features.exportCsv = [&host] { ExportSelectedGoodsToCsv(host); };
    features.importCsv = [&host] { return ImportGoodsCsv(host); };
}
