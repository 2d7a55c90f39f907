#pragma once
// The category properties of one goods record as the property editor shows them, without widgets: two
// trees (the key properties and the others) of property items, built from the member's category data,
// the goods' property pairs and its typed (input) values, and written back into the goods' three
// encodings. The editor window draws the trees and hands every edit to SelectValue / SetChecked /
// SetText; the batch editor runs the same model in batch mode.
//
// A value object of the UI thread: it reads the category data through ICategories and the goods store of
// the logged-in member on the calling thread, and store failures (CXException) pass through.
//
// Special value ids: kCustomValueId is a typed value ("其他" and every text item), kBatchKeepValueId
// the batch entry that keeps each goods' own value.

#include "app/core/InputProps.h"
#include "common/PropertyStrings.h"
#include "database/ReferenceRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class ICategories;
class CUserDB;

constexpr int32_t kCustomValueId = 0x7FFFFFFF;
constexpr int32_t kBatchKeepValueId = 0x7FFFFFFE;
// BusinessBrand of a value the program learnt from a standard product.
constexpr int32_t kProductValueBrand = 250;
// How deep child properties are loaded below a root property: downloaded parent links that loop must
// not recurse without end.
constexpr int32_t kMaxPropertyLevel = 8;
// The longest typed value a text item takes.
constexpr qsizetype kTypedValueMaxLength = 30;

enum class EPropertyItemKind { Choice = 1, CheckGroup = 2, Text = 3 };

// One entry of a drop-down item.
struct SPropertyEntry {
    QString Text;       // shown: the value's alias, else its name
    QString PlainName;  // the value's own name
    int32_t ValueId = 0;
};

// One box of a check-box group item.
struct SPropertyCheckBox {
    QString Text;
    int32_t ValueId = 0;
    bool Checked = false;
};

struct SPropertyItem {
    int32_t PropertyId = -1;  // -1 on the two header items
    QString PlainName;
    QString Label;  // the name, followed by "*" when required
    bool Required = false;
    bool Key = false;
    int32_t Level = 0;
    EPropertyItemKind Kind = EPropertyItemKind::Text;
    bool IsInputProp = false;    // a drop-down or group with the "其他" entry
    bool TypedValue = false;     // the typed-value item below "其他"
    int32_t TemplateLevel = 0;   // > 0: the item of that template name
    int32_t ParentValueId = 0;   // the parent's value that made a child property appear
    bool FromBatchText = false;  // a text item still holding the batch text

    // Choice
    std::vector<SPropertyEntry> Entries;
    int32_t ShownEntry = -1;  // the entry shown, -1 none
    int32_t Value = 0;        // the value last set (also one no entry carries); 0 none
    // CheckGroup
    std::vector<SPropertyCheckBox> Boxes;
    // Text
    QString Text;
    int32_t EditKeyId = -1;  // for a mall seller's key property: the seller's own value of that text

    SPropertyItem* Parent = nullptr;
    std::vector<std::unique_ptr<SPropertyItem>> Children;

    bool IsHeader() const { return PropertyId == -1; }
    bool HasValue() const;
    // The value ids the item stands for: the choice, the checked boxes, kCustomValueId for a text item.
    std::vector<int32_t> SelectedIds() const;
    int32_t FirstSelectedId() const;  // 0 when none
    QString ValueText() const;        // the shown entry, the checked boxes joined by ",", the text
    QStringList SelectedTexts() const;
};

// One value as the batch editor reads the edited properties.
struct SEditedProperty {
    int32_t PropertyId = 0;
    int32_t ValueId = -1;  // -1: no value
    int32_t Level = 0;
    QString Text;
};

class CPropertyModel {
public:
    // Over the member's category data and goods store (neither owned).
    CPropertyModel(ICategories& categories, CUserDB& store);

    // A mall seller's key properties are required and it works with the seller's own values of typed
    // texts; `brandPropertyId` is the member's brand property.
    void SetSeller(bool mallSeller, int32_t brandPropertyId);
    void SetBatchMode(bool batch) { m_batch = batch; }
    bool IsBatchMode() const { return m_batch; }

    // ---- the goods' encodings ----------------------------------------------------------------------

    // Read the typed values (before SetCategoryWithPairs); see ParseInputProps. Written back are those of
    // the trees' root properties only, separators full-width (FormatInputProps).
    void SetInputProperties(const QString& ids, const QString& text);
    void GetInputProperties(QString& ids, QString& text) const;
    const InputValueMap& InputValues() const { return m_inputValues; }
    // Registers the category in the member's list (which downloads the properties of a new one) and
    // builds the trees from the goods' property blob (8-byte pairs; trailing bytes ignored). The pairs of
    // properties the category's reference data does not hold at all are kept aside as they were read.
    void SetCategoryWithPairs(int64_t categoryId, const QByteArray& properties);
    // Mode 1 builds for batch editing; mode 2 is the seller's change of category, which carries the
    // values over to the new category; any other mode starts from nothing. Pairs kept aside stay only
    // for mode 2 in the same category.
    void SetCategory(int64_t categoryId, int32_t mode);
    int64_t CategoryId() const { return m_categoryId; }
    // The pairs of every item, key tree first, depth-first, then the pairs kept aside in the order the
    // goods held them: no item shows those, so nobody edited them, and the marketplace may know the
    // property when the member's reference data does not yet. An empty blob without values.
    void GetPropertyPairs(QByteArray& properties) const;
    void GetEditedProperties(std::vector<SEditedProperty>& edited) const;
    // The value of the first top-level other property named "成色" or "宝贝成色"; empty without one.
    QString GetConditionText() const;
    // The names of required items of either tree, at every level, without a value, in tree order.
    QStringList GetMissingRequiredNames() const;

    // ---- the trees ---------------------------------------------------------------------------------

    SPropertyItem& KeyTree() { return *m_keyTree; }
    SPropertyItem& OtherTree() { return *m_otherTree; }
    const SPropertyItem& KeyTree() const { return *m_keyTree; }
    const SPropertyItem& OtherTree() const { return *m_otherTree; }
    // The first item of either tree with that property id (and that template level), depth-first.
    SPropertyItem* FindItem(int32_t propertyId, int32_t templateLevel = 0);
    // The typed-value item below an item, null without one.
    static SPropertyItem* TypedValueItem(SPropertyItem& item);

    // ---- edits (each one reacts as a committed change of the item) ---------------------------------

    // Choose the entry of that value on a drop-down (a value no entry carries only becomes its value).
    void SelectValue(SPropertyItem& item, int32_t valueId);
    // Check or uncheck a box of a group. The batch box unchecks every other; another box unchecks it.
    void SetChecked(SPropertyItem& item, int32_t valueId, bool checked);
    // Type into a text item (cut to kTypedValueMaxLength characters).
    void SetText(SPropertyItem& item, const QString& text);

    // ---- standard products -------------------------------------------------------------------------

    // The current values of the key items that have one: (pid, vid) per selected id other than a typed
    // value, (pid, the seller's own value id) for a typed text.
    PropertyPairMap CollectKeyPairs() const;
    // Applies the relation row stored for the current key values (fresh: forget earlier forced values;
    // else clear them first).
    void ApplySpuRelation(bool fresh);
    const std::multimap<int32_t, int32_t>& ForcedPairs() const { return m_forcedPairs; }
    const QString& RelationDescription() const { return m_relationDescription; }
    // Whether the product download may start: a category and no key item "missing" (no value; in batch
    // mode also the batch entry or the batch text).
    bool CanDownloadProduct() const;
    bool HasKeyProperties() const { return !m_keyTree->Children.empty(); }
    // Takes a downloaded product's typed values (the bound texts of values the category lacks) and
    // re-applies the relation that the download stored.
    void ApplyDownloadedProduct(const InputValueMap& inputValues);
    // A product chosen in the search: the key items take its values (texts the category lacks become
    // the seller's own values and typed texts), forced values are cleared.
    void ApplySearchedProduct(const ProductRecord& product);

private:
    using PairSet = std::set<std::pair<int32_t, int32_t>>;

    void RegisterCategory(int64_t categoryId);
    void RebuildTrees(const QByteArray* properties, int32_t mode);
    void ReadPairs(const QByteArray& properties);
    // The pairs of the blob whose property is none of the category's (at any level, sale properties
    // included), in blob order.
    QByteArray PairsOfUnknownProperties(const QByteArray& properties) const;
    void MapPropertiesToCategory(int64_t oldCategory, int64_t newCategory);
    void AddPropertyItems(const CategoryPropertyRecord& property,
                          const std::multimap<int32_t, CategoryPropertyValueRecord>& values, int32_t mode);
    SPropertyItem& AddItem(SPropertyItem& parent, const CategoryPropertyRecord& property, bool required,
                           EPropertyItemKind kind);
    void FillEntries(SPropertyItem& item, const CategoryPropertyRecord& property,
                     const std::multimap<int32_t, CategoryPropertyValueRecord>& values);
    // A drop-down's entry of a value the goods holds that the category's list lacks.
    static void AddUnlistedEntry(SPropertyItem& item, int32_t valueId);
    void LoadChildProperties(int32_t propertyId, int32_t valueId, SPropertyItem& item);
    SPropertyItem& AddCustomInputItem(int32_t rootPropertyId, SPropertyItem& parent);
    void AddTemplateInputItems(SPropertyItem& item, int32_t rootPropertyId, int32_t overrideId = 0);
    void OnItemChanged(SPropertyItem& item, const std::vector<int32_t>& before);
    void RemoveChildren(SPropertyItem& item);
    void RebuildInputFromChain(SPropertyItem& root, int32_t rootPropertyId);
    bool BrandWithoutChildren(int32_t propertyId, int32_t valueId);
    void ChooseCustom(SPropertyItem& item, int32_t rootPropertyId);
    void LookUpEditKey(SPropertyItem& item);
    void ClearForcedItems();
    std::vector<int32_t> HeldValues(int32_t propertyId) const;
    bool IsMallBrand(const SPropertyItem& item) const;
    static SPropertyItem& RootOf(SPropertyItem& item);
    static void Walk(const SPropertyItem& item, const std::function<void(const SPropertyItem&)>& visit);
    static void WalkMutable(SPropertyItem& item, const std::function<void(SPropertyItem&)>& visit);
    void ResetTrees();

    ICategories& m_categories;
    CUserDB& m_store;
    bool m_mallSeller = false;
    int32_t m_brandPropertyId = 20000;
    bool m_batch = false;
    bool m_building = false;
    int64_t m_categoryId = 0;
    std::unique_ptr<SPropertyItem> m_keyTree;
    std::unique_ptr<SPropertyItem> m_otherTree;
    PairSet m_selectedPairs;
    QByteArray m_unknownPairs;
    InputValueMap m_inputValues;
    std::map<int32_t, QStringList> m_childTemplates;
    std::multimap<int32_t, int32_t> m_forcedPairs;
    QString m_relationDescription;
};
