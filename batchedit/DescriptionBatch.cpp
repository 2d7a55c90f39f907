/*
 * Applies one bulk edit to a list of goods descriptions, writing into m_working and never into
 * m_stored. Each change begins with Restore, so a second run replaces the first instead of
 * stacking on it. SearchReplace and DeletePart hand a callback to SearchAndChange, which searches
 * the normalised texts and falls back to the stored ones; AddHeadTail and UseNewContent write the
 * working texts directly. Both lists keep the same length and order, so one index names the same
 * goods in both.
 */
#include "batchedit/DescriptionBatch.h"

#include "batchedit/NormalizeHtml.h"

#include <algorithm>

namespace batchedit {

CDescriptionBatch::CDescriptionBatch(const QStringList& stored) : CDescriptionBatch(stored, &NormalizedHtml) {}

CDescriptionBatch::CDescriptionBatch(const QStringList& stored, const Normaliser& normalise)
    : m_stored(stored), m_working(stored), m_normalise(normalise) {}

int CDescriptionBatch::ChangedCount() const {
    int changed = 0;
    for (int i = 0; i < Count(); ++i)
        if (m_working[i] != m_stored[i])
            ++changed;
    return changed;
}

void CDescriptionBatch::Restore() { m_working = m_stored; }

// The matches passed to `change` and returned are indexes into the text that was searched and fit
// no other spelling of it; m_searchedStored tells the caller which text that was.
std::vector<MatchList> CDescriptionBatch::SearchAndChange(
    const QString& search, const SDescSearchOptions& options,
    const std::function<QString(const QString&, const MatchList&)>& change) {
    Restore();
    m_searchedStored = false;
    std::vector<MatchList> matches(static_cast<size_t>(Count()));
    if (search.isEmpty())
        return matches;
    // The normalised form of each description is made for the round and not kept: a batch of thousands
    // of goods would otherwise hold every description twice. Only what a match changed is kept.
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        const QString normalized = m_normalise(m_stored[i]);
        matches[i] = FindDescriptionMatches(normalized, search, options);
        if (matches[i].empty())
            continue;
        any = true;
        QString changed = change(normalized, matches[i]);
        // A change that gives back what was searched leaves the goods as it was stored.
        if (changed != normalized)
            m_working[i] = std::move(changed);
    }
    // One match in any goods ends the search here. A goods that has the search text only in its
    // stored spelling is then left unchanged, with an empty match list.
    if (any)
        return matches;
    // Set even if this second pass finds nothing either, so it is no sign of a match.
    m_searchedStored = true;
    for (int i = 0; i < Count(); ++i) {
        matches[i] = FindDescriptionMatches(m_stored[i], search, options);
        if (matches[i].empty())
            continue;
        QString changed = change(m_stored[i], matches[i]);
        if (changed != m_stored[i])
            m_working[i] = std::move(changed);
    }
    return matches;
}

std::vector<MatchList> CDescriptionBatch::SearchReplace(const QString& search, const QString& replacement,
                                                        const SDescSearchOptions& options) {
    return SearchAndChange(search, options, [&replacement](const QString& description, const MatchList& matches) {
        QString changed = description;
        ReplaceMatches(changed, replacement, matches);
        return changed;
    });
}

std::vector<MatchList> CDescriptionBatch::DeletePart(const QString& found, EDescCut cut,
                                                     const SDescSearchOptions& options) {
    return SearchAndChange(found, options, [cut](const QString& description, const MatchList& matches) {
        return cut == EDescCut::Head ? CutHeadBeforeFirstMatch(description, matches)
                                     : CutTailAfterLastMatch(description, matches);
    });
}

void CDescriptionBatch::AddHeadTail(const QString& head, const QString& tail) {
    Restore();
    if (head.isEmpty() && tail.isEmpty())
        return;
    for (QString& description : m_working)
        description = head + description + tail;
}

void CDescriptionBatch::UseNewContent(const QString& content) {
    Restore();
    // An empty content stops after the restore; going on would blank every description.
    if (content.isEmpty())
        return;
    for (QString& description : m_working)
        description = content;
}

// Position 0 with the title "Tea" gives "1  Tea".
QString DescPreviewListEntry(int position, const QString& title) {
    return QString::number(position + 1) + QStringLiteral("  ") + title;
}

}  // namespace batchedit
