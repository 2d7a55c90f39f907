#include "app/core/RegionTable.h"

#include "common/RegionTableHook.h"

namespace {

// An entry "name@code": the text before the first "@" is the name; without "@" it is all name.
SRegionNode NodeOf(const QString& entry) {
    const qsizetype at = entry.indexOf(u'@');
    if (at < 0)
        return {entry, QString(), {}};
    return {entry.left(at), entry.mid(at + 1), {}};
}

// Every piece of the text, empty ones included (a trailing "," adds an entry without a name), with the
// children the map lists under the piece's whole entry text.
std::vector<SRegionNode> NodesOf(const QString& text, const TextMap* children, const TextMap* grandChildren) {
    std::vector<SRegionNode> nodes;
    for (const QString& entry : text.split(u',')) {
        SRegionNode node = NodeOf(entry);
        if (children != nullptr) {
            const auto found = children->find(entry);
            if (found != children->end())
                node.Children = NodesOf(found->second, grandChildren, nullptr);
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

const SRegionNode* FindByName(const std::vector<SRegionNode>& nodes, const QString& name) {
    for (const SRegionNode& node : nodes)
        if (node.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &node;
    return nullptr;
}

const SRegionNode* NodeAt(const std::vector<SRegionNode>& nodes, int index) {
    return index >= 0 && static_cast<size_t>(index) < nodes.size() ? &nodes[static_cast<size_t>(index)] : nullptr;
}

void AppendNames(const std::vector<SRegionNode>& nodes, QStringList& names) {
    for (const SRegionNode& node : nodes)
        names << node.Name;
}

}  // namespace

CRegionTable& CRegionTable::Instance(const TextMap& states, const TextMap& provinces, const TextMap& cities) {
    static CRegionTable table(states, provinces, cities);
    return table;
}

CRegionTable::CRegionTable(const TextMap& states, const TextMap& provinces, const TextMap& cities) {
    Rebuild(states, provinces, cities);
}

void CRegionTable::Rebuild(const TextMap& states, const TextMap& provinces, const TextMap& cities) {
    const auto found = states.find(QStringLiteral("China"));
    m_provinces = NodesOf(found == states.end() ? QString() : found->second, &provinces, &cities);
}

void CRegionTable::GetProvinceNames(QStringList& names) const { AppendNames(m_provinces, names); }

void CRegionTable::GetCityNames(int province, QStringList& names) const {
    if (const SRegionNode* p = NodeAt(m_provinces, province))
        AppendNames(p->Children, names);
}

void CRegionTable::GetDistrictNames(int province, int city, QStringList& names) const {
    if (const SRegionNode* p = NodeAt(m_provinces, province))
        if (const SRegionNode* c = NodeAt(p->Children, city))
            AppendNames(c->Children, names);
}

void CRegionTable::GetAreaCode(int province, int city, int district, QString& code) const {
    code.clear();
    const SRegionNode* node = NodeAt(m_provinces, province);
    if (node != nullptr && city != -1) {
        node = NodeAt(node->Children, city);
        if (node != nullptr && district != -1)
            node = NodeAt(node->Children, district);
    }
    if (node != nullptr)
        code = node->Code;
}

void CRegionTable::FindAreaId(const QString& province, const QString& city, const QString& district,
                              QString& code) const {
    code.clear();
    const SRegionNode* p = FindByName(m_provinces, province);
    if (p == nullptr)
        return;
    const SRegionNode* c = FindByName(p->Children, city);
    if (c == nullptr) {
        code = p->Code;
        return;
    }
    const SRegionNode* d = FindByName(c->Children, district);
    code = d != nullptr ? d->Code : c->Code;
}

void InstallRegionTable() {
    InstallRegionTableBuilder([](const TextMap& states, const TextMap& provinces, const TextMap& cities) {
        CRegionTable::Instance(states, provinces, cities).Rebuild(states, provinces, cities);
    });
}
