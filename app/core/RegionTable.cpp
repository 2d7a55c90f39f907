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

// Endings of province, city and district names that addresses write or leave out: "北京" for "北京市",
// "广西" for "广西壮族自治区", "阿克苏" for "阿克苏地区", "恩施州" for "恩施土家族苗族自治州", "海淀" for
// "海淀区". Longer endings first, so that "自治区" goes before "区".
constexpr const char16_t* kNameEndings[] = {
    u"维吾尔自治区", u"壮族自治区", u"回族自治区", u"特别行政区", u"自治区", u"自治州", u"自治县", u"自治旗", u"地区",
    u"林区",         u"特区",       u"省",         u"市",         u"盟",     u"州",     u"区",     u"县",     u"旗",
};

// The name without its ending; a name whose stem would be a single character keeps its ending ("城区",
// "盂县"), because one character names too many places.
QStringView StemOf(QStringView name) {
    for (const char16_t* ending : kNameEndings) {
        const QStringView e(ending);
        if (name.size() - e.size() >= 2 && name.endsWith(e))
            return name.left(name.size() - e.size());
    }
    return name;
}

// The entry a written name stands for: the one of the same name (letter case aside); else the one
// whose name has the same stem ("北京" / "北京市", "朝阳" / "朝阳区"); else the one whose name begins
// with the written stem ("内蒙古" / "内蒙古自治区", "延边州" / "延边朝鲜族自治州"). A form that fits
// two entries ("临夏" beside 临夏市 and 临夏县) stands for none: a wrong region is worse than a coarser one.
const SRegionNode* FindByName(const std::vector<SRegionNode>& nodes, const QString& written) {
    const QStringView name = QStringView(written).trimmed();
    if (name.isEmpty())
        return nullptr;
    for (const SRegionNode& node : nodes)
        if (node.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &node;
    const QStringView stem = StemOf(name);
    const SRegionNode* found = nullptr;
    int sameStem = 0;
    for (const SRegionNode& node : nodes)
        if (!node.Name.isEmpty() && StemOf(node.Name).compare(stem, Qt::CaseInsensitive) == 0) {
            found = &node;
            ++sameStem;
        }
    if (sameStem > 0)
        return sameStem == 1 ? found : nullptr;
    if (stem.size() < 2)
        return nullptr;
    int prefixed = 0;
    for (const SRegionNode& node : nodes)
        if (node.Name.startsWith(stem, Qt::CaseInsensitive)) {
            found = &node;
            ++prefixed;
        }
    return prefixed == 1 ? found : nullptr;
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
        // A municipality's one city level, written "市辖区", "县" or left empty.
        const QString placeholder = city.trimmed();
        if (p->Children.size() == 1 &&
            (placeholder.isEmpty() || placeholder == QStringLiteral("市辖区") || placeholder == QStringLiteral("县")))
            c = &p->Children.front();
        // A county-level city under the province itself, written in the district ("湖北省 /
        // 省直辖县级行政区划 / 仙桃市"): the table lists it as a city of the province.
        else if (const SRegionNode* direct = FindByName(p->Children, district))
            c = direct;
    }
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

QString JoinAddress(const QString& province, const QString& city, const QString& district, const QString& street) {
    const auto bare = [](const QString& name) {
        const QString trimmed = name.trimmed();
        return trimmed.endsWith(u'市') ? trimmed.chopped(1) : trimmed;
    };
    // The one name written is the fuller of the two.
    if (!city.isEmpty() && bare(city) == bare(province))
        return (city.size() > province.size() ? city : province) + district + street;
    return province + city + district + street;
}
