#include "goodssync/PictureMove.h"

#include "Network/HttpOp.h"
#include "app/core/UserCenter.h"
#include "app/core/WebKissGoods.h"
#include "app/core/WebKissPictures.h"
#include "app/core/dataservice/DescPictureHtml.h"
#include "app/core/dataservice/DescPictureSplice.h"
#include "app/core/dataservice/PictureFileAccess.h"
#include "common/DebugLog.h"
#include "common/ErrorMsgs.h"
#include "common/ExceptionReport.h"
#include "common/MainLanguage.h"
#include "common/Md5.h"
#include "common/NetworkCfg.h"
#include "common/PictureFiles.h"
#include "common/ServiceResult.h"
#include "common/TextFormat.h"
#include "common/XException.h"
#include "database/RefetchMarks.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"
#include "goodssync/SyncWorker.h"
#include "platform/AnsiCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

constexpr uint32_t kFetchTimeoutMs = 3000;
constexpr int32_t kUploadFailureLimit = 10;
constexpr int32_t kUpdateFailureLimit = 5;

QStringList SplitSuffixes(const QString& list) {
    QStringList suffixes;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        QString suffix = part.trimmed().toLower();
        while (suffix.startsWith(u'.'))
            suffix.remove(0, 1);
        if (!suffix.isEmpty())
            suffixes << suffix;
    }
    return suffixes;
}

bool HostMatches(const QString& host, const QStringList& suffixes) {
    for (const QString& suffix : suffixes)
        if (host == suffix || host.endsWith(u'.' + suffix))
            return true;
    return false;
}

bool IsWebAddress(const QString& address) {
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// An answer kept in memory up to a bound: one byte past it (announced or arrived) stops the transfer and
// marks the answer too large, so neither an endless body nor a lying length fills memory or disk.
class CBoundedAnswer : public CHttpOp::Target {
public:
    CBoundedAnswer(QByteArray& body, int64_t bound) : m_body(body), m_bound(bound) {}
    void Reset() override {
        m_body.clear();
        m_tooLarge = false;
    }
    void Reserve(int64_t expected) override {
        if (expected > m_bound)
            Overflow();
        // The announced length is within the bound: room for it at once instead of growing piece by piece.
        if (expected > m_body.capacity())
            m_body.reserve(qsizetype(expected));
    }
    void Write(const char* data, int64_t size) override {
        if (m_body.size() + size > m_bound)
            Overflow();
        m_body.append(data, qsizetype(size));
    }
    bool TooLarge() const { return m_tooLarge; }

private:
    [[noreturn]] void Overflow() {
        m_tooLarge = true;
        throw std::length_error("picture answer too large");
    }
    QByteArray& m_body;
    int64_t m_bound;
    bool m_tooLarge = false;
};

// A line of the move's log that the catalogue's fixed sections do not hold: the picture move dialog's
// section by key, else the built-in text.
QString PictureMoveText(const QString& key, const QString& builtIn, XArgs args) {
    const auto catalogue = GetMainLanguage();
    const auto found = catalogue->PictureMoveDlg.find(key);
    return FormatText(found == catalogue->PictureMoveDlg.end() ? builtIn : found->second, builtIn, args);
}

}  // namespace

// ---- addresses and names --------------------------------------------------------------------------------

namespace picmove {

QString ShortName(const QString& title) { return title.size() > 30 ? title.left(28) + QStringLiteral("...") : title; }

bool IsMarketplaceUrl(const QString& address, const QStringList& suffixes, bool debug, const QStringList& testSuffixes,
                      const QString& dailyPrefix) {
    const QString host = QUrl(address.trimmed()).host().toLower();
    if (!host.isEmpty() && HostMatches(host, SplitSuffixes(suffixes.join(u','))))
        return true;
    if (!debug)
        return false;
    if (!dailyPrefix.isEmpty() && address.startsWith(dailyPrefix, Qt::CaseInsensitive))
        return true;
    return !host.isEmpty() && HostMatches(host, SplitSuffixes(testSuffixes.join(u',')));
}

QString EscapeUrl(const QString& address, bool utf8) {
    const QByteArray bytes = utf8 ? address.toUtf8() : platform::ToAnsi(address);
    QString out;
    for (const char c : bytes) {
        const auto byte = uint8_t(c);
        if (byte < 0x21 || byte > 0x7e || byte == '&')
            out += QStringLiteral("%%1").arg(byte, 2, 16, QChar(u'0'));
        else
            out += QChar(byte);
    }
    return out;
}

bool NeedsEscaping(const QString& address) {
    return std::any_of(address.begin(), address.end(), [](QChar c) { return c.unicode() > 0x7f; });
}

bool IsRelativeAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    return !trimmed.isEmpty() && QUrl(trimmed).scheme().isEmpty();
}

QString GoodsPageAddress(int64_t numberId, const QString& serverId) {
    const ref_ptr<CNetworkCfg> settings = GetNetworkCfg();
    if (numberId != 0)
        return FormatText(settings->LoginServer.DetailUrlNumber, CNetworkCfg().LoginServer.DetailUrlNumber,
                          {static_cast<long long>(numberId)});
    if (!serverId.isEmpty())
        return settings->LoginServer.DetailUrlPrex + serverId;
    return QString();
}

QString ResolveAgainstPage(const QString& address, const QString& page) {
    const QUrl base(page);
    if (page.isEmpty() || !base.isValid() || base.scheme().isEmpty())
        return QString();
    return base.resolved(QUrl(address.trimmed())).toString(QUrl::FullyEncoded);
}

QString SafeFileNamePart(const QString& title) {
    // File systems bound a name in bytes (255 on most); the rest leaves room for "_<n>.txt".
    constexpr qsizetype kLimitBytes = 200;
    QString name;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate();
        const bool reserved = QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f ||
                              (!pair && c.isSurrogate()) || c.category() == QChar::Other_Control ||
                              c.category() == QChar::Other_Format;
        const QString piece = reserved ? QStringLiteral("_") : pair ? title.mid(i, 2) : QString(c);
        const qsizetype size = piece.toUtf8().size();
        if (bytes + size > kLimitBytes)
            break;
        name += piece;
        bytes += size;
        if (pair)
            ++i;
    }
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("_");
    if (name.count(u'.') == name.size())
        name.replace(u'.', u'_');
    return name;
}

QString MakeUniqueFilePath(const QString& path) {
    if (!QFileInfo::exists(path))
        return path;
    const int slash = int(path.lastIndexOf(u'/'));
    int dot = int(path.lastIndexOf(u'.'));
    if (dot <= slash)
        dot = int(path.size());
    for (int n = 1;; ++n) {
        const QString candidate = path.left(dot) + u'_' + QString::number(n) + path.mid(dot);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

}  // namespace picmove

// ---- the engine ----------------------------------------------------------------------------------------

CPictureMove::CPictureMove(ILoginedUser& user, IWebKissGoods& goods)
    : m_user(user),
      m_goods(goods),
      m_store(user.GetUserDB()),
      m_nick(user.GetNick()),
      m_uploader(std::make_unique<CDescPictureUploader>(user.GetPicturesDB())),
      m_http(std::make_unique<CHttpOp>()) {
    m_http->SetConnectTimeout(kFetchTimeoutMs);
    m_http->SetSendTimeout(kFetchTimeoutMs);
    m_http->SetReceiveTimeout(kFetchTimeoutMs);
}

CPictureMove::~CPictureMove() = default;

void CPictureMove::Init(const std::vector<int64_t>& rowIds, uint64_t total, uint64_t remaining, int32_t userType,
                        const QString& memberId) {
    if (!m_entries.empty())
        return;
    m_goodsCount = int32_t(rowIds.size());
    std::map<int64_t, SGoodsRecord> records;
    if (m_store)
        m_store->GetGoodsDetailsInfoEx(rowIds, records);
    for (auto& [rowId, record] : records)
        m_entries.push_back(SEntry{false, rowId, record});
    m_largest = GetNetworkCfg()->HttpOption.UploadPicSize;
    m_total = total;
    m_userType = userType;
    m_memberId = memberId;
    std::lock_guard<std::mutex> guard(m_lock);
    m_remaining = remaining;
}

void CPictureMove::SetAdultFilter(bool removeUnmovable, const std::set<int64_t>& adultCategories) {
    m_removeUnmovable = removeUnmovable;
    m_adultCategories.insert(adultCategories.begin(), adultCategories.end());
}

int32_t CPictureMove::StartEstimate() {
    m_cancel = false;
    RunSyncWorker(QStringLiteral("PictureMove"), [this] { EstimateAll(); });
    m_cancel = false;
    std::lock_guard<std::mutex> guard(m_lock);
    // A run that an exception ended still ends for the dialog.
    if (m_state != PicMoveEstimated)
        m_state = PicMoveEstimateCancelled;
    return m_state;
}

int32_t CPictureMove::StartMove(int64_t categoryId) {
    m_cancel = false;
    if (m_userType != 1 && m_remaining == 0) {
        Log(GetMainLanguage()->Strings.PicMoveSpaceLack);
        SetState(PicMoveSpaceFull);
        return PicMoveSpaceFull;
    }
    RunSyncWorker(QStringLiteral("PictureMove"), [this, categoryId] { MoveAll(categoryId); });
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

SPicMoveProgress CPictureMove::TakeProgress() {
    std::lock_guard<std::mutex> guard(m_lock);
    SPicMoveProgress progress;
    progress.State = m_state;
    progress.Progress = m_progress;
    progress.Status = m_status;
    progress.Log.swap(m_log);
    progress.Total = m_total;
    progress.Remaining = m_remaining;
    progress.EstimatedBytes = m_estimatedBytes;
    return progress;
}

SPicMoveResult CPictureMove::GetMoveResult() {
    SPicMoveResult result;
    for (const SEntry& entry : m_entries)
        if (entry.moved)
            result.MovedRowIds.push_back(entry.rowId);
    result.Replaced = m_replaced;
    result.Partly = m_partly;
    std::lock_guard<std::mutex> guard(m_lock);
    result.Remaining = m_remaining;
    result.Progress = m_progress;
    return result;
}

// ---- progress and texts --------------------------------------------------------------------------------

void CPictureMove::Log(const QString& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_log << line;
}

void CPictureMove::SetStatus(const QString& status) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = status;
}

void CPictureMove::SetState(int32_t state) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_state = state;
}

void CPictureMove::AddProgress(int32_t units) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_progress += units;
}

void CPictureMove::Step(int32_t steps) {
    m_goodsProgress += m_step * steps;
    AddProgress(m_step * steps);
}

bool CPictureMove::IsMarketplace(const QString& address) const {
    const ref_ptr<CNetworkCfg> cfg = GetNetworkCfg();
    // An address is asked about several times a goods (collected, fetched ahead, rewritten): its answer
    // holds as long as the settings it came from.
    if (cfg.get() != m_marketSettings.get()) {
        m_marketSettings = cfg;
        m_marketAnswers.clear();
    }
    const auto known = m_marketAnswers.find(address);
    if (known != m_marketAnswers.end())
        return known->second;
    const bool market =
        picmove::IsMarketplaceUrl(address, {cfg->HttpOption.PicMoveHostSuffixes}, cfg->HttpOption.PicMoveDebug,
                                  {cfg->HttpOption.PicMoveTestHostSuffixes}, cfg->HttpOption.DailyPicUrl);
    m_marketAnswers.emplace(address, market);
    return market;
}

ESpaceCopy CPictureMove::CheckCopyAddress(const QString& address) {
    return IsWebAddress(address) ? ProbeSpaceCopyAddress(*m_http, address) : ESpaceCopy::None;
}

void CPictureMove::HoldBackUncheckedCopy(const QString& address, int32_t& failed) {
    Log(FormatMessageText(&SMessageTexts::SpaceCopyUnchecked, {address}));
    Step(2);
    ++failed;
}

// ---- the estimate --------------------------------------------------------------------------------------

void CPictureMove::EstimateAll() {
    if (!m_estimateNeeded) {
        SetState(PicMoveEstimated);
        return;
    }
    const QString progressFile = ProgressFilePath(m_nick);
    if (QFileInfo::exists(progressFile)) {
        SetStatus(GetMainLanguage()->Strings.PicMoveLoadinDateBase);
        ImportProgressFile(progressFile);
    }
    m_estimateNeeded = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_progress = 0;
        m_estimatedBytes = 0;
        m_state = PicMoveEstimating;
    }
    for (const SEntry& entry : m_entries) {
        if (m_cancel) {
            SetState(PicMoveEstimateCancelled);
            m_estimateNeeded = true;
            return;
        }
        if (!EstimatePictures(entry.record))
            m_estimateNeeded = true;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_state == PicMoveEstimateCancelled) {
                m_estimateNeeded = true;
                return;
            }
        }
    }
    SetState(PicMoveEstimated);
}

bool CPictureMove::EstimatePictures(const SGoodsRecord& goods) {
    const QString name = picmove::ShortName(goods.Title);
    m_goodsProgress = 0;
    SetStatus(FormatStringText(&SStringTexts::PicMoveParseGoodsInfo, {name}));
    CDescPictureHtml document;
    if (!document.Write(goods.Description)) {
        const QString text = FormatStringText(&SStringTexts::PicMoveParseGoodsInfoFailed, {name});
        SetStatus(text);
        Log(text);
        AddProgress(100);
        return false;
    }
    const std::map<QString, QString> resolved = ResolveRelativeReferences(document, goods, false);
    PictureUrlMap map;
    int32_t count = 0;
    if (!CollectPictures(document, resolved, map, count, true)) {
        SetState(PicMoveEstimateCancelled);
        return false;
    }
    ResolveSpaceChecks(map);
    if (map.empty()) {
        AddProgress(100);
        Log(FormatStringText(&SStringTexts::PicMoveNoMovePic, {goods.Title}));
        return true;
    }
    m_step = std::max<int32_t>(1, 100 / count);
    m_goodsProgress = 0;
    // A goods counts as estimated when every picture still to move was sized, on disk or on the web.
    bool allSized = true;
    int32_t n = 0;
    const QString header = GetNetworkCfg()->ZOPServer.ExtraHeader;
    for (const auto& [address, entry] : map) {
        ++n;
        if (m_cancel) {
            SetState(PicMoveEstimateCancelled);
            return false;
        }
        if (!entry.record.newpath.isEmpty())
            continue;
        SetStatus(FormatStringText(&SStringTexts::CountSizesing, {name, n}));
        uint64_t size = 0;
        if (IsLocalFileUrl(address)) {
            const QString path = ResolveAllowedPictureFile(m_nick, LocalPathOfFileUrl(address));
            size = path.isEmpty() ? 0 : GetFileSize64(path);
        } else if (IsWebAddress(address)) {
            int32_t length = 0;
            const QString url = picmove::NeedsEscaping(address) ? picmove::EscapeUrl(address, true) : address;
            if (m_http->GetContentLength(url, header, length) == 1 && length > 0)
                size = uint64_t(length);
        }
        if (size > 0) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_estimatedBytes += size;
        } else {
            allSized = false;
            Log(FormatStringText(&SStringTexts::CountImgSizeFail, {name, address}));
        }
        Step();
    }
    AddProgress(100 - m_goodsProgress);
    return allSized;
}

// ---- the move ------------------------------------------------------------------------------------------

void CPictureMove::MoveAll(int64_t categoryId) {
    m_categoryId = categoryId;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_progress = 0;
        m_uploader->SetOptions(categoryId, m_userType, m_remaining);
    }
    m_goodsProgress = 0;
    const QString progressFile = ProgressFilePath(m_nick);
    if (QFileInfo::exists(progressFile)) {
        SetStatus(GetMainLanguage()->Strings.PicMoveLoadinDateBase);
        ImportProgressFile(progressFile);
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        SEntry& entry = m_entries[i];
        m_goodsBytes = 0;
        m_goodsProgress = 0;
        SetState(PicMoveGoodsOk);
        if (MoveGoodsPictures(entry.rowId, entry.record,
                              i + 1 < m_entries.size() ? &m_entries[i + 1].record : nullptr)) {
            entry.moved = true;
            ++m_fullyMoved;
        } else {
            entry.moved = false;
            int32_t state = 0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                state = m_state;
            }
            if (state == PicMoveCancelled || state == PicMoveSpaceFull || state == PicMoveUploadsFailed ||
                state == PicMoveUpdatesFailed)
                break;
        }
        m_runBytes += m_goodsBytes;
        AddProgress(100 - m_goodsProgress);
    }
    DropPrefetch();
    if (m_replaced > 0 || m_partly > 0) {
        try {
            m_uploader->RequestPicMoveVolume(int32_t(uint32_t(m_runBytes & 0xffffffffu)), m_memberId);
        } catch (...) {
            // The report is a courtesy to the marketplace: the move stands whatever it answers.
        }
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_state == PicMoveGoodsOk || m_state == PicMoveGoodsPartly || m_state == PicMovePictureFailed) {
        m_state = m_state == PicMoveGoodsOk ? PicMoveFinished : PicMoveFinishedPartly;
        m_progress += m_goodsCount;
    }
}

bool CPictureMove::MoveGoodsPictures(int64_t rowId, SGoodsRecord& goods, const SGoodsRecord* next) {
    const bool adult = m_adultCategories.count(goods.CategoryId) > 0;
    const QString name = picmove::ShortName(goods.Title);
    if (m_store && m_store->RefetchMarks().IsMarked(goods.ClientId)) {
        // A repair could not bring all its rows back: published as the store holds it, the goods would take
        // them off the item. It keeps its mark for a move after the download.
        const QString text = FormatMessageText(&SMessageTexts::PicMoveGoodsIncomplete, {goods.Title});
        SetStatus(text);
        Log(text);
        SetState(PicMoveGoodsPartly);
        return false;
    }
    SetStatus(FormatStringText(&SStringTexts::PicMoveParseGoodsInfo, {name}));
    // The description read while the goods before it was published, when it is still this one's.
    std::unique_ptr<CDescPictureHtml> parsed = std::move(m_nextDocument);
    const bool parsedAhead = parsed && m_nextDocumentOf == &goods && m_nextDescription == goods.Description;
    m_nextDocumentOf = nullptr;
    m_nextDescription.clear();
    if (!parsedAhead)
        parsed = std::make_unique<CDescPictureHtml>();
    CDescPictureHtml& document = *parsed;
    if (!parsedAhead && !document.Write(goods.Description)) {
        const QString text = FormatStringText(&SStringTexts::PicMoveParseGoodsInfoFailed, {name});
        SetStatus(text);
        Log(text);
        SetState(PicMoveGoodsPartly);
        return false;
    }
    const std::map<QString, QString> resolved = ResolveRelativeReferences(document, goods, true);
    PictureUrlMap map;
    int32_t count = 0;
    if (!CollectPictures(document, resolved, map, count, true))
        return false;
    if (map.empty()) {
        Log(FormatStringText(&SStringTexts::PicMoveNoMovePic, {goods.Title}));
        return true;
    }
    SetStatus(FormatStringText(&SStringTexts::PicMoveParseGoodsInfoSucc, {name}));
    const uint64_t kept = m_uploader->GetRemainingSpace();
    const auto undo = [&] {
        m_uploader->SetOptions(m_categoryId, m_userType, kept);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_remaining = kept;
        }
        DiscardUploadedPictures(map);
    };
    int32_t failed = 0;
    const int32_t r = MovePicture(name, goods.Title, map, failed);
    // Copies MovePicture did not come to are settled too before anything counts or rewrites them.
    ResolveSpaceChecks(map);
    SetState(r);
    // Pictures never tried (the space ran out, the goods stopped) are as unmoved as failed ones.
    int32_t unmoved = 0;
    for (const auto& [address, entry] : map)
        unmoved += entry.record.newpath.isEmpty() ? 1 : 0;
    const bool allFailed = unmoved == int32_t(map.size());

    if (r == PicMoveCancelled || r == PicMoveUploadsFailed) {
        undo();
        return false;
    }
    if (r == PicMoveSpaceFull) {
        if (allFailed)
            return false;
        if (adult) {
            undo();
            return false;
        }
    } else if (r != PicMoveGoodsOk && !adult && allFailed) {
        return false;
    }

    const bool remove = m_removeUnmovable && adult;
    // Only the addresses of the pictures moved (or taken out) change, in the description's own text; a
    // relative address is known in the map by what it reads as, and stays as it was written unless moved.
    const auto addressOf = [&resolved](const QString& reference) {
        const auto found = resolved.find(reference);
        return found == resolved.end() ? reference : found->second;
    };
    const std::optional<SDescSplice> splice = SplicePictureReferences(
        goods.Description,
        [&](const QString& reference) {
            const QString address = addressOf(reference);
            return IsMarketplace(address) ? QString() : FindNewUrl(map, address);
        },
        [&](const QString& reference) {
            const QString address = addressOf(reference);
            return remove && map.count(address) > 0 && !IsMarketplace(address);
        });
    if (!splice) {
        Log(PictureMoveText(QStringLiteral("DescNotRewritable"),
                            QStringLiteral("宝贝(%s)的描述无法只改动图片地址而其余保持原样，没有发布"), {goods.Title}));
        Log(FormatStringText(&SStringTexts::picMoveGoodsFaildMsg, {name}));
        undo();
        SetState(PicMoveGoodsPartly);
        return false;
    }
    const int replaced = splice->replaced;
    const int removed = splice->removed;
    if (replaced == 0 && removed == 0) {
        Log(FormatStringText(&SStringTexts::PicMoveLackReplaceInfo, {name}));
        Log(FormatStringText(&SStringTexts::picMoveGoodsFaildMsg, {name}));
        undo();
        SetState(PicMoveGoodsPartly);
        return false;
    }
    const QString oldDescription = goods.Description;
    const QString newDescription = splice->html;
    // The old description is kept on disk before the marketplace gets the new one: a goods whose backup
    // cannot be written is given up unpublished.
    if (removed > 0) {
        try {
            BackupDescription(oldDescription, goods.Title);
        } catch (...) {
            Log(ExceptionMessageText(std::current_exception()));
            Log(FormatStringText(&SStringTexts::picMoveGoodsFaildMsg, {name}));
            undo();
            SetState(PicMoveGoodsPartly);
            return false;
        }
    }
    goods.Description = newDescription;
    // The next goods' first picture comes from its web site while this one is published and stored.
    if (next)
        PrefetchFirstPicture(*next);
    // The rows the update sends beside the goods, read before it: its outcome goes over them only as they are.
    SGoodsSnapshot read;
    read.RowId = rowId;
    read.Goods = goods;
    read.Goods.Description = oldDescription;
    if (m_store)
        ReadGoodsSubRows(*m_store, read);
    bool undecided = false;
    if (!UpdateItem(goods, undecided)) {
        goods.Description = oldDescription;
        Log(FormatStringText(&SStringTexts::PicMoveUpdateGoodsInfoFailed, {name}));
        Log(FormatStringText(&SStringTexts::picMoveGoodsFaildMsg, {name}));
        // An update whose answer never came may have put the copies into the item's description: they stay,
        // counted as used, for the next move of the goods to take again once its update is looked up.
        if (undecided)
            m_uploader->UpdateUsedTimes(map);
        else
            undo();
        ++m_updateFailures;
        SetState(m_updateFailures >= kUpdateFailureLimit ? PicMoveUpdatesFailed : PicMoveGoodsPartly);
        return false;
    }
    m_uploader->UpdateUsedTimes(map);
    if (m_store)
        StoreUpdatedGoods(std::move(read), goods);
    m_replaced += replaced;
    m_updateFailures = 0;
    SetStatus(FormatStringText(&SStringTexts::PicMoveGoodsSucceeMsg, {name}));
    if (adult || unmoved == 0) {
        SetState(PicMoveGoodsOk);
        return true;
    }
    ++m_partly;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state != PicMoveSpaceFull)
            m_state = PicMoveGoodsPartly;
    }
    return false;
}

void CPictureMove::StoreUpdatedGoods(SGoodsSnapshot read, SGoodsRecord& goods) {
    bool readBack = false;
    {
        sqlite3xx::SQLite3Database connection = m_store->GetThreadConnection();
        // IMMEDIATE: the goods is compared and then written, and no other write may come between.
        CStoreTransaction write(connection, CStoreTransaction::ELock::Immediate);
        // Only the description, and only over the row the move read: an edit the seller saved meanwhile is
        // theirs, description included, to upload.
        if (!StoreHoldsGoodsRow(*m_store, read.RowId, read.Goods))
            return;
        // A goods that was in step and whose rows are untouched since the move read them is, but for its
        // description, what the update sent: the item as the marketplace now holds it becomes its copy, as
        // after an upload. A goods with changes of its own still to upload (pictures, videos) keeps its state
        // for that upload.
        readBack = read.Goods.UploadStatus == GoodsInStep && StoreHoldsGoods(*m_store, read);
        m_store->UpdateGoodsDescription(goods.ClientId, goods.Description);
        if (readBack)
            m_store->SetGoodsUploaded(read.RowId, QString());
        write.Commit();
    }
    if (!readBack)
        return;
    goods.LastModifyTime.clear();
    goods.UploadStatus = GoodsInStep;
    goods.UploadFailedMsg.clear();
    read.Goods.Description = goods.Description;
    read.Goods.LastModifyTime.clear();
    read.Goods.UploadFailedMsg.clear();
    if (std::optional<SGoodsRecord> copy = m_goods.ReadBackPublished(read))
        goods = std::move(*copy);
}

std::map<QString, QString> CPictureMove::ResolveRelativeReferences(const CDescPictureHtml& document,
                                                                   const SGoodsRecord& goods, bool log) {
    std::map<QString, QString> resolved;
    bool anyRelative = false;
    for (const CDescPictureHtml::SPictureReference& reference : document.PictureReferences())
        anyRelative = anyRelative || picmove::IsRelativeAddress(reference.reference);
    if (!anyRelative)
        return resolved;
    const QString page = picmove::GoodsPageAddress(goods.NumberId, goods.ServerId);
    if (page.isEmpty())
        return resolved;  // each such picture says so when its turn comes
    for (const CDescPictureHtml::SPictureReference& reference : document.PictureReferences()) {
        if (!picmove::IsRelativeAddress(reference.reference) || resolved.count(reference.reference))
            continue;
        const QString absolute = picmove::ResolveAgainstPage(reference.reference, page);
        if (absolute.isEmpty())
            continue;
        if (log)
            Log(FormatMessageText(&SMessageTexts::PicMoveRelativeAddress, {reference.reference, page, absolute}));
        resolved.emplace(reference.reference, absolute);
    }
    return resolved;
}

bool CPictureMove::CollectPictures(const CDescPictureHtml& document, const std::map<QString, QString>& resolved,
                                   PictureUrlMap& map, int32_t& count, bool checkMap) {
    count = 0;
    m_pendingChecks.clear();
    std::vector<int64_t> checks;
    for (const CDescPictureHtml::SPictureReference& reference : document.PictureReferences()) {
        if (m_cancel) {
            SetState(PicMoveCancelled);
            m_pendingChecks.clear();
            return false;
        }
        const auto absolute = resolved.find(reference.reference);
        const QString& address = absolute == resolved.end() ? reference.reference : absolute->second;
        if (address.isEmpty() || IsMarketplace(address))
            continue;
        ++count;
        if (map.count(address))
            continue;
        SPictureRecord record;
        bool unchecked = false;
        if (checkMap && m_uploader->GetPic(address, record, true)) {
            if (record.picture_id != 0) {
                // A copy whose state the marketplace could not tell is not taken here; the picture's bytes
                // are then looked up by their digest, whose check decides (FindReusablePicture). The check
                // runs beside the goods' other pictures and is settled before the copy is used
                // (ResolveSpaceChecks).
                checks.push_back(record.picture_id);
                m_pendingChecks.push_back(address);
            } else {
                const ESpaceCopy copy = CheckCopyAddress(record.newpath);
                if (copy == ESpaceCopy::None)
                    m_uploader->DeletePicFromMd5(record.picmd5);
                // A row without a digest cannot be found again by the bytes: an unchecked copy is held back
                // here, its row kept, so that no second copy goes up beside it.
                unchecked = copy == ESpaceCopy::Unchecked;
                if (copy != ESpaceCopy::Reusable)
                    record = SPictureRecord();
            }
        }
        map.emplace(address, PictureUrlPair{address, record, unchecked});
    }
    if (!checks.empty())
        m_uploader->StartSpaceChecks(checks);
    m_goodsProgress = 0;
    m_step = std::max<int32_t>(1, 100 / (2 * count + 1));
    return true;
}

int32_t CPictureMove::MovePicture(const QString& name, const QString& title, PictureUrlMap& map, int32_t& failed) {
    // A picture fetched ahead for this goods is not kept past it.
    const auto dropPrefetch = qScopeGuard([this] { DropPrefetch(); });
    bool moved = false;
    int32_t n = 0;
    const QString today = GetServerDateString();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString& address = it->first;
        SPictureRecord& record = it->second.record;
        ++n;
        if (m_cancel)
            return PicMoveCancelled;
        if (std::find(m_pendingChecks.begin(), m_pendingChecks.end(), address) != m_pendingChecks.end())
            ResolveSpaceChecks(map);
        if (!record.newpath.isEmpty()) {
            Step();
            moved = true;
            continue;
        }
        if (it->second.copyUnchecked) {
            HoldBackUncheckedCopy(address, failed);
            continue;
        }
        if (picmove::IsRelativeAddress(address)) {
            // Left relative by ResolveRelativeReferences: the goods has no page to read it against.
            Log(FormatMessageText(&SMessageTexts::PicMoveRelativeNoBase, {address}));
            Step(2);
            ++failed;
            continue;
        }
        SetStatus(FormatStringText(&SStringTexts::PicMoveDownLoadPicInfo, {name, n}));
        QByteArray bytes;
        EFetch fetched = EFetch::Failed;
        QString md5;
        QString why;
        if (!TakePrefetch(address, fetched, bytes, md5, why))
            fetched = FetchPicture(address, bytes, why);
        // The next picture to fetch comes from its web site while this one is hashed and sent. Copies in
        // the space (checked or not yet) are not fetched ahead, nor files on disk.
        for (auto next = std::next(it); next != map.end(); ++next) {
            if (!next->second.record.newpath.isEmpty() || next->second.copyUnchecked)
                continue;
            if (!IsLocalFileUrl(next->first) && !picmove::IsRelativeAddress(next->first))
                StartPrefetch(next->first);
            break;
        }
        if (fetched != EFetch::Picture) {
            if (fetched == EFetch::Failed && !why.isEmpty())
                Log(FormatMessageText(&SMessageTexts::PicMoveDownloadFailedWhy, {title, address, why}));
            else if (fetched == EFetch::Failed)
                Log(FormatStringText(&SStringTexts::PicMoveDownLoadFaildMsg, {title, address}));
            else if (fetched == EFetch::NotPicture)
                Log(FormatStringText(&SStringTexts::PicMovePicFormatError, {title, address}));
            else
                Log(FormatStringText(&SStringTexts::PicMovePicBigMsg, {title, address, int32_t(m_largest / 1048576u)}));
            Step(2);
            ++failed;
            continue;
        }
        if (md5.isEmpty() && !bytes.isEmpty())
            md5 = Md5Hex(bytes);
        if (bytes.isEmpty()) {
            Log(FormatStringText(&SStringTexts::PicMoveDownLoadFaildMsg, {title, address}));
            Step(2);
            ++failed;
            continue;
        }
        // The same picture under another address of this goods goes up once.
        bool settled = false;
        for (auto other = map.begin(); other != it; ++other) {
            const SPictureRecord& earlier = other->second.record;
            if (!earlier.newpath.isEmpty() && earlier.picmd5.compare(md5, Qt::CaseInsensitive) == 0) {
                record.picture_id = earlier.picture_id;
                record.newpath = earlier.newpath;
                record.usedtimes = earlier.usedtimes + 1;
                settled = true;
                break;
            }
        }
        // A picture moved before, by an earlier goods or run, whose copy still exists. One whose copy could
        // not be checked waits: the space may still hold it.
        SPictureRecord row;
        const ESpaceCopy copy = settled ? ESpaceCopy::None : m_uploader->FindReusablePicture(md5, row);
        if (copy == ESpaceCopy::Unchecked) {
            HoldBackUncheckedCopy(address, failed);
            continue;
        }
        if (copy == ESpaceCopy::Reusable) {
            record.picture_id = row.picture_id;
            record.newpath = row.newpath;
            record.usedtimes = std::max(row.usedtimes, 1);
            settled = true;
        }
        if (settled) {
            record.oldpath = address;
            record.picmd5 = md5;
            record.modifydate = today;
            Step(2);
            moved = true;
            continue;
        }
        record.picmd5 = md5;
        record.oldpath = address;
        record.modifydate = today;
        record.usedtimes = 0;
        Step();
        const int32_t e = UploadPicture(name, record, bytes, n);
        if (e == PicMovePictureFailed) {
            ++failed;
            continue;
        }
        if (e != PicMoveGoodsOk)
            return e;
        moved = true;
    }
    return moved ? PicMoveGoodsOk : PicMoveGoodsPartly;
}

void CPictureMove::ResolveSpaceChecks(PictureUrlMap& map) {
    if (m_pendingChecks.empty())
        return;
    const std::vector<bool> available = m_uploader->TakeSpaceChecks();
    for (size_t i = 0; i < m_pendingChecks.size(); ++i) {
        if (i < available.size() && available[i])
            continue;
        const auto found = map.find(m_pendingChecks[i]);
        if (found != map.end())
            found->second.record = SPictureRecord();
    }
    m_pendingChecks.clear();
}

void CPictureMove::StartPrefetch(const QString& address) {
    DropPrefetch();
    m_prefetchAddress = address;
    m_prefetch = m_fetchThread.Run([this, address] {
        SPrefetch fetched;
        fetched.outcome = DownloadPicture(address, fetched.bytes, fetched.why);
        // Hashed here too, beside the upload of the picture before it.
        if (fetched.outcome == EFetch::Picture && !fetched.bytes.isEmpty())
            fetched.md5 = Md5Hex(fetched.bytes);
        return fetched;
    });
}

void CPictureMove::PrefetchFirstPicture(const SGoodsRecord& goods) {
    auto parsed = std::make_unique<CDescPictureHtml>();
    if (!parsed->Write(goods.Description))
        return;  // read again in its turn, which logs the failure
    const CDescPictureHtml& document = *parsed;
    m_nextDocument = std::move(parsed);
    m_nextDocumentOf = &goods;
    m_nextDescription = goods.Description;
    // The goods' pictures are taken in the order of their addresses: the first one, unless it is a file,
    // a copy the picture map knows or one of the marketplace's own. Relative addresses are read against
    // the goods' page in its turn, as they are here.
    const QString page = picmove::GoodsPageAddress(goods.NumberId, goods.ServerId);
    QString first;
    for (const CDescPictureHtml::SPictureReference& reference : document.PictureReferences()) {
        QString address = reference.reference;
        if (picmove::IsRelativeAddress(address))
            address = picmove::ResolveAgainstPage(address, page);
        if (!address.isEmpty() && !IsMarketplace(address) && (first.isEmpty() || address < first))
            first = address;
    }
    SPictureRecord known;
    if (first.isEmpty() || IsLocalFileUrl(first) || m_uploader->GetPic(first, known, true))
        return;
    StartPrefetch(first);
}

bool CPictureMove::TakePrefetch(const QString& address, EFetch& outcome, QByteArray& bytes, QString& md5,
                                QString& why) {
    if (!m_prefetch.valid() || m_prefetchAddress != address) {
        DropPrefetch();
        return false;
    }
    m_prefetchAddress.clear();
    SPrefetch fetched = m_prefetch.get();
    outcome = fetched.outcome;
    bytes = std::move(fetched.bytes);
    md5 = fetched.md5;
    why = fetched.why;
    return true;
}

void CPictureMove::DropPrefetch() {
    if (m_prefetch.valid())
        m_prefetch.wait();
    m_prefetch = std::future<SPrefetch>();
    m_prefetchAddress.clear();
}

CPictureMove::EFetch CPictureMove::FetchPicture(const QString& address, QByteArray& content, QString& why) {
    content.clear();
    return IsLocalFileUrl(address) ? CopyLocalPicture(address, content) : DownloadPicture(address, content, why);
}

CPictureMove::EFetch CPictureMove::DownloadPicture(const QString& address, QByteArray& content, QString& why) {
    why.clear();
    QStringList forms;
    if (picmove::NeedsEscaping(address))
        forms << picmove::EscapeUrl(address, true) << picmove::EscapeUrl(address, false);
    else
        forms << address;
    bool notPicture = false;
    for (const QString& url : forms) {
        if (!IsWebAddress(url))
            continue;
        QByteArray body;
        CBoundedAnswer target(body, int64_t(m_largest));
        int32_t status = 0;
        bool answered = false;
        try {
            answered = m_http->GetOnce(url, QString(), target, status);
        } catch (...) {
            if (target.TooLarge())
                return EFetch::TooLarge;
            why = HttpFailureText(LastHttpFailure(), url);
            continue;
        }
        // A redirect is no picture and is not followed: it could lead anywhere, "file:" included.
        if (!answered || status < 200 || status >= 300) {
            if (answered)
                why = HttpStatusText(status, url);
            continue;
        }
        if (!IsMarketplacePictureFormat(PictureFormatOfBytes(body.left(16)))) {
            notPicture = true;
            continue;
        }
        content = std::move(body);
        return EFetch::Picture;
    }
    return notPicture ? EFetch::NotPicture : EFetch::Failed;
}

CPictureMove::EFetch CPictureMove::CopyLocalPicture(const QString& address, QByteArray& content) {
    // Only where the description uploader may read: the member's picture folders and the files the
    // seller chose in this session.
    const QString path = ResolveAllowedPictureFile(m_nick, LocalPathOfFileUrl(address));
    if (path.isEmpty()) {
        CDebugLog::instance().Normal(QStringLiteral("A description picture outside the member's picture folders is "
                                                    "not moved: %s"),
                                     {address});
        return EFetch::NotPicture;
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return EFetch::NotPicture;
    const QByteArray bytes = source.read(qint64(m_largest) + 1);
    if (!IsMarketplacePictureFormat(PictureFormatOfBytes(bytes.left(16))))
        return EFetch::NotPicture;
    if (bytes.size() > qsizetype(m_largest))
        return EFetch::TooLarge;
    content = bytes;
    return EFetch::Picture;
}

int32_t CPictureMove::UploadPicture(const QString& name, SPictureRecord& record, const QByteArray& content, int32_t n) {
    if (m_cancel) {
        SetStatus(GetMainLanguage()->Strings.PicMoveCancelMsg);
        return PicMoveCancelled;
    }
    SetStatus(FormatStringText(&SStringTexts::PicMoveUploadPicInfo, {name, n}));
    // The bytes go up from memory; the upload names them as the one file of the move's uploads.
    SPictureRecord upload = record;
    upload.oldpath = QStringLiteral("picmove.bin");
    uint32_t size = 0;
    const int32_t outcome = m_uploader->UploadPicture(name, upload, size, n, &content);
    if (outcome == PictureUploaded) {
        record.picture_id = upload.picture_id;
        record.newpath = upload.newpath;
        record.usedtimes = 0;
        m_goodsBytes += size;
        m_uploadFailures = 0;
        uint64_t remaining = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_remaining = remaining = m_uploader->GetRemainingSpace();
        }
        if (m_userType != 1 && remaining == 0) {
            Log(GetMainLanguage()->Strings.PicMoveSpaceLack);
            return PicMoveSpaceFull;
        }
        Step();
        return PicMoveGoodsOk;
    }
    if (outcome == PictureSpaceFull) {
        Log(GetMainLanguage()->Strings.PicMoveSpaceLack);
        return PicMoveSpaceFull;
    }
    const QString text = FormatStringText(&SStringTexts::PicMoveuploadPicFaildMsg, {name, n});
    if (outcome != PictureHeldBack && !m_uploader->GetLastServiceError().isEmpty())
        Log(m_uploader->GetLastServiceError());
    Log(text);
    SetStatus(text);
    // A picture held back was not sent: it tells nothing of whether uploads go through.
    if (outcome != PictureHeldBack && ++m_uploadFailures >= kUploadFailureLimit)
        return PicMoveUploadsFailed;
    Step();
    return PicMovePictureFailed;
}

bool CPictureMove::UpdateItem(const SGoodsRecord& goods, bool& undecided) {
    QString failure;
    int32_t outcome = ServiceResultFailure;
    undecided = false;
    try {
        outcome = RunSyncOperation(failure, [&](QString& code, QString& message) {
            m_goods.UpdateGoods(goods, code, message);
            undecided = code == update_result::kUndecided;
        });
    } catch (...) {
        failure = ExceptionMessageText(std::current_exception());
        outcome = ServiceResultFailure;
    }
    if (outcome == ServiceResultSuccess)
        return true;
    if (!failure.isEmpty())
        Log(failure);
    return false;
}

void CPictureMove::DiscardUploadedPictures(PictureUrlMap& map) {
    QStringList ids;
    for (auto& [address, entry] : map) {
        SPictureRecord& record = entry.record;
        if (record.picture_id == 0 || record.usedtimes != 0)
            continue;
        ids << QString::number(record.picture_id);
        m_uploader->GiveUpSpaceUpload(record);
        record.newpath.clear();
        record.oldpath.clear();
        record.picture_id = 0;
        record.picmd5.clear();
    }
    // A copy of this goods taken by a later address of it shares the deleted id.
    for (auto& [address, entry] : map)
        if (entry.record.picture_id != 0 && ids.contains(QString::number(entry.record.picture_id)))
            entry.record = SPictureRecord();
    if (ids.isEmpty())
        return;
    try {
        if (IWebKissPictures* service = GetWebKissPictures()) {
            QString code, message;
            service->DeleteSpacePictures(ids.join(u','), code, message);
        }
    } catch (...) {
        // The copies stay in the space; nothing refers to them.
    }
}
