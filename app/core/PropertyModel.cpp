/*
 * Holds the property form of a goods as two trees, key properties and other properties, and turns
 * the seller's edits into stored pairs and typed texts. Setting a category fills m_selectedPairs,
 * builds both trees from the category's records and lets the key values force others through
 * ApplySpuRelation. Edits go through OnItemChanged, which drops what hung below the old value,
 * loads what belongs to the new one and keeps m_inputValues in step. The getters read the trees
 * back. Seller and typed texts must be set before the category, because the build reads them.
 */
#include "app/core/PropertyModel.h"

#include "app/core/Categories.h"
#include "app/core/UserCategoriesMgr.h"
#include "common/MainLanguage.h"
#include "database/UserDB.h"

#include <QtEndian>

#include <algorithm>

namespace {

// Shown in batch editing where a property is to stay as it is. The code recognises such a value by
// kBatchKeepValueId or FromBatchText, not by comparing this text.
const QString kBatchText = QStringLiteral("不打算修改");

// Falls back to the built-in texts while no catalogue is loaded. The local reference keeps the
// catalogue alive until its string has been copied out.
QString StringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

QString OtherText() { return StringText(&SStringTexts::PropValueOther); }

// A value the goods holds that the category's list lacks (the member's reference data is older than the
// goods, or the value was withdrawn): an id of the marketplace, not damage or one of the model's marks.
bool IsUnlistedMarketValue(int32_t valueId) {
    return valueId > 0 && valueId != kCustomValueId && valueId != kBatchKeepValueId;
}

// Its entry: the seller sees that the goods holds a value, which one, and that the list lacks it.
QString UnlistedValueText(int32_t valueId) { return FormatStringText(&SStringTexts::PropValueUnlisted, {valueId}); }

QString LabelOf(const QString& name, bool required) {
    return required ? name + StringText(&SStringTexts::RequiredMark) : name;
}

// A property without a value list is typed by nature; one with a list takes typed text only when
// IsInputProp is exactly 1.
bool AcceptsInput(const CategoryPropertyRecord& property) {
    return property.IsEnumProp == 0 || property.IsInputProp == 1;
}

}  // namespace

// ---- items ------------------------------------------------------------------------------------------

bool SPropertyItem::HasValue() const {
    // A drop-down is judged by the entry it shows, not by Value: a Value that matches no entry
    // does not count, and GetPropertyPairs leaves it out. The batch entry and a ticked batch box
    // do count, so the writers filter them by id.
    switch (Kind) {
    case EPropertyItemKind::Choice:
        return ShownEntry >= 0 && ShownEntry < int32_t(Entries.size()) && !Entries[ShownEntry].Text.isEmpty();
    case EPropertyItemKind::CheckGroup:
        return std::any_of(Boxes.begin(), Boxes.end(), [](const SPropertyCheckBox& box) { return box.Checked; });
    case EPropertyItemKind::Text:
        return !Text.isEmpty();
    }
    return false;
}

// A text item answers the typed-value mark even when its text is empty. OnItemChanged depends on
// this: clearing a text must still run its loop to remove the stored text.
std::vector<int32_t> SPropertyItem::SelectedIds() const {
    std::vector<int32_t> ids;
    switch (Kind) {
    case EPropertyItemKind::Choice:
        if (Value != 0)
            ids.push_back(Value);
        break;
    case EPropertyItemKind::CheckGroup:
        for (const SPropertyCheckBox& box : Boxes)
            if (box.Checked)
                ids.push_back(box.ValueId);
        break;
    case EPropertyItemKind::Text:
        ids.push_back(kCustomValueId);
        break;
    }
    return ids;
}

// 0 stands for nothing chosen.
int32_t SPropertyItem::FirstSelectedId() const {
    const std::vector<int32_t> ids = SelectedIds();
    return ids.empty() ? 0 : ids.front();
}

QStringList SPropertyItem::SelectedTexts() const {
    QStringList texts;
    // Groups are read from their boxes here and other kinds through ValueText, which in turn calls
    // this method for groups. Each handles the kind the other passes on, so the two do not call
    // each other endlessly.
    if (Kind == EPropertyItemKind::CheckGroup) {
        for (const SPropertyCheckBox& box : Boxes)
            if (box.Checked)
                texts.append(box.Text);
    } else if (HasValue()) {
        texts.append(ValueText());
    }
    return texts;
}

QString SPropertyItem::ValueText() const {
    switch (Kind) {
    case EPropertyItemKind::Choice:
        return ShownEntry >= 0 && ShownEntry < int32_t(Entries.size()) ? Entries[ShownEntry].Text : QString();
    case EPropertyItemKind::CheckGroup:
        // Ticked boxes "Red" and "Blue" give "Red,Blue".
        return SelectedTexts().join(u',');
    case EPropertyItemKind::Text:
        return Text;
    }
    return QString();
}

// ---- the model --------------------------------------------------------------------------------------

CPropertyModel::CPropertyModel(ICategories& categories, CUserDB& store) : m_categories(categories), m_store(store) {
    // Both headers exist from here on, which is why the other methods use the tree pointers
    // without a null test.
    ResetTrees();
}

// Items that already exist keep their Required flag and label; the new seller shows in them only
// after the trees are built again.
void CPropertyModel::SetSeller(bool mallSeller, int32_t brandPropertyId) {
    m_mallSeller = mallSeller;
    m_brandPropertyId = brandPropertyId;
}

// Replaces both headers and with them the old items, so a pointer or reference to an earlier item
// is dead after this call. The held pairs and typed texts are not touched.
void CPropertyModel::ResetTrees() {
    m_keyTree = std::make_unique<SPropertyItem>();
    m_keyTree->PlainName = m_keyTree->Label = StringText(&SStringTexts::GoodsKeyProperty);
    m_otherTree = std::make_unique<SPropertyItem>();
    m_otherTree->PlainName = m_otherTree->Label = StringText(&SStringTexts::GoodsProperty);
}

// Trees that already stand do not change; the build reads these texts when it creates the items,
// so this call belongs before the category is set.
void CPropertyModel::SetInputProperties(const QString& ids, const QString& text) {
    ParseInputProps(ids, text, m_inputValues);
}

void CPropertyModel::GetInputProperties(QString& ids, QString& text) const {
    // Only what a property of the trees shows is written: typed values of ids the category does not
    // have (stale or malformed stored texts) would be saved unseen.
    InputValueMap shown;
    // Typed texts are keyed by root property, the ones below a root being part of the root's list,
    // so looking at the direct children of the headers is enough.
    for (const SPropertyItem* tree : {m_keyTree.get(), m_otherTree.get()})
        for (const auto& root : tree->Children)
            if (const auto it = m_inputValues.find(root->PropertyId); it != m_inputValues.end())
                shown.insert(*it);
    FormatInputProps(shown, ids, text);
}

void CPropertyModel::RegisterCategory(int64_t categoryId) {
    if (categoryId != 0)
        GetUserCategoriesMgr()->AddCategory(categoryId);
}

// Loads a goods with its stored pairs. m_categoryId has to be set before the two calls after it,
// since both look up the category's properties by it.
void CPropertyModel::SetCategoryWithPairs(int64_t categoryId, const QByteArray& properties) {
    RegisterCategory(categoryId);
    m_categoryId = categoryId;
    RebuildTrees(&properties, 0);
    m_unknownPairs = PairsOfUnknownProperties(properties);
}

// Mode 2 carries the present values over to the new trees; other modes start without held pairs,
// and mode 1 also adds the batch entries. The typed texts stay in m_inputValues in those other
// modes and appear where a property of the new category uses them.
void CPropertyModel::SetCategory(int64_t categoryId, int32_t mode) {
    RegisterCategory(categoryId);
    // The pairs of unknown properties belong to the goods' own category: another category, or a start
    // from nothing, leaves them behind.
    if (mode != 2 || categoryId != m_categoryId)
        m_unknownPairs.clear();
    // The mapping reads the trees of the old category, so it must run before m_categoryId changes
    // and RebuildTrees throws those trees away.
    if (mode == 2 && categoryId != m_categoryId) {
        MapPropertiesToCategory(m_categoryId, categoryId);
    } else if (mode == 2) {
        // The same category again: what the trees show now, with the seller's edits, is held.
        QByteArray current;
        GetPropertyPairs(current);
        ReadPairs(current);
    }
    m_categoryId = categoryId;
    RebuildTrees(nullptr, mode);
}

// Picks out the pairs whose property the category does not have, so that GetPropertyPairs can
// append them and a save does not lose them. Without a category no property is known, and the
// pairs that pass the id checks are all kept.
QByteArray CPropertyModel::PairsOfUnknownProperties(const QByteArray& properties) const {
    std::vector<std::pair<int32_t, int32_t>> known;
    if (m_categoryId != 0)
        m_store.GetAllPropertiesByCategory(m_categoryId, known);
    std::set<int32_t> knownIds;
    for (const auto& [propertyId, parentId] : known)
        knownIds.insert(propertyId);
    QByteArray unknown;
    // Only a pair that can name a property of the marketplace is kept: ids below 1, and the typed value's
    // mark in a property's place, are damage no save should carry on.
    for (qsizetype at = 0; at + 8 <= properties.size(); at += 8) {
        // A record is eight bytes, property id then value id, both little-endian: 01 00 00 00 05
        // 00 00 00 is property 1 with value 5. A tail shorter than eight bytes is ignored.
        const int32_t propertyId = qFromLittleEndian<int32_t>(properties.constData() + at);
        const int32_t valueId = qFromLittleEndian<int32_t>(properties.constData() + at + 4);
        if (propertyId > 0 && propertyId != kCustomValueId && valueId > 0 && !knownIds.count(propertyId))
            unknown.append(properties.constData() + at, 8);
    }
    return unknown;
}

void CPropertyModel::ReadPairs(const QByteArray& properties) {
    // The blob's raw pairs: typed-value pairs matter here, they choose "其他" below a value.
    m_selectedPairs.clear();
    const char* data = properties.constData();
    for (qsizetype at = 0; at + 8 <= properties.size(); at += 8)
        m_selectedPairs.emplace(qFromLittleEndian<int32_t>(data + at), qFromLittleEndian<int32_t>(data + at + 4));
}

// Builds both trees for m_categoryId from the held pairs. In mode 2 SetCategory has already
// prepared m_selectedPairs, so they are left alone; otherwise they are read from the argument, and
// a null argument empties them.
void CPropertyModel::RebuildTrees(const QByteArray* properties, int32_t mode) {
    if (mode != 2)
        ReadPairs(properties ? *properties : QByteArray());
    ResetTrees();
    // AddPropertyItems fills this again for the new category; names left from the old one would
    // give its template fields to properties with the same id.
    m_childTemplates.clear();
    if (m_categoryId == 0)
        return;
    std::vector<CategoryPropertyRecord> roots;
    std::multimap<int32_t, CategoryPropertyValueRecord> values;
    m_categories.GetCategoryProperties(m_categoryId, roots, values);
    // Equal sort orders are settled by property id, so the form keeps one fixed order whatever
    // order the records arrive in.
    std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) {
        return a.SortOrder != b.SortOrder ? a.SortOrder < b.SortOrder : a.PropertyId < b.PropertyId;
    });
    // While this is set LoadChildProperties does not apply the relation after adding key children.
    // The trees are still incomplete then, and the single call after the loop sees the full set of
    // key values.
    m_building = true;
    for (const CategoryPropertyRecord& property : roots)
        AddPropertyItems(property, values, mode);
    m_building = false;
    ApplySpuRelation(true);
}

// Appends an item below its parent. Children are held by unique_ptr, so the returned reference
// stays valid when more siblings are added.
SPropertyItem& CPropertyModel::AddItem(SPropertyItem& parent, const CategoryPropertyRecord& property, bool required,
                                       EPropertyItemKind kind) {
    auto item = std::make_unique<SPropertyItem>();
    item->PropertyId = property.PropertyId;
    item->PlainName = property.AliasName;
    // The required mark goes into the label alone. PlainName stays bare because it is compared
    // with other names and written into typed texts.
    item->Label = LabelOf(property.AliasName, required);
    item->Required = required;
    item->Key = property.KeyProperty != 0;
    // A root property has level 0, its children level 1 and so on. The level also gives the place
    // of a typed text in the root's list, so it must match the depth.
    item->Level = parent.IsHeader() ? 0 : parent.Level + 1;
    item->Kind = kind;
    item->IsInputProp = property.IsInputProp == 1;
    item->Parent = &parent;
    parent.Children.push_back(std::move(item));
    return *parent.Children.back();
}

void CPropertyModel::FillEntries(SPropertyItem& item, const CategoryPropertyRecord& property,
                                 const std::multimap<int32_t, CategoryPropertyValueRecord>& values) {
    const auto [first, last] = values.equal_range(property.PropertyId);
    for (auto it = first; it != last; ++it) {
        const CategoryPropertyValueRecord& value = it->second;
        // The alias is what the seller sees. An entry also keeps the plain ValueName, which goes
        // into the typed texts and is used to find the value in another category.
        const QString text = value.ValueName_Alias.isEmpty() ? value.ValueName : value.ValueName_Alias;
        if (item.Kind == EPropertyItemKind::CheckGroup)
            item.Boxes.push_back({text, value.ValueId, false});
        else
            item.Entries.push_back({text, value.ValueName, value.ValueId});
    }
    // The typed choice goes last, after the values of the list. AddUnlistedEntry counts on finding
    // it to place its own entry before it.
    if (property.IsInputProp == 1) {
        if (item.Kind == EPropertyItemKind::CheckGroup)
            item.Boxes.push_back({OtherText(), kCustomValueId, false});
        else
            item.Entries.push_back({OtherText(), OtherText(), kCustomValueId});
    }
}

// The pairs are ordered by property and then by value, so the search starts at the property's
// first pair and ends at the next property. With (5,2), (5,9) and (7,1) held, property 5 gives 2
// and 9. The result is therefore in ascending order, not in the order the goods stored them.
std::vector<int32_t> CPropertyModel::HeldValues(int32_t propertyId) const {
    std::vector<int32_t> held;
    for (auto it = m_selectedPairs.lower_bound({propertyId, INT32_MIN});
         it != m_selectedPairs.end() && it->first == propertyId; ++it)
        held.push_back(it->second);
    return held;
}

void CPropertyModel::AddPropertyItems(const CategoryPropertyRecord& property,
                                      const std::multimap<int32_t, CategoryPropertyValueRecord>& values, int32_t mode) {
    // Sale properties get no item in these trees, so GetPropertyPairs does not write them from
    // here.
    if (property.SellProperty != 0)
        return;
    // For a mall seller a key property is required even when the category does not say so.
    const bool required = property.Required != 0 || (m_mallSeller && property.KeyProperty != 0);
    // The template names the typed fields that follow a typed value, one for each level:
    // "Series;Model" puts Series below the typed value and Model below Series.
    if (AcceptsInput(property) && !property.ChildTemplate.isEmpty())
        m_childTemplates[property.PropertyId] = property.ChildTemplate.split(u';');
    SPropertyItem& header = property.KeyProperty != 0 ? *m_keyTree : *m_otherTree;
    const bool batch = mode == 1;
    const int32_t pid = property.PropertyId;
    const bool hasValues = values.count(pid) > 0;
    const std::vector<int32_t> held = HeldValues(pid);
    // Searches the category's records, not the item's entries, so the typed mark is not listed
    // here even when the item offers "其他".
    const auto listed = [&](int32_t vid) {
        const auto [first, last] = values.equal_range(pid);
        return std::any_of(first, last, [&](const auto& entry) { return entry.second.ValueId == vid; });
    };

    if (property.IsEnumProp != 0 && property.MultiSelect != 0) {
        SPropertyItem& item = AddItem(header, property, required, EPropertyItemKind::CheckGroup);
        // Put in before FillEntries so that it stands first, and ticked from the start: an
        // untouched group in a batch changes nothing.
        if (batch && hasValues)
            item.Boxes.push_back({kBatchText, kBatchKeepValueId, true});
        FillEntries(item, property, values);
        for (SPropertyCheckBox& box : item.Boxes) {
            if (box.ValueId == kCustomValueId) {
                // This box follows the typed text and not the held pairs: a typed-value pair
                // without a stored text leaves it unticked.
                box.Checked = m_inputValues.count(pid) > 0;
                if (box.Checked)
                    AddCustomInputItem(pid, item);
            } else if (box.ValueId != kBatchKeepValueId &&
                       std::find(held.begin(), held.end(), box.ValueId) != held.end()) {
                box.Checked = true;
                // The child properties go into item.Children while the loop runs over item.Boxes,
                // so adding them does not disturb the loop.
                LoadChildProperties(pid, box.ValueId, item);
            }
        }
        // Values the goods holds that the list lacks are boxes of their own, ticked: shown, they are
        // written back as they were, and the seller may untick them.
        for (const int32_t vid : held)
            if (IsUnlistedMarketValue(vid) && !listed(vid))
                item.Boxes.push_back({UnlistedValueText(vid), vid, true});
        return;
    }
    if (property.IsEnumProp != 0) {
        SPropertyItem& item = AddItem(header, property, required, EPropertyItemKind::Choice);
        if (batch && hasValues) {
            item.Entries.push_back({kBatchText, kBatchText, kBatchKeepValueId});
            item.ShownEntry = 0;
            item.Value = kBatchKeepValueId;
        }
        FillEntries(item, property, values);
        if (held.empty())
            return;
        // A drop-down shows one value. When several are held, the one with the lowest id is taken,
        // since HeldValues is in ascending order.
        const int32_t vid = held.front();
        if (property.IsInputProp == 1 && !listed(vid)) {
            // Must come before the line that sets Value, because ChooseCustom puts the typed mark
            // there. Afterwards the item shows "其他" while Value still carries the stored id.
            ChooseCustom(item, pid);
            if (vid != kCustomValueId)
                item.Value = vid;  // a stored value the list lacks is written back as it was
            return;
        }
        // Reached when the property takes no typed text, so a value the list lacks needs an entry
        // of its own to be seen.
        if (IsUnlistedMarketValue(vid) && !listed(vid))
            AddUnlistedEntry(item, vid);
        item.Value = vid;
        for (size_t i = 0; i < item.Entries.size(); ++i)
            if (item.Entries[i].ValueId == vid)
                item.ShownEntry = int32_t(i);
        // Held values of the child properties are picked up in the same call, so a stored chain of
        // choices is rebuilt down to its end.
        LoadChildProperties(pid, vid, item);
        if (IsMallBrand(item) && item.ShownEntry >= 0 && BrandWithoutChildren(pid, vid) && m_inputValues.count(pid) &&
            !m_inputValues[pid].isEmpty())
            AddTemplateInputItems(item, pid);
        return;
    }
    SPropertyItem& item = AddItem(header, property, required, EPropertyItemKind::Text);
    if (batch) {
        item.Text = kBatchText;
        item.FromBatchText = true;
    }
    if (const auto it = m_inputValues.find(pid); it != m_inputValues.end() && !it->second.isEmpty())
        item.Text = it->second.front().left(kTypedValueMaxLength);
    // A mall seller's typed key text needs its id, because CollectKeyPairs reports that id for the
    // product lookup.
    if (m_mallSeller && item.Key)
        LookUpEditKey(item);
}

void CPropertyModel::AddUnlistedEntry(SPropertyItem& item, int32_t valueId) {
    // Before "其他", so that the list's own values and the typed value keep their places.
    const auto other = std::find_if(item.Entries.begin(), item.Entries.end(),
                                    [](const SPropertyEntry& entry) { return entry.ValueId == kCustomValueId; });
    const QString text = UnlistedValueText(valueId);
    // Without "其他" the search ends at the end of the list and the entry is appended. Later entries
    // move by one place, so callers set ShownEntry after this call and not before.
    item.Entries.insert(other, {text, text, valueId});
}

// Switches an item to "其他" and makes sure its text field exists. An item has entries or boxes
// according to its kind, so one of the two loops finds nothing.
void CPropertyModel::ChooseCustom(SPropertyItem& item, int32_t rootPropertyId) {
    for (size_t i = 0; i < item.Entries.size(); ++i)
        if (item.Entries[i].ValueId == kCustomValueId) {
            item.ShownEntry = int32_t(i);
            item.Value = kCustomValueId;
        }
    for (SPropertyCheckBox& box : item.Boxes)
        if (box.ValueId == kCustomValueId)
            box.Checked = true;
    // Tested first so that a second call does not add a second text field; an existing field keeps
    // its text.
    if (!TypedValueItem(item))
        AddCustomInputItem(rootPropertyId, item);
}

void CPropertyModel::LookUpEditKey(SPropertyItem& item) {
    // -1 marks an empty text, for which the store is not asked.
    item.EditKeyId =
        item.Text.isEmpty() ? -1 : m_store.GetEditKeyPropertyValue(m_categoryId, item.PropertyId, item.Text);
}

bool CPropertyModel::IsMallBrand(const SPropertyItem& item) const {
    // The typed and template items below the brand carry the same property id; the level test
    // keeps them out.
    return m_mallSeller && item.Level == 0 && item.PropertyId == m_brandPropertyId;
}

// True when the category gives this brand no child properties and lists the brand with
// BusinessBrand 0. A value that the list lacks gives false.
bool CPropertyModel::BrandWithoutChildren(int32_t propertyId, int32_t valueId) {
    std::vector<CategoryPropertyRecord> children;
    std::multimap<int32_t, CategoryPropertyValueRecord> childValues;
    m_categories.GetAdditionalProperties(m_categoryId, propertyId, valueId, children, childValues);
    if (!children.empty())
        return false;
    std::vector<CategoryPropertyRecord> roots;
    std::multimap<int32_t, CategoryPropertyValueRecord> values;
    m_categories.GetCategoryProperties(m_categoryId, roots, values);
    const auto [first, last] = values.equal_range(propertyId);
    for (auto it = first; it != last; ++it)
        if (it->second.ValueId == valueId)
            return it->second.BusinessBrand == 0;
    return false;
}

// Adds the properties that appear once this value is chosen, gives them their held values and goes
// on below those values. The two marks name no value of the marketplace and so have no children.
// The level test ends the recursion at kMaxPropertyLevel.
void CPropertyModel::LoadChildProperties(int32_t propertyId, int32_t valueId, SPropertyItem& item) {
    if (valueId == kCustomValueId || valueId == kBatchKeepValueId || item.Level + 1 > kMaxPropertyLevel)
        return;
    std::vector<CategoryPropertyRecord> children;
    std::multimap<int32_t, CategoryPropertyValueRecord> values;
    m_categories.GetAdditionalProperties(m_categoryId, propertyId, valueId, children, values);
    // Typed texts are stored under the root property whatever the depth, so the root's id is
    // handed on instead of the child's.
    const int32_t rootPid = RootOf(item).PropertyId;
    bool keyChild = false;
    for (const CategoryPropertyRecord& property : children) {
        // A child takes Required from its parent item and not from its own record, and is built as
        // a drop-down whatever the record says.
        SPropertyItem& child = AddItem(item, property, item.Required, EPropertyItemKind::Choice);
        // Remembers which value brought the child. A group can have several values ticked, and
        // RemoveChildren uses this to tell whose children are still wanted.
        child.ParentValueId = valueId;
        FillEntries(child, property, values);
        keyChild = keyChild || child.Key;
        const std::vector<int32_t> held = HeldValues(property.PropertyId);
        if (held.empty())
            continue;
        const int32_t vid = held.front();
        // Searches the child's entries, "其他" included, unlike the test for root properties. A held
        // typed mark is thus listed when the child offers "其他", and goes on to the branch below
        // that adds its text field.
        const bool listed = std::any_of(child.Entries.begin(), child.Entries.end(),
                                        [&](const SPropertyEntry& entry) { return entry.ValueId == vid; });
        if (!listed && property.IsInputProp == 1) {
            // ChooseCustom sets Value to the typed mark, so the stored id is put back after it and
            // not before.
            ChooseCustom(child, rootPid);
            child.Value = vid;
            continue;
        }
        if (!listed && IsUnlistedMarketValue(vid))
            AddUnlistedEntry(child, vid);
        child.Value = vid;
        for (size_t i = 0; i < child.Entries.size(); ++i)
            if (child.Entries[i].ValueId == vid)
                child.ShownEntry = int32_t(i);
        if (vid == kCustomValueId) {
            if (!TypedValueItem(child))
                AddCustomInputItem(rootPid, child);
        } else {
            LoadChildProperties(property.PropertyId, vid, child);
        }
    }
    // A new key child that holds a value changes the key pairs, so the forced values are worked
    // out again. During a build RebuildTrees does this once at the end.
    if (keyChild && !m_building)
        ApplySpuRelation(false);
}

// Adds the text field below an item that shows "其他". It repeats the parent's property id, because
// the typed value belongs to the same property; TypedValue tells the two apart.
SPropertyItem& CPropertyModel::AddCustomInputItem(int32_t rootPropertyId, SPropertyItem& parent) {
    auto item = std::make_unique<SPropertyItem>();
    item->PropertyId = parent.PropertyId;
    item->PlainName = parent.PlainName;
    item->Label = parent.Label;
    item->Required = parent.Required;
    item->Key = parent.Key;
    item->Level = parent.Level + 1;
    item->Kind = EPropertyItemKind::Text;
    item->TypedValue = true;
    item->Parent = &parent;
    // A root's list reads text, name, text, name, text, so the text for level n stands at 2 * n. A
    // field below the root reads place 0, one below a child of level 1 reads place 2.
    const qsizetype at = 2 * qsizetype(parent.Level);
    const auto it = m_inputValues.find(rootPropertyId);
    const bool known = it != m_inputValues.end() && at < it->second.size();
    if (known)
        item->Text = it->second[at].left(kTypedValueMaxLength);
    parent.Children.push_back(std::move(item));
    SPropertyItem& added = *parent.Children.back();
    // The template fields below appear only when a typed text is stored. For a new empty field
    // they come later, when OnItemChanged sees a text.
    if (known) {
        if (m_mallSeller && added.Key)
            LookUpEditKey(added);
        AddTemplateInputItems(added, rootPropertyId);
    }
    return added;
}

// Adds the next named text field below a typed one and calls itself as long as texts are stored.
// With the template "Series;Model" and the list A1, Series, S2, the field holding A1 at level 1
// gets Series with S2, and that one gets an empty Model, where the recursion stops.
void CPropertyModel::AddTemplateInputItems(SPropertyItem& item, int32_t rootPropertyId, int32_t overrideId) {
    const auto names = m_childTemplates.find(rootPropertyId);
    const int32_t level = item.Level;
    // The item's level picks the template name, the first name belonging to level 1. A root, a
    // level beyond the last name and a level beyond the depth limit get no field.
    if (names == m_childTemplates.end() || level < 1 || level > names->second.size() ||
        level + 1 > kMaxPropertyLevel + 1)
        return;
    auto child = std::make_unique<SPropertyItem>();
    // A non-zero overrideId takes the place of the property id, serves as the field's key id too
    // and is passed down to the fields below.
    child->PropertyId = overrideId != 0 ? overrideId : item.PropertyId;
    if (overrideId != 0)
        child->EditKeyId = overrideId;
    child->PlainName = names->second[level - 1];
    child->Label = LabelOf(child->PlainName, item.Required);
    child->Required = item.Required;
    child->Key = item.Key;
    child->Level = level + 1;
    child->Kind = EPropertyItemKind::Text;
    child->TemplateLevel = level;
    child->Parent = &item;
    // The name of this level stands at 2 * level - 1 in the list and its text one place later.
    const qsizetype at = 2 * qsizetype(level);
    const auto it = m_inputValues.find(rootPropertyId);
    const bool known = it != m_inputValues.end() && at < it->second.size();
    if (known)
        child->Text = it->second[at].left(kTypedValueMaxLength);
    item.Children.push_back(std::move(child));
    if (known)
        AddTemplateInputItems(*item.Children.back(), rootPropertyId, overrideId);
}

SPropertyItem* CPropertyModel::TypedValueItem(SPropertyItem& item) {
    for (const auto& child : item.Children)
        if (child->TypedValue)
            return child.get();
    return nullptr;
}

// Climbs until the parent is a tree header. A header itself has no parent and would be returned as
// it is.
SPropertyItem& CPropertyModel::RootOf(SPropertyItem& item) {
    SPropertyItem* at = &item;
    while (at->Parent && !at->Parent->IsHeader())
        at = at->Parent;
    return *at;
}

// Visits a parent before its children and leaves out the item it starts from, so a tree can be
// passed without its header being visited.
void CPropertyModel::Walk(const SPropertyItem& item, const std::function<void(const SPropertyItem&)>& visit) {
    for (const auto& child : item.Children) {
        visit(*child);
        Walk(*child, visit);
    }
}

// The children are walked after the visit, so a visitor may clear the children of the item it is
// given, as ClearForcedItems does. It must not change the list that holds the item, since the loop
// is running over it.
void CPropertyModel::WalkMutable(SPropertyItem& item, const std::function<void(SPropertyItem&)>& visit) {
    for (const auto& child : item.Children) {
        visit(*child);
        WalkMutable(*child, visit);
    }
}

// Typed items are passed over because they share their parent's id. Template items share it as
// well and are told apart by templateLevel; 0 asks for the property itself. The key tree is
// searched first and the first match wins.
SPropertyItem* CPropertyModel::FindItem(int32_t propertyId, int32_t templateLevel) {
    SPropertyItem* found = nullptr;
    for (SPropertyItem* tree : {m_keyTree.get(), m_otherTree.get()})
        WalkMutable(*tree, [&](SPropertyItem& item) {
            if (!found && item.PropertyId == propertyId && item.TemplateLevel == templateLevel && !item.TypedValue)
                found = &item;
        });
    return found;
}

// ---- edits ------------------------------------------------------------------------------------------

void CPropertyModel::SelectValue(SPropertyItem& item, int32_t valueId) {
    // Taken before the change, since OnItemChanged decides by comparing the old selection with the
    // new one. The id should be one of the entries: with another, Value would change while
    // ShownEntry stayed.
    const std::vector<int32_t> before = item.SelectedIds();
    item.Value = valueId;
    for (size_t i = 0; i < item.Entries.size(); ++i)
        if (item.Entries[i].ValueId == valueId)
            item.ShownEntry = int32_t(i);
    OnItemChanged(item, before);
}

void CPropertyModel::SetChecked(SPropertyItem& item, int32_t valueId, bool checked) {
    const std::vector<int32_t> before = item.SelectedIds();
    // The batch box and the real values exclude each other: ticking the batch box clears the
    // others, and ticking a real value clears the batch box. Unticking the last value does not
    // tick the batch box again.
    const bool hasBatchBox = std::any_of(item.Boxes.begin(), item.Boxes.end(),
                                         [](const SPropertyCheckBox& box) { return box.ValueId == kBatchKeepValueId; });
    for (SPropertyCheckBox& box : item.Boxes) {
        if (box.ValueId == valueId)
            box.Checked = checked;
        else if (checked && valueId == kBatchKeepValueId)
            box.Checked = false;
        else if (checked && hasBatchBox && box.ValueId == kBatchKeepValueId)
            box.Checked = false;
    }
    OnItemChanged(item, before);
}

void CPropertyModel::SetText(SPropertyItem& item, const QString& text) {
    const std::vector<int32_t> before = item.SelectedIds();
    item.Text = text.left(kTypedValueMaxLength);
    // Once the seller has typed, the text counts as a value and is written, even if it happens to
    // equal the batch text.
    item.FromBatchText = false;
    OnItemChanged(item, before);
}

void CPropertyModel::RemoveChildren(SPropertyItem& item) {
    // Every child goes: child properties of the earlier value, the typed-value item and its template
    // items. Pairs held for a removed child property are forgotten unless the value that shows it is
    // still chosen (another checked box), so that it comes back with its value and nothing else does.
    const std::vector<int32_t> selected = item.SelectedIds();
    for (const auto& child : item.Children) {
        // Typed and template items have no ParentValueId, so they never count as staying.
        const bool stays = child->ParentValueId != 0 &&
                           std::find(selected.begin(), selected.end(), child->ParentValueId) != selected.end();
        const auto forget = [&](const SPropertyItem& removed) {
            // These items share the id of the property above them, whose held pairs must survive
            // their removal.
            if (removed.TypedValue || removed.TemplateLevel > 0)
                return;
            for (auto it = m_selectedPairs.lower_bound({removed.PropertyId, INT32_MIN});
                 it != m_selectedPairs.end() && it->first == removed.PropertyId;)
                it = m_selectedPairs.erase(it);
            // What the removed item shows now is written back, not what was held earlier, so the
            // seller's edits below a value that is still ticked come back when its children are
            // loaded again.
            if (stays)
                for (const int32_t vid : removed.SelectedIds())
                    m_selectedPairs.emplace(removed.PropertyId, vid);
        };
        forget(*child);
        // Deeper items follow the decision made for the child above them.
        Walk(*child, forget);
    }
    // Destroys the items, so the caller must not keep a pointer to anything below this one.
    item.Children.clear();
}

// Writes the root's list anew from the items, in the form the two methods that add text fields
// read: own text first, then name and text for each level. A typed A1 with Series S2 below it
// gives A1, Series, S2.
void CPropertyModel::RebuildInputFromChain(SPropertyItem& root, int32_t rootPropertyId) {
    QStringList chain;
    SPropertyItem* at = &root;
    if (SPropertyItem* typed = TypedValueItem(root)) {
        chain.append(typed->Text);
        at = typed;
    } else {
        chain.append(root.ValueText());
    }
    // Follows the first child at each step, as the chain of typed and template fields has one item
    // per level.
    while (!at->Children.empty()) {
        at = at->Children.front().get();
        if (at->Kind == EPropertyItemKind::Choice) {
            if (at->Value == kCustomValueId)
                continue;
            const bool shown = at->ShownEntry >= 0 && at->ShownEntry < int32_t(at->Entries.size());
            chain.append(at->PlainName);
            // The marketplace's own value name is stored, not the alias the seller sees.
            chain.append(shown ? at->Entries[at->ShownEntry].PlainName : QString());
        } else if (!at->TypedValue) {
            chain.append(at->PlainName);
            chain.append(at->ValueText());
        } else {
            chain.append(at->Text);
        }
    }
    // The whole list is replaced, so texts of fields that no longer exist disappear with it.
    m_inputValues[rootPropertyId] = chain;
}

// The common end of the three edit methods: it expects the item to hold its new value already and
// gets the old selection as an argument. It removes the old children, adds those of the new
// selection, drops typed texts that no longer belong to a choice and, for a key item, applies the
// product relation again.
void CPropertyModel::OnItemChanged(SPropertyItem& item, const std::vector<int32_t>& before) {
    const std::vector<int32_t> selected = item.SelectedIds();
    // A drop-down that shows the value it showed changed nothing; a typed value changes with its text.
    // A group compares all its boxes: a second box leaves the first one where it was.
    if (item.Kind == EPropertyItemKind::Choice && selected == before && !selected.empty() &&
        selected.front() != kCustomValueId)
        return;
    if (item.Kind == EPropertyItemKind::CheckGroup && selected == before)
        return;
    // Must come before new children are added, because it empties the whole list. It reads the new
    // selection to decide which held pairs survive.
    RemoveChildren(item);
    SPropertyItem& root = RootOf(item);
    const int32_t rootPid = root.PropertyId;
    const bool subItem = item.TypedValue || item.TemplateLevel > 0;
    bool mallBrandSet = false;
    for (const int32_t vid : selected) {
        // Leaving a property as it is brings no children and no text field.
        if (vid == kBatchKeepValueId)
            continue;
        if (vid != kCustomValueId) {
            if (IsMallBrand(item) && BrandWithoutChildren(item.PropertyId, vid)) {
                m_inputValues[rootPid] = QStringList{item.ValueText()};
                AddTemplateInputItems(item, rootPid);
                mallBrandSet = true;
            } else {
                LoadChildProperties(item.PropertyId, vid, item);
            }
            continue;
        }
        if (item.Kind != EPropertyItemKind::Text) {
            // Erased first because AddCustomInputItem fills its field from this list; a freshly
            // chosen "其他" is to start empty.
            m_inputValues.erase(rootPid);
            AddCustomInputItem(rootPid, item);
            continue;
        }
        if (m_mallSeller && item.Key)
            LookUpEditKey(item);
        if (!subItem) {
            if (item.Level == 0) {
                // An empty text removes the entry instead of storing an empty one, so the code
                // that looks for a typed text finds none.
                if (item.Text.isEmpty())
                    m_inputValues.erase(rootPid);
                else
                    m_inputValues[rootPid] = QStringList{item.Text};
            }
            continue;
        }
        if (root.Kind == EPropertyItemKind::CheckGroup) {
            if (!item.Text.isEmpty())
                m_inputValues[rootPid] = QStringList{item.Text};
            else
                m_inputValues.erase(rootPid);
        } else {
            // RemoveChildren has already cut the fields below the edited one, so the rebuilt list
            // ends with this text. Changing A1 in the list A1, Series, S2 to B1 leaves B1 alone.
            RebuildInputFromChain(root, rootPid);
        }
        // The next template field appears only once this one has a text. It starts empty, as the
        // list written just above ends here.
        if (!item.Text.isEmpty())
            AddTemplateInputItems(item, rootPid);
    }
    if (selected.empty() && item.Kind == EPropertyItemKind::Choice) {
        if (IsMallBrand(item))
            RebuildInputFromChain(root, rootPid);
        else
            m_inputValues.erase(rootPid);
    }
    const bool hadCustom = std::find(before.begin(), before.end(), kCustomValueId) != before.end();
    const bool hasCustom = std::find(selected.begin(), selected.end(), kCustomValueId) != selected.end();
    // A group whose typed box is not ticked must not keep a typed text, which would otherwise be
    // saved unseen.
    if (item.Kind == EPropertyItemKind::CheckGroup && !hasCustom && &item == &root)
        m_inputValues.erase(rootPid);
    // For a drop-down the typed texts go when the root itself took a listed value, or when a child
    // left its typed value. A child that goes from one listed value to another leaves the root's
    // list alone.
    if (item.Kind == EPropertyItemKind::Choice && !hasCustom && !mallBrandSet && (&item == &root || hadCustom))
        m_inputValues.erase(rootPid);
    if (item.Key)
        ApplySpuRelation(false);
}

// ---- the encodings ----------------------------------------------------------------------------------

void CPropertyModel::GetPropertyPairs(QByteArray& properties) const {
    // Writes the trees back in the form ReadPairs reads. The output is cleared first, so pairs the
    // caller had in it are lost.
    properties.clear();
    const auto append = [&](int32_t pid, int32_t vid) {
        char record[8];
        // The byte order is fixed whatever the machine: property 258 with value 1 becomes 02 01 00
        // 00 01 00 00 00.
        qToLittleEndian<int32_t>(pid, record);
        qToLittleEndian<int32_t>(vid, record + 4);
        properties.append(record, 8);
    };
    for (const SPropertyItem* tree : {m_keyTree.get(), m_otherTree.get()})
        Walk(*tree, [&](const SPropertyItem& item) {
            if (!item.HasValue())
                return;
            // A text yields just the typed mark under its property; the text itself leaves through
            // GetInputProperties, so a save needs both methods. A field that still shows the batch
            // text yields nothing.
            if (item.Kind == EPropertyItemKind::Text) {
                if (!item.FromBatchText)
                    append(item.PropertyId, kCustomValueId);
                return;
            }
            // A drop-down on "其他" that still carries a stored id writes that id, so a value the
            // list lacks survives a save.
            for (const int32_t vid : item.SelectedIds())
                if (vid != kBatchKeepValueId)
                    append(item.PropertyId, vid);
        });
    properties.append(m_unknownPairs);
}

void CPropertyModel::GetEditedProperties(std::vector<SEditedProperty>& edited) const {
    // Gives one row for an item without a value (value id -1 and an empty text), one row for a
    // drop-down or text, and one for each ticked box of a group. The batch marks are included
    // here, although GetPropertyPairs leaves them out.
    edited.clear();
    for (const SPropertyItem* tree : {m_keyTree.get(), m_otherTree.get()})
        Walk(*tree, [&](const SPropertyItem& item) {
            if (item.PropertyId == -1)
                return;
            if (!item.HasValue()) {
                edited.push_back({item.PropertyId, -1, item.Level, QString()});
            } else if (item.Kind == EPropertyItemKind::CheckGroup) {
                for (const SPropertyCheckBox& box : item.Boxes)
                    if (box.Checked)
                        edited.push_back({item.PropertyId, box.ValueId, item.Level, box.Text});
            } else {
                edited.push_back({item.PropertyId, item.FirstSelectedId(), item.Level, item.ValueText()});
            }
        });
}

QString CPropertyModel::GetConditionText() const {
    // PlainName is compared because the label may carry the required mark. Only root items of the
    // other tree are looked at, and the first match is returned even if its text is empty.
    for (const auto& item : m_otherTree->Children)
        if (item->PlainName == QStringLiteral("成色") || item->PlainName == QStringLiteral("宝贝成色"))
            return item->ValueText();
    return QString();
}

QStringList CPropertyModel::GetMissingRequiredNames() const {
    // A value the goods holds that the category's list lacks (a brand of the marketplace that is not
    // among a mall seller's own brands) shows as "其他" with an empty typed field, yet the goods has that
    // value and writes it back: the empty field is not a value the seller left out.
    const auto holdsUnlistedValue = [](const SPropertyItem& item) {
        const SPropertyItem* parent = item.Parent;
        return item.TypedValue && parent && parent->Kind == EPropertyItemKind::Choice && parent->Value != 0 &&
               parent->Value != kCustomValueId && parent->Value != kBatchKeepValueId;
    };
    QStringList names;
    for (const SPropertyItem* tree : {m_keyTree.get(), m_otherTree.get()})
        Walk(*tree, [&](const SPropertyItem& item) {
            // Typed fields inherit Required, so "其他" without a text is reported through its empty
            // field, under the property's own name.
            if (item.Required && !item.HasValue() && !holdsUnlistedValue(item))
                names.append(item.PlainName);
        });
    return names;
}

// ---- standard products ------------------------------------------------------------------------------

PropertyPairMap CPropertyModel::CollectKeyPairs() const {
    // Gathers the pairs that name a standard product. A drop-down on "其他" adds no pair for its
    // mark; the text field below it supplies the pair, with EditKeyId as the value.
    PropertyPairMap pairs;
    Walk(*m_keyTree, [&](const SPropertyItem& item) {
        if (!item.Key || !item.HasValue())
            return;
        if (item.Kind == EPropertyItemKind::Text) {
            pairs.emplace(item.PropertyId, item.EditKeyId);
            return;
        }
        for (const int32_t vid : item.SelectedIds())
            if (vid != kCustomValueId && vid != kBatchKeepValueId)
                pairs.emplace(item.PropertyId, vid);
    });
    return pairs;
}

void CPropertyModel::ApplySpuRelation(bool fresh) {
    // A fresh tree holds no forced values yet, so forgetting the old pairs is enough. Otherwise
    // the items the last relation filled are emptied first, while m_forcedPairs still tells which
    // they are.
    if (fresh) {
        m_forcedPairs.clear();
    } else {
        ClearForcedItems();
    }
    const PropertyPairMap keyPairs = CollectKeyPairs();
    if (keyPairs.empty() || m_categoryId == 0)
        return;
    m_forcedPairs.clear();
    std::vector<std::pair<int32_t, int32_t>> forced;
    m_relationDescription.clear();
    m_categories.GetForceValue(m_categoryId, keyPairs, forced, m_relationDescription);
    if (forced.empty())
        return;
    for (const auto& [pid, vid] : forced)
        m_forcedPairs.emplace(pid, vid);
    // The forced values replace what the items held, children included.
    std::vector<SPropertyItem*> targets;
    WalkMutable(*m_otherTree, [&](SPropertyItem& item) {
        // Key items are left out because their values brought the relation about. Typed and
        // template items carry the id of the property above them and would be matched by mistake.
        if (m_forcedPairs.count(item.PropertyId) && !item.Key && !item.TypedValue && item.TemplateLevel == 0)
            targets.push_back(&item);
    });
    for (SPropertyItem* item : targets) {
        const int32_t pid = item->PropertyId;
        const int32_t vid = m_forcedPairs.find(pid)->second;
        item->Children.clear();
        if (item->Kind == EPropertyItemKind::Text) {
            // The text of a forced value comes from m_inputValues, which ApplyDownloadedProduct
            // fills before it calls this method.
            const auto it = m_inputValues.find(pid);
            item->Text = it != m_inputValues.end() && !it->second.isEmpty() ? it->second.front() : QString();
            continue;
        }
        const bool ordinary = m_categories.GetPropertyValues(m_categoryId, pid, vid);
        const bool listed = std::any_of(item->Entries.begin(), item->Entries.end(),
                                        [&](const SPropertyEntry& entry) { return entry.ValueId == vid; }) ||
                            std::any_of(item->Boxes.begin(), item->Boxes.end(),
                                        [&](const SPropertyCheckBox& box) { return box.ValueId == vid; });
        // The value must be known for the category and also be offered by this item; otherwise it
        // can be shown only as a typed value.
        if (ordinary && listed) {
            // A listed value replaces a typed one, so the typed text goes. It is stored under root
            // ids, hence the test.
            if (&RootOf(*item) == item)
                m_inputValues.erase(pid);
            item->Value = vid;
            for (size_t i = 0; i < item->Entries.size(); ++i)
                if (item->Entries[i].ValueId == vid)
                    item->ShownEntry = int32_t(i);
            // Unticks the other boxes too: the forced value stands alone in a group.
            for (SPropertyCheckBox& box : item->Boxes)
                box.Checked = box.ValueId == vid;
            LoadChildProperties(pid, vid, *item);
        } else if (item->IsInputProp) {
            for (SPropertyCheckBox& box : item->Boxes)
                box.Checked = false;
            // The text field this adds takes its text from m_inputValues under the root's id, so
            // the product's text has to be there already.
            ChooseCustom(*item, RootOf(*item).PropertyId);
        }
    }
}

void CPropertyModel::ClearForcedItems() {
    // A forced value goes with everything it brought: children, the typed value below "其他" and the
    // typed texts of its property, which would otherwise be saved without showing.
    WalkMutable(*m_otherTree, [&](SPropertyItem& item) {
        // These share the id of a forced property but need no clearing of their own; they go when
        // the children of the item above are cleared.
        if (!m_forcedPairs.count(item.PropertyId) || item.TypedValue || item.TemplateLevel > 0)
            return;
        item.ShownEntry = -1;
        item.Value = 0;
        item.Text.clear();
        for (SPropertyCheckBox& box : item.Boxes)
            box.Checked = false;
        item.Children.clear();
        // The texts are keyed by root property, so an item deeper down has no entry to erase.
        if (&RootOf(item) == &item)
            m_inputValues.erase(item.PropertyId);
    });
}

bool CPropertyModel::CanDownloadProduct() const {
    // A product can be looked up once the ordinary key items have values; typed and template
    // fields are not asked for. In a batch, a key left as it is names no product and counts as
    // missing.
    if (m_categoryId == 0)
        return false;
    bool missing = false;
    Walk(*m_keyTree, [&](const SPropertyItem& item) {
        if (!item.Key || item.TypedValue || item.TemplateLevel > 0)
            return;
        if (!item.HasValue())
            missing = true;
        else if (m_batch && (item.FirstSelectedId() == kBatchKeepValueId || item.FromBatchText))
            missing = true;
    });
    return !missing;
}

// The texts go in first, since the relation fills text fields and "其他" from them. The relation row
// must already be in the store, which DownloadStandardProduct sees to.
void CPropertyModel::ApplyDownloadedProduct(const InputValueMap& inputValues) {
    for (const auto& [pid, list] : inputValues)
        m_inputValues[pid] = list;
    ApplySpuRelation(false);
}

void CPropertyModel::ApplySearchedProduct(const ProductRecord& product) {
    // Typed texts of the former product go for both trees; those of the new one are added as its
    // key values are set below.
    m_inputValues.clear();
    PropertyPairMap keyPairs;
    ParsePropertyString(product.props, keyPairs);
    const QStringList texts = product.props_str.split(u';');
    std::map<int32_t, QString> productTexts;
    {
        const QStringList items = product.props.split(u';');
        // Pairs and texts match by position: "1:10;2:20" with "Brand:A;Model:B" gives property 1
        // the text A and property 2 the text B.
        for (qsizetype i = 0; i < items.size() && i < texts.size(); ++i) {
            int32_t pid = 0, vid = 0;
            if (!ParsePropertyPair(items[i], pid, vid))
                continue;
            const qsizetype colon = texts[i].indexOf(u':');
            const QString text = colon < 0 ? texts[i] : texts[i].mid(colon + 1);
            productTexts[pid] = text;
            // A value the category does not list is stored with the product's text as its name.
            // This is written at once, whether or not the seller saves the goods later.
            if (!m_categories.GetPropertyValues(product.cid, pid, vid)) {
                CategoryPropertyValueRecord value;
                value.CategoryId = product.cid;
                value.PropertyId = pid;
                value.ValueId = vid;
                value.BusinessBrand = kProductValueBrand;
                value.ValueName = value.ValueName_Alias = text;
                m_store.UpdateOrInsertCategoryPropertyValue(value);
            }
        }
    }
    // The key items take the product's values; each chosen value brings its own child properties.
    for (const auto& [pid, vid] : keyPairs) {
        // The product has one value for a key property, so whatever was held for it is removed
        // before the new pair goes in.
        m_selectedPairs.erase(m_selectedPairs.lower_bound({pid, INT32_MIN}),
                              m_selectedPairs.upper_bound({pid, INT32_MAX}));
        m_selectedPairs.emplace(pid, vid);
    }
    for (const auto& root : m_keyTree->Children) {
        const auto pair = keyPairs.find(root->PropertyId);
        if (pair != keyPairs.end() && root->Kind != EPropertyItemKind::Text) {
            // This can also forget pairs of key properties below the root that the loop above has
            // just set. The pass over keyItems gives those children their values from keyPairs
            // again.
            RemoveChildren(*root);
            m_selectedPairs.emplace(pair->first, pair->second);
        }
    }
    std::vector<SPropertyItem*> keyItems;
    WalkMutable(*m_keyTree, [&](SPropertyItem& item) {
        if (!item.TypedValue && item.TemplateLevel == 0)
            keyItems.push_back(&item);
    });
    // Runs by index because the body appends to keyItems, which may move the vector's storage and
    // would break iterators. The items are not moved by that, as the vector holds pointers.
    for (size_t i = 0; i < keyItems.size(); ++i) {
        SPropertyItem& item = *keyItems[i];
        const auto pair = keyPairs.find(item.PropertyId);
        if (pair == keyPairs.end())
            continue;
        const int32_t vid = pair->second;
        if (item.Kind == EPropertyItemKind::Text) {
            item.Text = productTexts[item.PropertyId].left(kTypedValueMaxLength);
            // The product already gives the id, so the store is not asked as it is for a text the
            // seller types.
            item.EditKeyId = vid;
            if (item.Level == 0)
                m_inputValues[item.PropertyId] = QStringList{item.Text};
            continue;
        }
        const bool listed = std::any_of(item.Entries.begin(), item.Entries.end(),
                                        [&](const SPropertyEntry& entry) { return entry.ValueId == vid; });
        if (listed) {
            item.Value = vid;
            for (size_t e = 0; e < item.Entries.size(); ++e)
                if (item.Entries[e].ValueId == vid)
                    item.ShownEntry = int32_t(e);
            // The root lost its children above, so those of the new value are loaded here. They
            // are appended to keyItems so that this same loop reaches them and gives them the
            // product's values.
            if (item.Level == 0 && item.Children.empty()) {
                const size_t before = keyItems.size();
                LoadChildProperties(item.PropertyId, vid, item);
                if (item.Children.size() > 0 && before == keyItems.size())
                    WalkMutable(item, [&](SPropertyItem& added) { keyItems.push_back(&added); });
            }
        } else if (item.IsInputProp) {
            const int32_t rootPid = RootOf(item).PropertyId;
            // The field is created first and then overwritten: m_inputValues has no text for it at
            // this point, and the chain is rebuilt from the items afterwards.
            ChooseCustom(item, rootPid);
            if (SPropertyItem* typed = TypedValueItem(item)) {
                typed->Text = productTexts[item.PropertyId].left(kTypedValueMaxLength);
                typed->EditKeyId = vid;
                RebuildInputFromChain(RootOf(item), rootPid);
            }
        }
    }
    // Values an earlier relation forced are the old product's.
    ClearForcedItems();
    // Emptied after ClearForcedItems, which needs the pairs to find the items.
    m_forcedPairs.clear();
}

// ---- category change --------------------------------------------------------------------------------

void CPropertyModel::MapPropertiesToCategory(int64_t oldCategory, int64_t newCategory) {
    // Carries the values over in three steps: find for each old property its counterpart in the
    // new category, translate the shown values into new pairs, and take along the typed texts that
    // still fit. What has no counterpart is dropped.
    int32_t saleCount = 0;
    std::vector<SCategoryPropertyNode> oldNodes, newNodes;
    if (oldCategory != 0)
        m_store.GetPropertyTree(oldCategory, saleCount, oldNodes);
    if (newCategory != 0)
        m_store.GetPropertyTree(newCategory, saleCount, newNodes);
    // Points into oldNodes, which must not change from here on. When an id occurs more than once,
    // its first node is used.
    std::map<int32_t, const SCategoryPropertyNode*> oldById;
    for (const SCategoryPropertyNode& node : oldNodes)
        oldById.emplace(node.PropertyId, &node);
    const auto sameLevel = [](int32_t a, int32_t b, const QString& nameA, const QString& nameB) {
        // Names count only when they are not empty; otherwise two nameless parents would pass for
        // the same one.
        return a == b || (!nameA.isEmpty() && nameA == nameB);
    };
    // old property id -> the corresponding new property
    std::map<int32_t, const SCategoryPropertyNode*> counterpart;
    for (const auto& [oldPid, oldNode] : oldById) {
        const SCategoryPropertyNode* match = nullptr;
        // An exact match of property, parent and parent value is looked for through the whole list
        // first, so that a mere match by name standing earlier cannot win over it.
        for (const SCategoryPropertyNode& node : newNodes)
            if (node.PropertyId == oldPid && oldNode->ParentId == node.ParentId &&
                oldNode->ParentValueId == node.ParentValueId) {
                match = &node;
                break;
            }
        if (!match)
            for (const SCategoryPropertyNode& node : newNodes)
                if (sameLevel(oldPid, node.PropertyId, oldNode->AliasName, node.AliasName) &&
                    sameLevel(oldNode->ParentId, node.ParentId, oldNode->ParentName, node.ParentName) &&
                    sameLevel(oldNode->ParentValueId, node.ParentValueId, oldNode->ParentValueName,
                              node.ParentValueName)) {
                    match = &node;
                    break;
                }
        if (match)
            counterpart.emplace(oldPid, match);
    }
    const auto acceptsInput = [](const SCategoryPropertyNode& node) {
        return node.IsEnumProp == 0 || node.IsInputProp == 1;
    };
    PairSet mapped;
    for (const SPropertyItem* tree : {m_keyTree.get(), m_otherTree.get()})
        Walk(*tree, [&](const SPropertyItem& item) {
            // Typed and template items are left out here; their texts travel through m_inputValues
            // at the end of the method.
            if (item.TypedValue || item.TemplateLevel > 0 || !item.HasValue())
                return;
            const auto it = counterpart.find(item.PropertyId);
            if (it == counterpart.end())
                return;
            const SCategoryPropertyNode& target = *it->second;
            std::vector<std::pair<int32_t, QString>> current;
            if (item.Kind == EPropertyItemKind::CheckGroup) {
                for (const SPropertyCheckBox& box : item.Boxes)
                    if (box.Checked)
                        current.emplace_back(box.ValueId, box.Text);
            } else if (item.Kind == EPropertyItemKind::Choice) {
                const bool shown = item.ShownEntry >= 0 && item.ShownEntry < int32_t(item.Entries.size());
                // The plain name is taken rather than the alias, because it is compared with
                // ValueName below.
                current.emplace_back(item.Value, shown ? item.Entries[item.ShownEntry].PlainName : QString());
            } else {
                current.emplace_back(kCustomValueId, item.Text);
            }
            std::vector<CategoryPropertyValueRecord> newValues;
            CategoryPropertyValueRecord category;
            category.CategoryId = newCategory;
            m_store.GetPropertyValuesByCategory(category, target.PropertyId, newValues);
            for (const auto& [vid, text] : current) {
                if (vid == kBatchKeepValueId)
                    continue;
                // The text test catches an item that shows "其他" but still carries a stored id. It
                // becomes a typed value in the new category, or is dropped when the counterpart
                // takes no typed text.
                if (vid == kCustomValueId || text == OtherText()) {
                    if (acceptsInput(target))
                        mapped.emplace(target.PropertyId, kCustomValueId);
                    continue;
                }
                const auto byId = std::find_if(newValues.begin(), newValues.end(),
                                               [id = vid](const auto& value) { return value.ValueId == id; });
                const auto byName = std::find_if(newValues.begin(), newValues.end(),
                                                 [name = text](const auto& value) { return value.ValueName == name; });
                // The id wins over the name. If value 7 "Red" is missing in the new category but
                // 12 is called "Red", 12 is taken; with neither the value is dropped.
                if (byId != newValues.end())
                    mapped.emplace(target.PropertyId, byId->ValueId);
                else if (byName != newValues.end())
                    mapped.emplace(target.PropertyId, byName->ValueId);
            }
        });
    // RebuildTrees reads these pairs in mode 2, when it builds the new category's items.
    m_selectedPairs = mapped;

    InputValueMap input;
    for (const auto& [oldPid, list] : m_inputValues) {
        const auto it = counterpart.find(oldPid);
        if (list.isEmpty() || it == counterpart.end() || !acceptsInput(*it->second))
            continue;
        const SCategoryPropertyNode& target = *it->second;
        QStringList kept{list.front()};
        const QStringList names = target.ChildTemplate.isEmpty() ? QStringList() : target.ChildTemplate.split(u';');
        // Keeps name and text pairs as long as the names agree with the new template in order.
        // From A1, Series, S2, Model, M3 and the template "Series;Size" it keeps A1, Series, S2.
        // The bound makes sure that the text after the name exists.
        for (qsizetype n = 0; n < names.size() && 2 * n + 2 < list.size() + 0 && list[2 * n + 1] == names[n]; ++n) {
            kept.append(list[2 * n + 1]);
            kept.append(list[2 * n + 2]);
        }
        input[target.PropertyId] = kept;
    }
    // Replaced only after the loop, which still reads the old lists.
    m_inputValues = input;
}
