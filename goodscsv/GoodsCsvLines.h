#pragma once
// Reading a goods CSV file line by line, and splitting a row into its fields. Used by the import on its
// worker thread; one reader per file.
//
// A line ends at a line feed; a carriage return right before it belongs to the line end. Lines are read
// whole, however long: a long description never turns into a row of its own. The reader hands back the
// line end it consumed, so that a row whose quoted text spans lines keeps its line breaks.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

class QIODevice;

class CGoodsCsvLineReader {
public:
    // `unicode`: UTF-16LE text (the byte-order mark already read); otherwise the ANSI code page.
    CGoodsCsvLineReader(QIODevice& device, bool unicode);

    // False when the file is at its end before any byte of a new line. The line end is not part of
    // `line`; `lineEnd` receives it ("\n", "\r\n", or empty for the file's last line without one).
    // A failing read raises CXException (DISKERR_READ_FILE).
    bool ReadLine(QString& line, QString& lineEnd);
    // Bytes of the file consumed by the lines read so far, the byte-order mark included.
    int64_t Position() const { return m_position; }

private:
    bool Fill();

    QIODevice& m_device;
    bool m_unicode;
    QByteArray m_buffer;
    qsizetype m_start = 0;
    bool m_atEnd = false;
    int64_t m_position = 0;
};

namespace goodscsv {

// The raw fields of a row split at the separator. A field that begins with a double quote runs to its
// closing quote (two double quotes inside stand for one), so separators and line breaks inside it do not
// split it; the quotes stay in the field. Sets `open` when the row ends inside a quoted field: the row
// goes on in the next line.
QStringList SplitCsvRow(const QString& row, QChar separator, bool& open);
// The fields SplitCsvRow gives, as views into the row (valid while the row lives unchanged) in place of
// copies; returns `open`.
bool SplitCsvRowViews(QStringView row, QChar separator, std::vector<QStringView>& fields);

// Whether the line holds nothing but separators.
bool IsBlankCsvLine(const QString& line, QChar separator);

}  // namespace goodscsv
