#pragma once
// What tells, without laying a wrapped text out, whether it fits a box at a pixel size of its font: the
// text's break opportunities, and the advances of its characters and the height of a line at each size,
// read from the font (not shaped) and kept per font and size for later texts. A layout shapes the whole
// text for every size it is made in; these measures cost a look-up per character and break the lines as
// the layout does (word by word, a word longer than a line anywhere, spaces at a line's end taking no room).
//
// The measures come with a margin: characters drawn together may stand closer than their advances say
// (kerning) or round otherwise, and a line's last glyph may reach past its advance, which the layout
// counts in. So a prediction is one of three: fits, does not fit, or too close to tell, which only a
// layout settles. The lines are counted twice: with every break decision within the margin taken as
// fitting (the layout's lines end there or earlier, so a text too tall even then does not fit) and with
// every such decision taken as not fitting (the layout's lines end there or later). The
// margin is taken from the text's own layouts (CalibrateFrom): a caller lays out the size it finds, and
// searches again when that layout shows the measures missed by more than was allowed for.
//
// Used by the drawing of print items (printing/PrintItems.cpp). Needs a QGuiApplication (fonts); UI thread
// only.

#include <QFont>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class QTextLayout;

enum class EFitPrediction { Fits, DoesNotFit, TooClose };

class CTextFitMeasures {
public:
    // The text as it is laid out (its line breaks as line separators) in the font (a pixel size).
    CTextFitMeasures(const QFont& font, const QString& text);

    // How much of the box's lines the text's characters take side by side in the font (a pixel size): a
    // text taking a small share fits or nearly so and is best laid out at once.
    static double ShareOfBox(const QFont& font, const QString& text, QSize box);

    // Takes the margin from a layout of this text in the font at any pixel size (its lines as far as they
    // were laid out): how far the characters' advances missed each line's width, and how tall its lines
    // were beside the font's own line. True when the advances missed by more than the margin allowed for
    // until then: what was predicted not to fit may fit.
    bool CalibrateFrom(const QTextLayout& layout);
    // Takes the other text's margins where they are wider: the same characters in another order (a text's
    // lines run on) miss what they missed there.
    void TakeMarginsFrom(const CTextFitMeasures& other);

    // Whether the whole text fits the box at the pixel size.
    EFitPrediction Predict(int pixels, QSize box) const;

private:
    enum ECharKind : uint8_t {
        kBreakBefore = 0x1,  // a line may break before this character
        kSpace = 0x2,        // takes no room at a line's end
        kHardBreak = 0x4,    // a line separator: the line ends after it
        kCluster = 0x8,      // starts a character of its own (not the second half of a pair or a mark)
    };
    // What an advance may miss per character at the size.
    double SlackAt(int pixels) const;
    // How a break decision within the margin is taken: as fitting, which gives the fewest lines the text
    // may take, or as not fitting, which gives the most.
    enum class ECloseCalls { Fit, Break };
    // Lines the text takes in the width as the layout breaks it, each decision within the margin taken
    // as `calls` says; the count stops once it passes `enough`.
    int CountLines(const std::vector<double>& advances, double width, double slack, double reach, ECloseCalls calls,
                   int enough) const;
    // How far past its advance a line's last glyph may reach, as the layout counts it.
    static double Reach(double largestOverhang);

    QFont m_font;
    QString m_text;
    std::vector<uint8_t> m_kinds;
    int m_basePixels = 0;
    double m_slackPerChar = 0;               // what an advance was seen to miss per character, at the base size
    double m_tallestLineRatio = 0;           // the tallest line laid out, per pixel of its size
    bool m_taller = false;                   // a line laid out was taller than the font's own line
    mutable std::vector<double> m_advances;  // the advances at the size predicted last, kept for their room
};
