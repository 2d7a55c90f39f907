#pragma once
// The texts the goods CSV transfer tells the seller that the catalogue's fixed sections do not hold: the
// transfer dialog's catalogue section ("CopyGoodsDialog") by key, else the built-in text, with printf-style
// fields filled through the checked formatter. Any thread (the catalogue is a counted snapshot).

#include "common/TextFormat.h"
#include "goodscsv/GoodsCsvJob.h"

#include <QString>

namespace goodscsv {

QString CopyGoodsText(const QString& key, const QString& builtIn, XArgs args = {});

// The line telling the seller of a goods the import's filters changed: its title, and for each value the
// column's title and what was left out.
QString FilteredGoodsText(const SCsvFilteredGoods& goods);

}  // namespace goodscsv
