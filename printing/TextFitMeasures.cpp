#include "printing/TextFitMeasures.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <memory>

namespace {

// What a character's advance may miss in any case: layouts place glyphs in 64ths of a pixel.
constexpr double kLeastSlack = 1.0 / 32;
// The most the advances of a text may miss its layout's width, as a share of it, where nothing was
// measured yet (kerning pulls pairs of letters together by a fraction of their width).
constexpr double kMostMissed = 0.15;

// A character's advance, and how far its glyph reaches past it (0 for most).
struct SCharMeasures {
    double Advance = 0;
    double Overhang = 0;
};

// The measures of a block of 256 characters, found by the low byte: a text's characters come from a few
// blocks, and a prediction looks each of its characters up at every size it tries.
struct SCharBlock {
    std::array<SCharMeasures, 256> Characters;
    std::bitset<256> Measured;
};

// A font at one pixel size: its line's height and the measures of the characters asked for so far.
struct SSizeMeasures {
    QFont Given;  // the font asked for, at whatever size
    int Pixels = 0;
    QFont Font;  // at the pixel size
    double LineHeight = 0;
    std::array<std::unique_ptr<SCharBlock>, 256> Blocks;
};

// The measures of the sizes used last, for every label of every page: a form's labels share a few
// fonts, and a fitted text tries a few sizes of them. Found by the font asked for and the size: the copies
// of a label's font share its data, which makes them equal at a glance, where a font set to the size
// would be a new font each time.
SSizeMeasures& MeasuresAt(const QFont& font, int pixels) {
    static std::vector<std::unique_ptr<SSizeMeasures>> kept;
    constexpr size_t kKeptSizes = 64;
    for (const auto& measures : kept)
        if (measures->Pixels == pixels && measures->Given == font)
            return *measures;
    if (kept.size() >= kKeptSizes)
        kept.erase(kept.begin());
    auto measures = std::make_unique<SSizeMeasures>();
    measures->Given = font;
    measures->Pixels = pixels;
    measures->Font = font;
    measures->Font.setPixelSize(pixels);
    const QFontMetricsF metrics(measures->Font);
    // A laid-out line is as high as the font's ascent and descent, rounded up.
    measures->LineHeight = std::ceil(metrics.ascent() + metrics.descent());
    kept.push_back(std::move(measures));
    return *kept.back();
}

// A character's measures read from the font at the size, kept for the next look-up; a pair of surrogates
// is measured each time (rare enough), and its second half measures nothing.
SCharMeasures MeasureCharacter(SSizeMeasures& measures, const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isLowSurrogate())
        return {};
    if (c.isHighSurrogate())
        return {i + 1 < text.size() ? QFontMetricsF(measures.Font).horizontalAdvance(text.mid(i, 2)) : 0, 0};
    std::unique_ptr<SCharBlock>& block = measures.Blocks[c.unicode() >> 8];
    if (!block)
        block = std::make_unique<SCharBlock>();
    const size_t at = c.unicode() & 0xFF;
    const QFontMetricsF metrics(measures.Font);
    block->Characters[at] = {metrics.horizontalAdvance(c), std::max(0.0, -metrics.rightBearing(c))};
    block->Measured[at] = true;
    return block->Characters[at];
}

inline SCharMeasures MeasuresOf(SSizeMeasures& measures, const QString& text, qsizetype i) {
    const char16_t c = text.utf16()[i];
    const SCharBlock* block = measures.Blocks[c >> 8].get();
    if (block && block->Measured[c & 0xFF])
        return block->Characters[c & 0xFF];
    return MeasureCharacter(measures, text, i);
}

}  // namespace

CTextFitMeasures::CTextFitMeasures(const QFont& font, const QString& text)
    : m_font(font),
      m_text(text),
      m_kinds(size_t(text.size()), 0),
      m_basePixels(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size(); at = breaks.toNextBoundary())
        m_kinds[size_t(at)] |= kBreakBefore;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        uint8_t& kind = m_kinds[size_t(i)];
        if (c == QChar::LineSeparator)
            kind |= kHardBreak;
        // As the layout takes them: white space that is not a no-break space.
        else if (c.isSpace() && c.decompositionTag() != QChar::NoBreak)
            kind |= kSpace;
        if (!c.isLowSurrogate() && c.category() != QChar::Mark_NonSpacing)
            kind |= kCluster;
    }
}

double CTextFitMeasures::ShareOfBox(const QFont& font, const QString& text, QSize box) {
    const int pixels = font.pixelSize();
    if (pixels <= 0 || box.width() <= 0)
        return 1;
    SSizeMeasures& measures = MeasuresAt(font, pixels);
    const int lines = int(box.height() / std::max(1.0, measures.LineHeight));
    double total = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        total += MeasuresOf(measures, text, i).Advance;
    return lines > 0 ? total / (double(lines) * box.width()) : 1;
}

bool CTextFitMeasures::CalibrateFrom(const QTextLayout& layout) {
    const int pixels = layout.font().pixelSize();
    if (pixels <= 0 || layout.text() != m_text) {
        // A font given in points has no size the measures could be taken at exactly: a wide margin.
        const bool grew = m_slackPerChar < 0.5;
        m_slackPerChar = std::max(m_slackPerChar, 0.5);
        return grew;
    }
    SSizeMeasures& base = MeasuresAt(m_font, pixels);
    const double allowed = SlackAt(pixels);
    double overhang = 0;
    for (qsizetype i = 0; i < m_text.size(); ++i)
        overhang = std::max(overhang, MeasuresOf(base, m_text, i).Overhang);
    const double reach = Reach(overhang);
    double slack = 0;
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        qsizetype end = std::min<qsizetype>(line.textStart() + line.textLength(), m_text.size());
        while (end > line.textStart() && (m_kinds[size_t(end - 1)] & (kSpace | kHardBreak)))
            --end;
        double advances = 0;
        int characters = 0;
        for (qsizetype i = line.textStart(); i < end; ++i) {
            advances += MeasuresOf(base, m_text, i).Advance;
            ++characters;
        }
        // What the advances missed beyond the reach of the line's last glyph, which the layout counts in;
        // twice that per character, as another line may hold more of what is missed.
        const double wider = line.naturalTextWidth() - advances;
        const double missed = wider < 0 ? -wider : std::max(0.0, wider - reach);
        if (characters > 0)
            slack = std::max(slack, 2 * missed / characters);
        if (line.height() > base.LineHeight + 0.01)
            m_taller = true;
        m_tallestLineRatio = std::max(m_tallestLineRatio, line.height() / pixels);
    }
    if (slack <= allowed)
        return false;
    // Kept for the size measured at, and scaled with the size for the others.
    m_basePixels = pixels;
    m_slackPerChar = slack;
    return true;
}

double CTextFitMeasures::Reach(double largestOverhang) {
    // A pixel more than the glyphs' own: the layout's measure of a glyph's reach is rounded otherwise.
    return 1 + largestOverhang;
}

double CTextFitMeasures::SlackAt(int pixels) const {
    return std::max(kLeastSlack, m_slackPerChar * pixels / std::max(1, m_basePixels));
}

void CTextFitMeasures::TakeMarginsFrom(const CTextFitMeasures& other) {
    m_slackPerChar = std::max(m_slackPerChar, other.m_slackPerChar * m_basePixels / std::max(1, other.m_basePixels));
    m_taller = m_taller || other.m_taller;
    m_tallestLineRatio = std::max(m_tallestLineRatio, other.m_tallestLineRatio);
}

int CTextFitMeasures::CountLines(const std::vector<double>& advances, double width, double slack, double reach,
                                 ECloseCalls calls, int enough) const {
    const size_t n = advances.size();
    // Whether text of that width and number of characters stays within the line. The advances may miss
    // by `slack` a character, and the line's last glyph may reach up to `reach` past its advance, which
    // the layout counts in: a decision within that margin is taken as `calls` says.
    const auto within = [&](double used, int characters) {
        const double margin = slack * characters;
        if (used + reach + margin <= width)
            return true;
        if (used - margin > width)
            return false;
        return calls == ECloseCalls::Fit;
    };
    // One line from `start` as the layout fills it: word by word (or character by character); the first
    // word stays whatever its width, and spaces at the line's end take no room. Returns where the next
    // line starts; `overflow` tells whether the line came out wider than the width.
    const auto fill = [&](size_t start, bool anywhere, bool& overflow) {
        double used = 0;
        int characters = 0;
        double spaces = 0;
        int spaceCharacters = 0;
        size_t i = start;
        while (i < n) {
            const uint8_t kind = m_kinds[i];
            if (kind & kHardBreak) {
                ++i;
                break;
            }
            if (kind & kSpace) {
                spaces += advances[i++];
                ++spaceCharacters;
                continue;
            }
            size_t end = i + 1;
            double unit = advances[i];
            const uint8_t ends = anywhere ? kCluster | kSpace | kHardBreak : kBreakBefore | kSpace | kHardBreak;
            while (end < n && !(m_kinds[end] & ends))
                unit += advances[end++];
            const int unitCharacters = spaceCharacters + int(end - i);
            if (characters > 0 && !within(used + spaces + unit, characters + unitCharacters))
                break;
            used += spaces + unit;
            characters += unitCharacters;
            spaces = 0;
            spaceCharacters = 0;
            i = end;
        }
        overflow = !anywhere && characters > 0 && !within(used, characters);
        return i;
    };
    int lines = 0;
    size_t i = 0;
    while (i < n && lines <= enough) {
        ++lines;
        bool overflow = false;
        const size_t next = fill(i, false, overflow);
        // A line wider than the width, its first word too long, is laid out again breaking anywhere.
        i = overflow ? fill(i, true, overflow) : next;
    }
    return lines;
}

EFitPrediction CTextFitMeasures::Predict(int pixels, QSize box) const {
    if (pixels <= 0 || box.width() <= 0 || box.height() <= 0)
        return EFitPrediction::DoesNotFit;
    SSizeMeasures& measures = MeasuresAt(m_font, pixels);
    std::vector<double>& advances = m_advances;
    advances.resize(size_t(m_text.size()));
    double overhang = 0;
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const SCharMeasures character = MeasuresOf(measures, m_text, i);
        advances[size_t(i)] = character.Advance;
        overhang = std::max(overhang, character.Overhang);
    }
    const double slack = SlackAt(pixels);
    const double reach = Reach(overhang);
    // Every line is at least the font's own line high; a line with a taller face's characters may be
    // higher, as it was at the base size.
    const double lowest = measures.LineHeight;
    const double highest = m_taller ? std::max(lowest, std::ceil(m_tallestLineRatio * pixels) + 1) : lowest;
    const int mostLines = int(box.height() / std::max(1.0, lowest));
    if (mostLines <= 0)
        return EFitPrediction::DoesNotFit;
    const double width = std::max(1, box.width());
    // The layout breaks its lines where the measures, each decision within the margin taken as fitting,
    // break them or later, and where they break them with each such decision taken as not fitting or
    // earlier: wider characters never end a line later.
    if (CountLines(advances, width, slack, reach, ECloseCalls::Fit, mostLines) > mostLines)
        return EFitPrediction::DoesNotFit;
    const int surelyRoom = int(box.height() / std::max(1.0, highest));
    return CountLines(advances, width, slack, reach, ECloseCalls::Break, surelyRoom) <= surelyRoom
               ? EFitPrediction::Fits
               : EFitPrediction::TooClose;
}
