// Date-time texts: any text reads as a time within the type's range or as the fall-back; a time it read,
// written in the program's format and read again, gives the same local time text. Any format text is
// safe for the formatters.

#include "FuzzCheck.h"
#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include "common/DateTime.h"

namespace {

constexpr CTime kLatestTime = 32'535'215'999;  // 3000-12-31 23:59:59 UTC

}  // namespace

int FuzzDateTime(const uint8_t* data, size_t size) {
    const QString text = fuzz::TextFromBytes(std::string(reinterpret_cast<const char*>(data), size));
    const std::string quoted = FuzzQuote(text.toStdString());
    const QString format = QString::fromLatin1(kLocalDateTimeFormat);

    CTime time = -1;
    const bool read = TryParseDateTime(text, time);
    FUZZ_CHECK(ParseDateTime(text) == time, "the two readers disagree on " + quoted);
    if (!read) {
        FUZZ_CHECK(time == ParseDateTime(QStringLiteral("1980-01-01 00:00:00")), "no fall-back for " + quoted);
        return 0;
    }
    FUZZ_CHECK(time >= 0 && time <= kLatestTime, "a time outside the range from " + quoted);

    // Written and read again, the local time stays (compared as text, so that a wall-clock hour that a
    // daylight-saving change repeats may come back as either of its instants).
    const QString written = FormatTime(format, time);
    CTime again = -1;
    FUZZ_CHECK(TryParseDateTime(written, again), "a written time does not read back: " + written.toStdString());
    FUZZ_CHECK(FormatTime(format, again) == written,
               "a written time reads back as another: " + written.toStdString() + " from " + quoted);

    // The text as a format: without a '%' it comes out as it stands.
    const QString local = FormatTime(text, time);
    const QString utc = FormatUtcTime(text, time);
    if (!text.contains(u'%'))
        FUZZ_CHECK(local == text && utc == text, "a format without fields changed: " + quoted);
    return 0;
}
