// The goods CSV reader. First byte: bit 0 picks a UTF-16LE file (else the ANSI code page), bit 1 the TAB
// separator (else the comma), the other bits how many bytes the file gives per read; the rest is the file.
// - The line reader, however the file trickles in, gives the lines of a plain split of the bytes at their
//   line feeds, each decoded alone, with the line end it consumed and the position after it.
// - For each line, both row splitters give the same fields as a plain reading a character at a time, and
//   the fields joined at the separator are the line again.
// - The fields' texts, each quoted and joined into a row, split and unquote to the same texts.
// - The picture, video and SKU lists of each field read, written and read again give the same units.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "goodscsv/GoodsCsvFormat.h"
#include "goodscsv/GoodsCsvLines.h"
#include "platform/AnsiCodec.h"

#include <QIODevice>
#include <QStringView>

#include <algorithm>

namespace {

std::string CsvQuote(const QString& text) { return FuzzQuote(text.toStdString()); }

// A file that gives at most `step` bytes per read, as a pipe or a slow disk may.
class CTrickleDevice : public QIODevice {
public:
    CTrickleDevice(const QByteArray& bytes, qint64 step) : m_bytes(bytes), m_step(step) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 take = std::min({maxSize, m_step, qint64(m_bytes.size()) - m_at});
        std::copy_n(m_bytes.constData() + m_at, take, data);
        m_at += take;
        return take;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_step;
    qint64 m_at = 0;
};

struct SCsvLine {
    QString text;
    QString end;
    int64_t position = 0;
};

// The lines of the bytes split at each line feed (a whole UTF-16 unit in a Unicode file), each decoded
// alone; an odd last byte of a Unicode file is no character.
std::vector<SCsvLine> PlainLines(const QByteArray& bytes, bool unicode) {
    std::vector<SCsvLine> lines;
    const qsizetype unit = unicode ? 2 : 1;
    const qsizetype usable = bytes.size() - bytes.size() % unit;
    qsizetype start = 0;
    for (qsizetype at = 0; at < usable; at += unit) {
        const bool feed = bytes[at] == '\n' && (!unicode || bytes[at + 1] == '\0');
        if (!feed && at + unit < usable)
            continue;
        qsizetype end = feed ? at : usable;
        SCsvLine line;
        if (feed) {
            line.end = QStringLiteral("\n");
            if (end - unit >= start && bytes[end - unit] == '\r' && (!unicode || bytes[end - unit + 1] == '\0')) {
                end -= unit;
                line.end = QStringLiteral("\r\n");
            }
        }
        const QByteArray piece = bytes.mid(start, end - start);
        line.text = unicode ? QString(reinterpret_cast<const QChar*>(piece.constData()), piece.size() / 2)
                            : platform::FromAnsi(piece.constData(), piece.size());
        start = feed ? at + unit : bytes.size();
        line.position = start;
        lines.push_back(line);
    }
    return lines;
}

// The fields of a row read a character at a time: a field that begins with a quote runs to the quote
// that is not doubled; quotes elsewhere are characters. Quotes stay in the fields.
QStringList PlainFields(const QString& row, QChar separator, bool& open) {
    QStringList fields;
    QString field;
    bool quoted = false;
    bool afterClose = false;
    open = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        if (quoted) {
            field += c;
            if (c == u'"') {
                if (i + 1 < row.size() && row[i + 1] == u'"') {
                    field += row[++i];
                } else {
                    quoted = false;
                    afterClose = true;
                }
            }
            continue;
        }
        if (c == separator) {
            fields << field;
            field.clear();
            afterClose = false;
            continue;
        }
        if (c == u'"' && field.isEmpty() && !afterClose)
            quoted = true;
        field += c;
    }
    open = quoted;
    fields << field;
    return fields;
}

// The text CsvUnquote gives back for a text that was quoted: the control characters it drops left out.
QString WithoutDroppedControls(const QString& text) {
    QString kept;
    for (const QChar c : text)
        if (c.unicode() > 20 || c == u'\t' || c == u'\n' || c == u'\r')
            kept += c;
    return kept;
}

void CheckListCodecs(const QString& text) {
    std::vector<SPicUnit> pictures;
    goodscsv::PicturesFromCsv(text, pictures);
    std::vector<SPicUnit> picturesAgain;
    goodscsv::PicturesFromCsv(goodscsv::PicturesToCsv(pictures), picturesAgain);
    FUZZ_CHECK(picturesAgain.size() == pictures.size(), "pictures written and read again: " + CsvQuote(text));
    for (std::size_t i = 0; i < std::min(pictures.size(), picturesAgain.size()); ++i) {
        const SPicUnit& a = pictures[i];
        const SPicUnit& b = picturesAgain[i];
        FUZZ_CHECK(a.Name == b.Name && a.Type == b.Type && a.PicIndex == b.PicIndex && a.Properties == b.Properties &&
                       a.Url == b.Url && a.ImgStatus == b.ImgStatus,
                   "a picture written and read again changed: " + CsvQuote(text));
    }

    std::vector<SVideoUnit> videos;
    goodscsv::VideosFromCsv(text, videos);
    std::vector<SVideoUnit> videosAgain;
    goodscsv::VideosFromCsv(goodscsv::VideosToCsv(videos), videosAgain);
    FUZZ_CHECK(videosAgain.size() == videos.size(), "videos written and read again: " + CsvQuote(text));
    for (std::size_t i = 0; i < std::min(videos.size(), videosAgain.size()); ++i) {
        const SVideoUnit& a = videos[i];
        const SVideoUnit& b = videosAgain[i];
        FUZZ_CHECK(a.VideoId == b.VideoId && a.VideoPreviewName == b.VideoPreviewName && a.VideoURL == b.VideoURL &&
                       a.VideoStatus == b.VideoStatus,
                   "a video written and read again changed: " + CsvQuote(text));
    }

    std::vector<SSkuUnit> skus;
    goodscsv::SkusFromCsv(text, skus);
    std::vector<SSkuUnit> skusAgain;
    goodscsv::SkusFromCsv(goodscsv::SkusToCsv(skus), skusAgain);
    FUZZ_CHECK(skusAgain.size() == skus.size(), "SKUs written and read again: " + CsvQuote(text));
    for (std::size_t i = 0; i < std::min(skus.size(), skusAgain.size()); ++i) {
        const SSkuUnit& a = skus[i];
        const SSkuUnit& b = skusAgain[i];
        // Prices are written with six decimals.
        FUZZ_CHECK(goodscsv::CsvFractionText(a.Price) == goodscsv::CsvFractionText(b.Price) &&
                       a.Quantity == b.Quantity && a.Outcode == b.Outcode && a.Properties == b.Properties &&
                       a.Extension == b.Extension && (a.Extension != u"1" || a.Properties_name == b.Properties_name),
                   "an SKU written and read again changed: " + CsvQuote(text));
    }
}

void CheckRow(const QString& row, QChar separator) {
    bool open = false;
    const QStringList fields = goodscsv::SplitCsvRow(row, separator, open);
    std::vector<QStringView> views;
    const bool viewsOpen = goodscsv::SplitCsvRowViews(row, separator, views);
    bool plainOpen = false;
    const QStringList plain = PlainFields(row, separator, plainOpen);
    FUZZ_CHECK(open == viewsOpen && open == plainOpen, "the splitters disagree on an open row: " + CsvQuote(row));
    FUZZ_CHECK(fields == plain, "the row splitter and a plain reading disagree: " + CsvQuote(row));
    FUZZ_CHECK(std::equal(fields.begin(), fields.end(), views.begin(), views.end()),
               "the two row splitters disagree: " + CsvQuote(row));
    FUZZ_CHECK(fields.join(separator) == row, "the fields joined are not the row: " + CsvQuote(row));

    // What the writer makes of the fields' texts reads back as those texts.
    QStringList texts;
    QString quotedRow;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        texts << goodscsv::CsvUnquote(fields[i]);
        if (i > 0)
            quotedRow += separator;
        quotedRow += goodscsv::CsvQuotedField(texts.back());
    }
    bool quotedOpen = false;
    const QStringList quotedFields = goodscsv::SplitCsvRow(quotedRow, separator, quotedOpen);
    FUZZ_CHECK(!quotedOpen && quotedFields.size() == texts.size(),
               "a row of quoted fields does not split into them: " + CsvQuote(quotedRow));
    for (qsizetype i = 0; i < std::min(quotedFields.size(), texts.size()); ++i)
        FUZZ_CHECK(goodscsv::CsvUnquote(quotedFields[i]) == WithoutDroppedControls(texts[i]),
                   "a quoted field does not unquote to its text: " + CsvQuote(texts[i]));

    for (const QString& text : texts)
        CheckListCodecs(text);
}

}  // namespace

int FuzzGoodsCsv(const uint8_t* data, size_t size) {
    CFuzzInput input(data, size);
    const uint8_t mode = input.Byte();
    const bool unicode = (mode & 1) != 0;
    const QChar separator = (mode & 2) != 0 ? QChar(u'\t') : QChar(u',');
    const qint64 step = (mode >> 2) + 1;
    const std::string rest = input.Rest();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));

    const std::vector<SCsvLine> expected = PlainLines(bytes, unicode);
    CTrickleDevice device(bytes, step);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    CGoodsCsvLineReader reader(device, unicode);
    QString line;
    QString lineEnd;
    std::size_t count = 0;
    while (reader.ReadLine(line, lineEnd)) {
        FUZZ_CHECK(count < expected.size(), "the line reader reads more lines than there are: " + FuzzQuote(rest));
        if (count >= expected.size())
            return 0;
        const SCsvLine& plain = expected[count++];
        FUZZ_CHECK(line == plain.text && lineEnd == plain.end,
                   "line " + std::to_string(count) + " differs from a plain split: " + FuzzQuote(rest));
        FUZZ_CHECK(reader.Position() == plain.position,
                   "the position after line " + std::to_string(count) + " is off: " + FuzzQuote(rest));
        CheckRow(line, separator);
    }
    FUZZ_CHECK(count == expected.size(), "the line reader misses lines: " + FuzzQuote(rest));
    return 0;
}
