// The texts a repair ends with, and the end message of one that finished with its losses named (see
// RepairJob.h). Pure functions, any thread.

#include "mendora/RepairJob.h"

#include "mendora/SellerTableNames.h"

// Turns a finished SRepairResult into the one text shown at the end: the done line alone when
// nothing needs telling, otherwise that line followed by a note for each finding. The notes run
// from doubts about the whole file, through the losses of single tables and the rows kept apart,
// to what must be done about the goods. Each new line brings its own leading newline, so the parts
// are simply appended to each other. The helpers read the result without changing it and return an
// empty text when they have nothing to say.
const char16_t kRepairDoneText[] = u"修复已完成！";
const char16_t kSchemaDamagedText[] = u"主表被破坏，无法修复！";
const char16_t kWriteFailedText[] = u"数据库文件写入错误！";
const char16_t kSwapFailedText[] = u"数据库文件修复失败";
const char16_t kUnrecognisedFileText[] = u"无法识别的数据库文件，请确认文件是否有效！";
const char16_t kMainProgramRunningText[] = u"恢复数据前请先关闭ZanvelQuillmate！";
const char16_t kFolderNotWritableText[] = u"无法在数据库文件所在的文件夹中写入文件，请确认该文件夹可写！";
const char16_t kRepairCancelledText[] = u"已取消修复！";

namespace {

// An empty name falls back to lost_and_found, so the sentences that send the reader to the table
// never have a gap in them.
QString LostAndFoundName(const SRepairResult& result) {
    return result.LostAndFoundTable.isEmpty() ? QStringLiteral("lost_and_found") : result.LostAndFoundTable;
}

// How many goods a line names before it only counts them.
constexpr qsizetype kGoodsNamed = 5;

// The goods' titles, the first few of them, then "等" when there are more.
QString SomeTitles(const QStringList& titles, int64_t count) {
    // mid() stops at the list's end, so a short or empty list is fine here.
    QStringList named = titles.mid(0, kGoodsNamed);
    for (QString& title : named)
        title = QStringLiteral("“%1”").arg(title);
    // The full count decides, not the length of the list: 7 goods with 5 named get the ending, and
    // so do 3 goods of which only 2 titles were handed in.
    return named.join(QStringLiteral("、")) + (count > named.size() ? QStringLiteral(" 等") : QString());
}

// Must test the same counts as GoodsNotice. One missing here would let a result with only that
// finding end as a plain success.
bool HasGoodsNotice(const SRepairResult& result) {
    return result.Refetch.Marked > 0 || result.Refetch.WithoutItem > 0 || result.GoodsGone > 0;
}

// What the seller must do about the goods that lost rows: the marked ones wait for a download, before
// which they are not sent; the others cannot be fetched.
QString GoodsNotice(const SRepairResult& result) {
    QString notice;
    if (result.GoodsGone > 0)
        notice += QStringLiteral("\n有 %1 个宝贝未能恢复（%2）：已上传的宝贝会在下次下载宝贝时重新下载。")
                      .arg(QString::number(result.GoodsGone), SomeTitles(result.GoodsGoneTitles, result.GoodsGone));
    // Where the lost rows could not be tied to single goods, the tables are named instead of
    // titles, and the count stands for all uploaded goods. At most one of the two branches speaks.
    if (result.Refetch.Marked > 0 && !result.RefetchUnattributed.isEmpty()) {
        QStringList tables;
        for (const QString& table : result.RefetchUnattributed)
            tables << SellerTableName(table);
        notice += QStringLiteral(
                      "\n无法确定%1丢失的数据属于哪些宝贝，为安全起见，所有已上传的 %2 个宝贝都已标记为需要"
                      "重新下载：请登录后下载宝贝，下载之前这些宝贝不会上传。")
                      .arg(tables.join(QStringLiteral("、")), QString::number(result.Refetch.Marked));
    } else if (result.Refetch.Marked > 0) {
        // Both values go into one arg() call, which replaces the markers in a single pass. With
        // chained calls, a title containing "%1" or "%2" could be filled in by mistake.
        notice += QStringLiteral(
                      "\n有 %1 个宝贝的SKU、图片或视频未能全部恢复（%2），已标记为需要重新下载：请登录后"
                      "下载宝贝，下载之前这些宝贝不会上传。")
                      .arg(QString::number(result.Refetch.Marked),
                           SomeTitles(result.Refetch.MarkedTitles, result.Refetch.Marked));
    }
    if (result.Refetch.WithoutItem > 0)
        notice += QStringLiteral(
                      "\n有 %1 个还没有上传过的宝贝（%2）的SKU、图片或视频未能全部恢复，无法从网上取回，"
                      "请在编辑宝贝时核对。")
                      .arg(QString::number(result.Refetch.WithoutItem),
                           SomeTitles(result.Refetch.WithoutItemTitles, result.Refetch.WithoutItem));
    return notice;
}

}  // namespace

QString RepairDoneMessage(const SRepairResult& result) {
    QString message = QString::fromUtf16(kRepairDoneText);
    const bool rowsApart = result.LostAndFound > 0;
    // The counts of rows kept apart by cause are not tested here: they are taken as parts of
    // LostAndFound, which rowsApart covers. A new kind of finding must be added to this condition,
    // or it goes unreported when it comes alone.
    if (result.Losses.empty() && result.SchemaLosses.isEmpty() && !rowsApart && !result.SchemaRebuilt &&
        !result.JournalSetAside && !result.MaybeChanged && result.BrokenSealPages == 0 && result.UnsealedPages == 0 &&
        !result.WithoutChecksums && result.RebuiltIndexes.isEmpty() && !HasGoodsNotice(result))
        return message;
    // JournalTorn only picks the wording and is not looked at without MaybeChanged.
    if (result.MaybeChanged)
        message += result.JournalTorn
                       ? QStringLiteral(
                             "\n数据库文件旁的日志文件不完整，中断的写入未能全部撤销，部分数据可能已被改动，请核对。")
                       : QStringLiteral("\n读取时遇到损坏的数据，部分数据可能已被改动，请核对。");
    if (result.SchemaRebuilt)
        message += QStringLiteral("\n数据库的主表已损坏，表结构已按本程序的数据库结构重建。");
    if (result.JournalSetAside)
        message += QStringLiteral("\n数据库文件旁的日志文件无法确认属于该文件，未予应用，已与备份放在一起。");
    if (result.BrokenSealPages > 0)
        message += QStringLiteral("\n有 %1 个数据页已损坏（校验和不符）。").arg(result.BrokenSealPages);
    if (result.UnsealedPages > 0)
        message +=
            QStringLiteral(
                "\n有 %1 个数据页没有校验和（曾被其他程序写入），已按普通数据库读出，无法核实其中的数据是否被改动。")
                .arg(result.UnsealedPages);
    if (result.WithoutChecksums)
        message += QStringLiteral("\n该数据库文件由旧版本建立，数据页没有校验和，无法核实读出的数据是否被改动。");
    if (!result.RebuiltIndexes.isEmpty())
        message += QStringLiteral("\n以下索引已损坏，已按恢复的数据重建：%1")
                       .arg(result.RebuiltIndexes.join(QStringLiteral("、")));
    // With findings about the file or goods only, the heading below would introduce an empty list,
    // so the message ends here, still with the goods notice.
    if (result.Losses.empty() && result.SchemaLosses.isEmpty() && !rowsApart)
        return message + GoodsNotice(result);
    message += QStringLiteral("\n以下数据未能全部恢复：");
    // A negative Before means the original number is unknown, so no lost count is given. Lost is
    // printed as handed in, not worked out from the other two.
    for (const STableLoss& loss : result.Losses) {
        const QString name = SellerTableName(loss.Table);
        if (loss.Before >= 0)
            message += QStringLiteral("\n%1：原有 %2 条，已恢复 %3 条，丢失 %4 条")
                           .arg(name, QString::number(loss.Before), QString::number(loss.Recovered),
                                QString::number(loss.Lost));
        else
            message += QStringLiteral("\n%1：已恢复 %2 条，原有数量无法统计，可能有数据丢失")
                           .arg(name, QString::number(loss.Recovered));
        // This and the cut-off note start with a comma, not a newline, because they continue the
        // table's own line.
        if (loss.KeptApart > 0)
            message +=
                QStringLiteral("，另有 %1 条存入表 %2").arg(QString::number(loss.KeptApart), LostAndFoundName(result));
        if (loss.CutOff)
            message += QStringLiteral("，连续读取失败过多，其后的数据未能读取");
    }
    for (const QString& name : result.SchemaLosses)
        message += QStringLiteral("\n%1 无法重建").arg(name);
    const QString table = LostAndFoundName(result);
    if (result.IncompleteKeptApart > 0)
        message += QStringLiteral(
                       "\n有 %1 条数据的部分内容所在的页已损坏或丢失，未放回原表，读出的部分另存入表 %2，不会被上传，"
                       "请核对后自行决定")
                       .arg(QString::number(result.IncompleteKeptApart), table);
    if (result.ChangedKeptApart > 0)
        message +=
            QStringLiteral(
                "\n有 %1 条数据所在的页校验和不符，可能已被改动，未放回原表，另存入表 %2，不会被上传，请核对后自行决定")
                .arg(QString::number(result.ChangedKeptApart), table);
    if (result.StaleKeptApart > 0)
        message += QStringLiteral(
                       "\n有 %1 条数据不在完好的索引中（可能是已删除的数据被旧的页面带回），未放回原表，另存入表 "
                       "%2，不会被上传，请核对后自行决定")
                       .arg(QString::number(result.StaleKeptApart), table);
    if (result.ContradictedKeptApart > 0)
        message +=
            QStringLiteral(
                "\n有 %1 条数据与完好的索引中的内容不符（可能是未保存上次修改的旧页面），可能已被改动，未放回原表，"
                "另存入表 %2，不会被上传，请核对后自行决定")
                .arg(QString::number(result.ContradictedKeptApart), table);
    // What is left after the four named causes: 10 rows apart with 3 changed, 2 stale, 1
    // incomplete and 1 contradicted leave 3. This needs each row counted under one cause at most;
    // a new cause must be subtracted too, or its rows are reported twice.
    const int64_t unplaced = result.LostAndFound - result.ChangedKeptApart - result.StaleKeptApart -
                             result.IncompleteKeptApart - result.ContradictedKeptApart;
    if (unplaced > 0)
        message += QStringLiteral(
                       "\n另有 %1 条数据所在的页不属于任何表（可能是已删除的数据），未放回原表，另存入表 "
                       "%2，不会被上传，请核对后自行决定")
                       .arg(QString::number(unplaced), table);
    return message + GoodsNotice(result);
}
