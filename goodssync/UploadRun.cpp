#include "goodssync/UploadRun.h"

#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/DescPictureUploader.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/ServiceHooks.h"
#include "common/ServiceResult.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/GoodsSnapshot.h"
#include "database/RefetchMarks.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"
#include "goodssync/DownloadRun.h"
#include "goodssync/SyncWorker.h"

#include <QFileInfo>

#include <algorithm>
#include <set>

namespace {

// "%d" and "%lld".
QString Int(int64_t value) { return QString::number(value); }
// "%lf": fixed with six decimals.
QString Fixed(double value) { return QString::asprintf("%f", value); }

// The message the marketplace gives for SKUs whose property keys it does not take: the seller is told why.
const QString kSkuKeyMismatch = QStringLiteral("传入sku的properties的key组合不匹配");
const QString kSkuKeyMismatchNote = QStringLiteral("子错误: 不支持自定义销售属性的宝贝编辑sku");

// Every local picture reference the description still has, once each in document order.
QStringList LocalReferences(const CDescPictureHtml& document) {
    QStringList references;
    for (const auto& reference : document.PictureReferences())
        if (IsLocalFileUrl(reference.reference) && !references.contains(reference.reference))
            references << reference.reference;
    return references;
}

}  // namespace

QString GoodsDigestText(const SGoodsRecord& g, const QString& pictureNames) {
    // " %d %s %d %lld %s %s %d %lf %lf %d %d %lf %d %lf %d %lf %d", then
    // " %s %d %d %s %s %d %s %lld %d %s %d %s %s %s"
    const QString fields[] = {Int(g.ApproveStatus),
                              g.AuctionType,
                              Int(g.AutoRepost),
                              Int(g.CategoryId),
                              g.City,
                              g.Description,
                              Int(g.Duration),
                              Fixed(g.EMSPostFee),
                              Fixed(g.FastPostFee),
                              Int(g.HaveGuarantee),
                              Int(g.HaveInvoice),
                              Fixed(g.Increment),
                              Int(g.InShopWindow),
                              Fixed(g.OrdinaryPostFee),
                              Int(g.PaymentOption),
                              Fixed(g.Price),
                              Int(g.HaveFastDeliver),
                              g.Prov,
                              Int(g.Quantity),
                              Int(g.ShippingOption),
                              g.ShopCategoryIds,
                              g.StartDate,
                              Int(g.StuffStatus),
                              g.Title,
                              Int(g.Rebate),
                              Int(g.PostPageId),
                              g.GoodsGroupPath,
                              Int(g.Action_Point),
                              g.InputPropIds,
                              g.InputPropStr,
                              g.SellerCode};
    const QByteArray properties = g.PropertiesBytes();
    // Sized once: a run takes the digest of every goods, description included.
    qsizetype size = pictureNames.size() + properties.size() / 2;
    for (const QString& field : fields)
        size += 1 + field.size();
    QString text;
    text.reserve(size);
    text += pictureNames;
    for (qsizetype i = 0; i + 1 < properties.size(); i += 2) {
        const char16_t unit = char16_t(uint8_t(properties[i]) | (uint8_t(properties[i + 1]) << 8));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    for (const QString& field : fields) {
        text += u' ';
        text += field;
    }
    return text;
}

QString ComputeGoodsMd5(const SGoodsRecord& goods, const QString& pictureNames) {
    return Md5Hex(GoodsDigestText(goods, pictureNames).toUtf8()).toLower();
}

std::vector<bool> DetectDuplicates(const std::vector<SUploadDigest>& goods,
                                   const std::multimap<QString, QString>& serverIdsByMd5,
                                   const std::multimap<QString, int64_t>& numberIdsByMd5) {
    std::vector<bool> duplicates(goods.size(), false);
    std::set<QString> seen;
    for (size_t i = 0; i < goods.size(); ++i)
        if (!seen.insert(goods[i].Md5).second)
            duplicates[i] = true;
    // Published before under another item: rows with the digest exist and none is the goods' own.
    const auto publishedElsewhere = [](const auto& byMd5, const QString& md5, const auto& own) {
        const auto [from, to] = byMd5.equal_range(md5);
        if (from == to)
            return false;
        for (auto it = from; it != to; ++it)
            if (it->second == own)
                return false;
        return true;
    };
    for (size_t i = 0; i < goods.size(); ++i)
        if (!duplicates[i] && publishedElsewhere(serverIdsByMd5, goods[i].Md5, goods[i].ServerId))
            duplicates[i] = true;
    for (size_t i = 0; i < goods.size(); ++i)
        if (!duplicates[i] && publishedElsewhere(numberIdsByMd5, goods[i].Md5, goods[i].NumberId))
            duplicates[i] = true;
    return duplicates;
}

QString DuplicateQuestion(const std::vector<int32_t>& positions) {
    QString text = GetMainLanguage()->Strings.UpLoadRepeatMsg;
    for (size_t i = 0; i < positions.size(); ++i) {
        text += u'(' + QString::number(positions[i] + 1) + QStringLiteral(") ");
        if ((i + 1) % 10 == 0)
            text += QStringLiteral("\r\n");
    }
    return text;
}

int32_t ParseFailureNumber(const QString& code) {
    const QString tail = code.mid(code.lastIndexOf(u':') + 1);
    bool ok = false;
    const int32_t number = tail.toInt(&ok);
    return ok ? number : 0;
}

SUploadList ReadUploadList(ILoginedUser& user, const std::vector<int64_t>& rowIds) {
    SUploadList list;
    try {
        user.GetGoodsUploadStruct(rowIds, list.Records);
        return list;
    } catch (const CXException& failure) {
        if (StoreFaultOf(failure) != EStoreFault::Damaged)
            throw;
    }
    // A damaged page holds some of the goods: each is read alone, in the order the whole list comes in.
    // A goods that cannot be read is no goods that is not there: it stays, by its row id.
    list.Records.clear();
    std::vector<int64_t> ordered = rowIds;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    for (const int64_t rowId : ordered) {
        std::vector<SGoodsUploadStruct> one;
        try {
            user.GetGoodsUploadStruct({rowId}, one);
        } catch (const CXException& failure) {
            if (StoreFaultOf(failure) != EStoreFault::Damaged)
                throw;
            SGoodsUploadStruct unreadable;
            unreadable.RowId = rowId;
            list.Records.push_back(unreadable);
            list.Unreadable.insert(rowId);
            continue;
        }
        list.Records.insert(list.Records.end(), one.begin(), one.end());
    }
    return list;
}

CUploadRun::CUploadRun(ILoginedUser& user, IWebKissGoods& goods, std::vector<SGoodsUploadStruct> records)
    : m_user(user),
      m_goods(goods),
      m_records(std::move(records)),
      m_rowStates(m_records.size(), UploadRowWaiting),
      m_rowTexts(m_records.size()) {}

CUploadRun::SProgress CUploadRun::Progress() const {
    std::lock_guard<std::mutex> guard(m_progressLock);
    SProgress progress = m_progress;
    if (m_itemNumber > 0)
        progress.Status = FormatStringText(&SStringTexts::ProgressUploadingGoods,
                                           {m_itemNumber, progress.Total, m_uploaded.load(), m_failed.load()});
    return progress;
}

void CUploadRun::SetStatus(const QString& status, int32_t current) {
    std::lock_guard<std::mutex> guard(m_progressLock);
    m_progress.Status = status;
    m_itemNumber = 0;
    if (current >= 0)
        m_progress.Current = current;
}

void CUploadRun::SetItemStatus(bool done) {
    // Written when the dialog reads it: a run sets it twice for every goods, far more often than the
    // dialog looks.
    std::lock_guard<std::mutex> guard(m_progressLock);
    m_progress.Status.clear();
    m_itemNumber = m_progress.Current + 1;
    if (done)
        ++m_progress.Current;
}

void CUploadRun::Run(const SUploadSpace& space, const std::vector<int32_t>& positions) {
    m_endMessage.clear();
    m_refused = false;
    m_uploaded = 0;
    m_failed = 0;
    m_undecided = 0;
    {
        std::lock_guard<std::mutex> guard(m_progressLock);
        m_progress = SProgress{int32_t(positions.empty() ? m_records.size() : positions.size()), 0, QString()};
        m_itemNumber = 0;
    }
    if (Cancel)
        return;
    std::vector<int32_t> chosen = positions;
    if (chosen.empty())
        for (size_t i = 0; i < m_records.size(); ++i)
            chosen.push_back(int32_t(i));
    m_damagedStore = false;
    try {
        UploadAll(space, chosen);
    } catch (const CXException& failure) {
        // What the whole run stands on could not be read (the goods' digests), or the disk is full: the
        // run stops with the seller's text and the counts so far.
        const EStoreFault fault = StoreFaultOf(failure);
        if (fault == EStoreFault::None)
            throw;
        m_endMessage = FormatStringText(&SStringTexts::UploadSucceedMsg, {m_uploaded.load(), m_failed.load()}) +
                       QStringLiteral("\n") + StoreFaultText(fault);
        return;
    }
    if (m_damagedStore && !m_endMessage.isEmpty())
        m_endMessage += QStringLiteral("\n") + StoreFaultText(EStoreFault::Damaged);
}

void CUploadRun::ReadRecords(const std::vector<int64_t>& rowIds, std::map<int64_t, SGoodsRecord>& records,
                             std::map<int64_t, QString>& pictureNames, std::map<int64_t, QString>& unreadable) {
    try {
        m_store->GetGoodsDetailsInfoEx(rowIds, records);
        m_store->GetPicNamesOfRows(rowIds, pictureNames);
        return;
    } catch (const CXException& failure) {
        if (StoreFaultOf(failure) != EStoreFault::Damaged)
            throw;
    }
    // A damaged page holds some of the goods: each is read alone, so that the goods on sound pages go up
    // and only those that cannot be read fail, with nothing sent for them.
    records.clear();
    pictureNames.clear();
    for (const int64_t rowId : rowIds) {
        std::map<int64_t, SGoodsRecord> one;
        std::map<int64_t, QString> names;
        try {
            m_store->GetGoodsDetailsInfoEx({rowId}, one);
            m_store->GetPicNamesOfRows({rowId}, names);
        } catch (const CXException& failure) {
            if (StoreFaultOf(failure) != EStoreFault::Damaged)
                throw;
            unreadable[rowId] = StoreFaultText(EStoreFault::Damaged);
            m_damagedStore = true;
            continue;
        }
        records.insert(one.begin(), one.end());
        pictureNames.insert(names.begin(), names.end());
    }
}

void CUploadRun::UploadAll(const SUploadSpace& space, std::vector<int32_t> positions) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    SetStatus(strings.ProgressValidatingUser);
    if (!ValidateUserSession() || Cancel)
        return;
    m_store = m_user.GetUserDB();
    CUserDB& store = *m_store;

    CDescPictureUploader uploader;
    uploader.SetOptions(space.CategoryId, space.UserType, space.Left);

    // The records of the goods, by row id: a row deleted since the dialog opened has none.
    std::vector<int64_t> rowIds;
    for (int32_t position : positions)
        rowIds.push_back(m_records[size_t(position)].RowId);
    std::map<int64_t, SGoodsRecord> records;
    std::map<int64_t, QString> pictureNames;
    std::map<int64_t, QString> unreadable;
    ReadRecords(rowIds, records, pictureNames, unreadable);

    const SUserInfo& info = m_user.GetUserInfo();
    m_secondHandOnly = (info.Is_Service_W_Shop & 0x30) == 0 && info.UserType == 0;
    std::map<int64_t, QString> digests;
    std::vector<SUploadDigest> digestList;
    std::vector<int32_t> digestPositions;
    for (int32_t position : positions) {
        auto found = records.find(m_records[size_t(position)].RowId);
        if (found == records.end())
            continue;
        const SGoodsRecord goods = AsSent(found->second);
        const auto names = pictureNames.find(found->first);
        const QString md5 = ComputeGoodsMd5(goods, names != pictureNames.end() ? names->second : QString());
        digests[found->first] = md5;
        digestList.push_back({md5, goods.ServerId, goods.NumberId});
        digestPositions.push_back(position);
    }

    std::map<QString, QString> byServerId;
    std::map<int64_t, QString> byNumberId;
    store.GetUniqueGoodsMd5ByServerId(byServerId);
    store.GetUniqueGoodsMd5ByNumberId(byNumberId);
    std::multimap<QString, QString> serverIdsByMd5;
    std::multimap<QString, int64_t> numberIdsByMd5;
    for (const auto& [serverId, md5] : byServerId)
        serverIdsByMd5.emplace(md5, serverId);
    for (const auto& [numberId, md5] : byNumberId)
        numberIdsByMd5.emplace(md5, numberId);
    const std::vector<bool> flags = DetectDuplicates(digestList, serverIdsByMd5, numberIdsByMd5);
    std::set<int32_t> duplicates;
    std::vector<int32_t> duplicatePositions;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) {
            duplicates.insert(digestPositions[i]);
            duplicatePositions.push_back(digestPositions[i]);
        }
    const bool skipDuplicates = !duplicatePositions.empty() && AskUploadDuplicates &&
                                !AskUploadDuplicates(DuplicateQuestion(duplicatePositions));
    CRefetchMarks marks = store.RefetchMarks();

    for (size_t index = 0; index < positions.size(); ++index) {
        const int32_t position = positions[index];
        const SGoodsUploadStruct& record = m_records[size_t(position)];
        SetItemStatus(false);
        if (skipDuplicates && duplicates.count(position)) {
            const QString text = strings.UpLoadRepeatErrorMsg;
            ++m_failed;
            m_rowTexts[size_t(position)] = text;
            m_user.SetGoodsUploadResult(record.RowId, record.GoodsGroupId, false, text);
            StoreUploadError(record.RowId, text);
            Show(position, text);
            SetItemStatus(true);
            continue;
        }
        if (Cancel)
            return;
        if (const auto damaged = unreadable.find(record.RowId); damaged != unreadable.end()) {
            // Its row is on a damaged page: nothing was sent, and nothing can be written to it.
            ++m_failed;
            m_rowStates[size_t(position)] = UploadRowFailed;
            m_rowTexts[size_t(position)] = damaged->second;
            Show(position, damaged->second);
            SetItemStatus(true);
            continue;
        }
        auto found = records.find(record.RowId);
        if (found == records.end()) {
            // Deleted since the dialog opened: there is nothing to publish or to record on.
            ++m_failed;
            m_rowStates[size_t(position)] = UploadRowFailed;
            m_rowTexts[size_t(position)] = strings.UpLoadGoodsRowGone;
            Show(position, strings.UpLoadGoodsRowGone);
            SetItemStatus(true);
            continue;
        }
        if (marks.IsMarked(found->second.ClientId)) {
            // A repair could not bring all its rows back: sent as the store holds it, the goods would take
            // them off the item. Nothing is written to its row: the seller's change waits for the download.
            const QString text = FormatMessageText(&SMessageTexts::UploadGoodsIncomplete, {found->second.Title});
            ++m_failed;
            m_rowStates[size_t(position)] = UploadRowFailed;
            m_rowTexts[size_t(position)] = text;
            Show(position, text);
            SetItemStatus(true);
            continue;
        }
        if (!UploadItem(position, found->second, digests[record.RowId], uploader, space))
            return;
    }

    if (m_pictureBytes > 0)
        uploader.RequestPicMoveVolume(int32_t(std::min<uint64_t>(m_pictureBytes, INT32_MAX)), info.UserId);
    {
        std::lock_guard<std::mutex> guard(m_progressLock);
        m_itemNumber = 0;
        m_progress.Status =
            FormatStringText(&SStringTexts::ProgressUploadingGoods,
                             {m_progress.Current, m_progress.Total, m_uploaded.load(), m_failed.load()});
    }
    m_endMessage = FormatStringText(&SStringTexts::UploadSucceedMsg, {m_uploaded.load(), m_failed.load()});
    if (m_undecided > 0)
        m_endMessage +=
            QStringLiteral("\n") + FormatMessageText(&SMessageTexts::UploadOutcomeUndecided, {m_undecided.load()});
}

bool CUploadRun::UploadItem(int32_t position, SGoodsRecord goods, const QString& md5, CDescPictureUploader& uploader,
                            const SUploadSpace& space) {
    const auto catalogue = GetMainLanguage();
    const SStringTexts& strings = catalogue->Strings;
    const SGoodsUploadStruct& record = m_records[size_t(position)];
    const auto network = GetNetworkCfg();
    QString resultText;
    QString pictureMessage;
    bool failed = false;
    bool deleted = false;
    // The row as read, which every write of the goods' outcome compares with the store, and the form sent.
    SGoodsRecord asRead = goods;
    goods = AsSent(asRead);
    // A publication that reached the marketplace and then failed to store its outcome marks its copy of
    // the goods to be uploaded again (300) with a text of its own.
    const QString failedMessageBefore = goods.UploadFailedMsg;
    EStoreFault fault = EStoreFault::None;
    try {
        if (Cancel)
            return false;
        // Parsed once: the picture move rewrites the document it was given along with the description.
        CDescPictureHtml document;
        const bool readable = document.Write(goods.Description);
        if (readable && (space.Total > 0 || space.UserType == 1))
            pictureMessage = MovePictures(record.RowId, goods, asRead, document, uploader);
        if (Cancel)
            return false;
        const QStringList leftLocal = readable ? LocalReferences(document) : QStringList();
        if (!readable) {
            failed = true;
            resultText = strings.UpLoadGoodsBadDesc;
        } else if (!leftLocal.isEmpty()) {
            // Published, these would show the buyer nothing: the goods waits until its pictures can move.
            failed = true;
            resultText = FormatStringText(&SStringTexts::UpLoadGoodsLocalPicLeft, {leftLocal.join(u' ')});
        } else {
            QString failure;
            QString lastCode;
            // A renewed session repeats the publication once, on the first goods as on any other.
            const int32_t result = RunSyncOperation(failure, [&](QString& code, QString& message) {
                code.clear();
                message.clear();
                // The digest is recorded with the outcome, in the same write.
                m_goods.UploadGoods(record.RowId, goods, code, message, md5, &asRead);
                lastCode = code;
            });
            if (result == ServiceResultSuccess && goods.UploadStatus == GoodsUploadFailed) {
                // The item is on the marketplace with its ids stored, but a later step of the publication
                // failed: the goods stays to be uploaded again, as an update.
                failed = true;
                resultText = goods.UploadFailedMsg;
                m_rowStates[size_t(position)] = UploadRowFailed;
            } else if (result == ServiceResultSuccess) {
                ++m_uploaded;
                m_rowStates[size_t(position)] = UploadRowUploaded;
                resultText =
                    pictureMessage.isEmpty() ? strings.Succeed : strings.UpLoadGoodsSucc + u' ' + pictureMessage;
                pictureMessage.clear();
            } else if (result == ServiceResultFailure && lastCode == update_result::kUndecided) {
                // Not a failure: the item may have taken the update. The goods stays changed here and marked
                // for upload, and its next upload looks the item up before it sends anything.
                ++m_undecided;
                m_rowStates[size_t(position)] = UploadRowUndecided;
                resultText = failure;
                if (!pictureMessage.isEmpty())
                    resultText += u' ' + pictureMessage;
                StoreUndecided(record.RowId, resultText);
            } else if (result == ServiceResultFailure && lastCode == update_result::kChangedOnMarketplace) {
                // Nothing was sent: the seller chooses between the marketplace's item and the goods.
                failed = true;
                resultText = failure;
                m_rowStates[size_t(position)] = UploadRowChangedOnMarketplace;
            } else if (result == ServiceResultFailure) {
                failed = true;
                resultText = failure;
                if (resultText.contains(kSkuKeyMismatch))
                    resultText += kSkuKeyMismatchNote;
                if (lastCode == network->AuctionWSServer.RetOldGoods || lastCode == QStringLiteral("RET_HAS_BID")) {
                    m_rowStates[size_t(position)] = UploadRowRefused;
                    m_refused = true;
                } else {
                    m_rowStates[size_t(position)] = UploadRowFailed;
                    deleted = lastCode == network->AuctionWSServer.RetGoodsDeleted;
                }
            } else {
                m_endMessage = strings.UploadFailMsg + failure;
                return false;
            }
        }
    } catch (...) {
        fault = StoreFaultOf(std::current_exception());
        resultText = ExceptionMessageText(std::current_exception());
        const bool published = goods.UploadStatus == GoodsUploadFailed && goods.UploadFailedMsg != failedMessageBefore;
        if (fault != EStoreFault::None && published) {
            // The item is on the marketplace with what was sent and its ids stored; only the store's record
            // of the rest failed. It is uploaded, and its text says what the store could not keep.
            ++m_uploaded;
            m_rowStates[size_t(position)] = UploadRowUploaded;
            resultText = goods.UploadFailedMsg;
        } else {
            failed = true;
        }
        m_damagedStore = m_damagedStore || fault == EStoreFault::Damaged;
    }
    if (failed) {
        if (m_rowStates[size_t(position)] == UploadRowWaiting)
            m_rowStates[size_t(position)] = UploadRowFailed;
        if (!pictureMessage.isEmpty())
            resultText += u' ' + pictureMessage;
        if (fault == EStoreFault::None)
            RecordFailure(position, resultText);
        else
            ++m_failed;  // the store cannot take the failure either: the list shows it
        // Gone from the marketplace: it leaves the goods to publish for the Dustbin.
        if (deleted)
            DiscardDeletedGoods(record.RowId);
    }
    if (GroupChanged)
        GroupChanged(record.GoodsGroupId);
    m_rowTexts[size_t(position)] = resultText;
    Show(position, resultText);
    SetItemStatus(true);
    // A full disk fails every goods after it alike, and each would be sent before its outcome could not
    // be stored: the run stops.
    if (fault == EStoreFault::DiskFull) {
        m_endMessage = FormatStringText(&SStringTexts::UploadSucceedMsg, {m_uploaded.load(), m_failed.load()}) +
                       QStringLiteral("\n") + StoreFaultText(fault);
        return false;
    }
    return true;
}

SGoodsRecord CUploadRun::AsSent(const SGoodsRecord& asRead) const {
    SGoodsRecord goods = asRead;
    // A seller who may sell second-hand goods only publishes every goods as one; the store keeps its own.
    if (m_secondHandOnly)
        goods.StuffStatus = 1;
    return goods;
}

QString CUploadRun::MovePictures(int64_t rowId, SGoodsRecord& goods, SGoodsRecord& asRead, CDescPictureHtml& document,
                                 CDescPictureUploader& uploader) {
    PictureUrlMap pictures;
    QStringList refused;
    QStringList notPictures;
    uploader.CollectLocalPictures(document, pictures, &refused, &notPictures);
    if (pictures.empty())
        return QString();
    if (m_spaceFull)
        return GetMainLanguage()->Strings.UpLoadGoodsSpaceLack;

    const uint64_t largest = GetNetworkCfg()->HttpOption.UploadPicSize;
    size_t done = 0;
    int32_t k = 0;
    // Pictures whose upload got no answer, now or in an earlier run: the space may hold them, and it
    // cannot be asked by content, so they are not sent again.
    QStringList heldBack;
    // Pictures whose copy in the space could not be checked: the space may still hold it, so they wait for
    // a run that can tell.
    QStringList unchecked;
    for (auto& [reference, entry] : pictures) {
        if (Cancel || m_spaceFull)
            break;
        SPictureRecord& picture = entry.record;
        const int32_t index = k++;
        if (!picture.newpath.isEmpty()) {
            ++done;
            continue;
        }
        bool settled = false;
        for (const auto& [otherReference, other] : pictures) {
            if (&other == &entry)
                break;  // only earlier entries
            if (other.record.picmd5 == picture.picmd5 && other.record.picture_id != 0 &&
                !other.record.newpath.isEmpty()) {
                picture.picture_id = other.record.picture_id;
                picture.newpath = other.record.newpath;
                picture.usedtimes = other.record.usedtimes + 1;
                settled = true;
                break;
            }
        }
        if (settled) {
            ++done;
            continue;
        }
        if (entry.copyUnchecked) {
            unchecked << QFileInfo(picture.oldpath).fileName();
            continue;
        }
        const uint64_t size = GetFileSize64(picture.oldpath);
        if (size == 0 || size > largest)
            continue;
        SetStatus(FormatStringText(&SStringTexts::ProgressUploadGoodsPic, {Progress().Current + 1, index + 1}));
        uint32_t sent = 0;
        switch (uploader.UploadPicture(goods.Title, picture, sent, index)) {
        case PictureUploaded:
            ++done;
            m_pictureBytes += sent;
            break;
        case PictureSpaceFull:
            m_spaceFull = true;
            break;
        case PictureOutcomeUnknown:
        case PictureHeldBack:
            heldBack << QFileInfo(picture.oldpath).fileName();
            break;
        default:
            break;
        }
    }
    if (done > 0) {
        uploader.ReplaceLocalPictures(document, pictures);
        goods.Description = document.BodyHtml();
        StoreMovedDescription(rowId, asRead, goods.Description);
        uploader.UpdateUsedTimes(pictures);
    }
    if (done < pictures.size()) {
        SetItemStatus(false);
        QString text = FormatStringText(&SStringTexts::UpLoadGoodsPicUploadFailed, {int32_t(pictures.size() - done)});
        if (!heldBack.isEmpty())
            text += u' ' + FormatMessageText(&SMessageTexts::SpacePictureHeldBack, {heldBack.join(u'、')});
        if (!unchecked.isEmpty())
            text += u' ' + FormatMessageText(&SMessageTexts::SpaceCopyUnchecked, {unchecked.join(u'、')});
        return text;
    }
    return QString();
}

void CUploadRun::StoreMovedDescription(int64_t rowId, SGoodsRecord& asRead, const QString& description) {
    sqlite3xx::SQLite3Database connection = m_store->GetThreadConnection();
    // IMMEDIATE: the goods is compared and then written, and no other write may come between.
    CStoreTransaction write(connection, CStoreTransaction::ELock::Immediate);
    // Only the description, and only over the row the run read: a goods the seller changed meanwhile keeps
    // their description, and the upload's outcome then finds it changed and leaves it to be uploaded.
    if (!StoreHoldsGoodsRow(*m_store, rowId, asRead))
        return;
    m_store->UpdateGoodsDescription(asRead.ClientId, description);
    write.Commit();
    asRead.Description = description;
}

void CUploadRun::RecordFailure(int32_t position, const QString& text) {
    const SGoodsUploadStruct& record = m_records[size_t(position)];
    ++m_failed;
    try {
        m_user.SetGoodsUploadResult(record.RowId, record.GoodsGroupId, false, text);
    } catch (const CXException&) {
        if (StoreFailed)
            StoreFailed();
    }
    StoreUploadError(record.RowId, text);
}

void CUploadRun::StoreUploadError(int64_t rowId, const QString& text) {
    try {
        m_store->SetUploadErrorResult(rowId, text);
    } catch (...) {
        if (StoreFailed)
            StoreFailed();
    }
}

void CUploadRun::StoreUndecided(int64_t rowId, const QString& text) {
    try {
        m_store->SetUploadUndecided(rowId, text);
    } catch (...) {
        if (StoreFailed)
            StoreFailed();
    }
}

void CUploadRun::DiscardDeletedGoods(int64_t rowId) {
    IGoodsGroup* dustbin = m_user.GetDustbinGroup();
    if (!dustbin)
        return;
    QString groupId;
    m_store->GetGoodsGroupIDByIndex(rowId, groupId);
    if (IGoodsGroup* group = m_user.GetGroup(groupId); group && group != dustbin)
        group->MoveGoodsTo({rowId}, dustbin, false);
    m_store->SetGoodsSyncStatus({rowId}, 0);
}

void CUploadRun::Show(int32_t position, const QString& text) {
    if (ShowResult)
        ShowResult(position, text);
}
