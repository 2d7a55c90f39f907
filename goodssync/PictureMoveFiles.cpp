// The picture move's two files in the member's folder: the progress file "PicMove" (pictures moved by
// an earlier tool, imported into the picture map once and then removed) and the description backups
// (the old description of a goods whose unmovable pictures the move removed).

#include "goodssync/PictureMove.h"

#include "common/AppPathes.h"
#include "common/ChildPath.h"
#include "common/DebugLog.h"
#include "common/MainLanguage.h"
#include "common/XException.h"
#include "platform/AnsiCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <map>

namespace {

const char kProgressFileSource[] = "PictureMoveFiles";

// The progress file's header line.
constexpr char kHeader[] = "[picmove]";

// The value before the first space and the number after it (its leading digits; none give 0).
bool SplitNumberedLine(const QString& line, QString& value, int64_t& number) {
    const int space = int(line.indexOf(u' '));
    if (space < 0)
        return false;
    value = line.left(space);
    const QString rest = line.mid(space + 1).trimmed();
    number = 0;
    for (const QChar c : rest) {
        if (!c.isDigit() || c.unicode() > u'9')
            break;
        number = number * 10 + (c.unicode() - u'0');
        if (number > INT32_MAX)
            return false;
    }
    return number >= 1;
}

bool IsWebAddressText(const QString& address) {
    return address.startsWith(u"http://", Qt::CaseInsensitive) || address.startsWith(u"https://", Qt::CaseInsensitive);
}

}  // namespace

QString CPictureMove::ProgressFilePath(const QString& nick) {
    return FindChildPath(CAppPathes::instance().GetUserFolder(nick), QStringLiteral("PicMove"));
}

QString CPictureMove::BackupFolder(const QString& nick) {
    return CAppPathes::instance().GetUserFolder(nick) + QStringLiteral("宝贝描述备份");
}

void CPictureMove::ImportProgressFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    std::vector<QString> entries;
    std::map<int64_t, QString> oldAddresses;
    std::map<int64_t, QString> md5s;
    const auto text = [](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        return platform::FromAnsi(line);
    };
    if (!lines.isEmpty() && text(lines.front()) == QLatin1String(kHeader)) {
        int section = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (m_cancel) {
                SetState(PicMoveCancelled);
                return;
            }
            const QString line = text(lines[i]);
            if (line.isEmpty()) {
                ++section;
                continue;
            }
            if (section == 0) {
                entries.push_back(line);
                continue;
            }
            QString value;
            int64_t k = 0;
            if (section > 2 || !SplitNumberedLine(line, value, k))
                continue;
            (section == 1 ? oldAddresses : md5s).emplace(k, value);
        }
    } else {
        // The older layout: an old address, a TAB and an entry on every line.
        int64_t k = 1;
        for (const QByteArray& raw : lines) {
            if (m_cancel) {
                SetState(PicMoveCancelled);
                return;
            }
            const QString line = text(raw);
            const int tab = int(line.indexOf(u'\t'));
            const QString oldAddress = tab < 0 ? QString() : line.left(tab);
            const QString entry = (tab < 0 ? line : line.mid(tab + 1)).trimmed();
            if (entry.isEmpty())
                continue;
            oldAddresses.emplace(k, oldAddress);
            entries.push_back(entry);
            ++k;
        }
    }

    try {
        CDescPictureUploader::CMapTransaction transaction(*m_uploader);
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto old = oldAddresses.find(int64_t(i + 1));
            if (old == oldAddresses.end())
                continue;
            SPictureRecord record;
            record.newpath = entries[i].mid(10).trimmed();
            // The address goes into descriptions and is fetched to check it: only a web address will do.
            if (!IsWebAddressText(record.newpath))
                continue;
            record.oldpath = old->second;
            const auto md5 = md5s.find(int64_t(i + 1));
            if (md5 != md5s.end())
                record.picmd5 = md5->second;
            record.modifydate = entries[i].left(9);
            record.usedtimes = 1;
            m_uploader->InsertPic(record);
        }
        transaction.Commit();
    } catch (...) {
        // Nothing was written; the file stays for the next run.
        CDebugLog::instance().Normal(QStringLiteral("The picture-move progress file could not be imported: %s"),
                                     {path});
        return;
    }
    if (!QFile::remove(path)) {
        QFile header(path);
        if (header.open(QIODevice::WriteOnly | QIODevice::Truncate))
            header.write(QByteArray(kHeader) + "\r\n");
    }
}

QString CPictureMove::BackupDescription(const QString& oldDescription, const QString& title) {
    const QString folder = BackupFolder(m_nick);
    CAppPathes::MakeSureDir(folder);
    const QString path =
        picmove::MakeUniqueFilePath(folder + u'/' + picmove::SafeFileNamePart(title) + QStringLiteral(".txt"));
    // The name is one component by construction; the check keeps it so whatever the title held.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty() || QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != canonicalFolder)
        CXException(QString::fromLatin1(kProgressFileSource), __LINE__)
            .Throw(QStringLiteral("DISKERR_CREATE_WRITING_FILE"), path,
                   QStringLiteral("The backup file would lie outside the backup folder."));
    QByteArray bytes;
    bytes.reserve(oldDescription.size() * 2);
    for (const QChar c : oldDescription) {
        const char16_t unit = qToLittleEndian(char16_t(c.unicode()));
        bytes.append(reinterpret_cast<const char*>(&unit), 2);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        CXException(QString::fromLatin1(kProgressFileSource), __LINE__)
            .Throw(QStringLiteral("DISKERR_CREATE_WRITING_FILE"), path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();  // a backup cut short is no backup
        CXException(QString::fromLatin1(kProgressFileSource), __LINE__)
            .Throw(QStringLiteral("DISKERR_WRITE_FILE"), path, reason);
    }
    file.close();
    Log(FormatStringText(&SStringTexts::PicMoveGoodsDescBackupInfo, {title, path}));
    return path;
}
