#pragma once
// The descriptions of the goods one batch change works on, and the four changes the description pages
// make to them: search and replace, cutting the head or the tail at a found piece of source, adding a
// head and a tail, and new content in place of every description.
//
// Two sets, one description per goods in the batch's order: the stored descriptions and the working ones
// that the change made and the save stores. A search looks in each description written as the goods
// editor's source view shows it (NormalizeHtml) first, so that a piece of source copied from the editor is
// found; only when no goods has it there are the stored descriptions searched. A goods the change leaves
// as it was keeps its stored description byte for byte: the normalised form serves the search only, and a
// description is taken from it only where a match changed it.
//
// Every change starts again from the stored descriptions, so the changes of one page never add up with
// those of another or with an earlier run. Plain values; one thread at a time.

#include "batchedit/DescriptionMatch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace batchedit {

enum class EDescCut {
    Head,  // everything before the first match goes
    Tail,  // everything after the last match goes
};

class CDescriptionBatch {
public:
    using Normaliser = std::function<QString(const QString&)>;

    // The normaliser defaults to NormalizedHtml (batchedit/NormalizeHtml.h).
    explicit CDescriptionBatch(const QStringList& stored);
    CDescriptionBatch(const QStringList& stored, const Normaliser& normalise);

    int Count() const { return int(m_stored.size()); }
    const QStringList& Stored() const { return m_stored; }
    const QStringList& Working() const { return m_working; }
    // Whether the last search found nothing in the normalised descriptions and went on in the stored ones.
    bool SearchedStored() const { return m_searchedStored; }
    // The goods whose working description differs from the stored one.
    int ChangedCount() const;

    // Working := stored.
    void Restore();

    // Finds `search` (normalised first, the stored descriptions when no goods has it there) and replaces
    // every match by `replacement`. Gives each goods' matches, in the set they were found in; an empty
    // search finds nothing and restores.
    std::vector<MatchList> SearchReplace(const QString& search, const QString& replacement,
                                         const SDescSearchOptions& options);
    // Finds `found` as SearchReplace does and cuts every description that has it at its first match (head)
    // or after its last (tail); the found source stays.
    std::vector<MatchList> DeletePart(const QString& found, EDescCut cut, const SDescSearchOptions& options);
    // head + description + tail, nothing in between.
    void AddHeadTail(const QString& head, const QString& tail);
    // Every description := content; an empty content changes nothing.
    void UseNewContent(const QString& content);

private:
    std::vector<MatchList> SearchAndChange(const QString& search, const SDescSearchOptions& options,
                                           const std::function<QString(const QString&, const MatchList&)>& change);

    QStringList m_stored;
    QStringList m_working;
    Normaliser m_normalise;
    bool m_searchedStored = false;
};

// "%d  " and the title: the preview's list entry of the goods at `position` (from 0), numbered from 1 as the
// goods list numbers it.
QString DescPreviewListEntry(int position, const QString& title);

}  // namespace batchedit
