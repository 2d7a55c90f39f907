#pragma once
// A logged-in member with a real goods store and group tree (tests/app/GoodsGroupFixture.h), a temporary
// folder for CSV files, and the runs of an export or an import the way the transfer dialog's worker runs
// them (on the test's thread).

#include "app/core/groups/GoodsGroupMgr.h"
#include "common/AppPathes.h"
#include "common/MainLanguage.h"
#include "goodscsv/GoodsCsvImport.h"
#include "goodscsv/GoodsCsvJob.h"
#include "goodscsv/GoodsCsvWriter.h"
#include "platform/AnsiCodec.h"
#include "support/TestRoot.h"
#include "tests/app/GoodsGroupFixture.h"

#include <QDir>
#include <QStringList>

#include <numeric>
#include <vector>

namespace test {

class GoodsCsvTest : public GoodsGroupTest {
protected:
    void SetUp() override {
        GoodsGroupTest::SetUp();
        folder = NewTempFolder();
        QDir().mkpath(folder);
        QDir().mkpath(CAppPathes::instance().GetUserImagesFolder(TestNick()));
    }

    QString CsvPath(const QString& name = QStringLiteral("goods.csv")) const { return folder + u'/' + name; }

    // Exports every goods of the group; returns the export's result.
    bool ExportAll(IGoodsGroup* group, const QString& path, SGoodsCsvJob* out = nullptr) {
        SGoodsCsvJob local;
        SGoodsCsvJob& job = out ? *out : local;
        job.Mode = SGoodsCsvJob::kExport;
        job.Group = group;
        job.Positions.resize(std::size_t(group->GetGoodsCount()));
        std::iota(job.Positions.begin(), job.Positions.end(), 0);
        job.FilePath = path;
        SetJobMember(job, member.get());
        return goodscsv::ExportGoodsCsv(job);
    }

    bool Import(IGoodsGroup* group, const QString& path, SGoodsCsvJob& job) {
        job.Mode = SGoodsCsvJob::kImport;
        job.Group = group;
        job.FilePath = path;
        SetJobMember(job, member.get());
        return goodscsv::ImportGoodsCsv(job);
    }

    // A new ordinary group under Stock to import into.
    CGoodsGroup* NewGroup(const QString& name) {
        return static_cast<CGoodsGroup*>(Stock()->AddChildGroup(name, QString()));
    }

    // The stored goods of a group in row order.
    std::vector<SGoodsRecord> GoodsOf(IGoodsGroup* group) {
        std::vector<int64_t> rowIds;
        store->GetGoodsIndexesInGroup(group->GetId(), QStringLiteral("rowid"), true, rowIds);
        std::vector<SGoodsRecord> records;
        if (!rowIds.empty())
            store->GetGoodsDetailsInfo(rowIds, records);
        return records;
    }

    // The catalogue's titles of the columns, in table order.
    static QStringList Titles() { return GetMainLanguage()->Strings.CSVRowTitle.split(u'\t'); }

    // A UTF-16LE file with the byte-order mark. Blank lines at its end (which the import skips) keep a short
    // file above the least length the import takes.
    static void WriteUnicodeFile(const QString& path, const QString& text) {
        QByteArray bytes("\xFF\xFE", 2);
        const QString padded = text + QString(300, QChar(u'\n'));
        bytes.append(reinterpret_cast<const char*>(padded.utf16()), padded.size() * 2);
        WriteBytes(path, bytes);
    }
    static void WriteAnsiFile(const QString& path, const QString& text) { WriteBytes(path, platform::ToAnsi(text)); }

    QString folder;
};

}  // namespace test
