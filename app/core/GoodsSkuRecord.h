#pragma once
// A goods record together with the sale-property model of one item category: the category's sale
// properties and their values, the values the seller chose, the seller's aliases and pictures for chosen
// values, the category's features and the SKU rows, one per combination of chosen values.
//
// The goods editor keeps one per edited goods, drives it from its check boxes, alias fields, picture
// buttons and SKU list, and at the end writes it back into a goods record and the goods store; the
// preview page loads one to render the SKU lists. A value object of the UI thread: it reaches the
// logged-in member's goods store on the calling thread, and store failures (CXException) pass through
// every operation, the tables keeping what the operation had changed before.
//
// The operations are implemented by job: loading, selection, aliases, features and lines
// (GoodsSkuRecord.cpp), the rebuild of the SKU rows (GoodsSkuRebuild.cpp), the value pictures
// (GoodsSkuPictures.cpp) and the write-back (GoodsSkuWrite.cpp).

#include "app/core/SkuCombination.h"
#include "common/PictureFiles.h"
#include "common/PropertyStrings.h"
#include "database/GoodsRecords.h"
#include "database/ReferenceRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// One value of a category property as the goods store gives it.
using SPropertyValue = CategoryPropertyValueRecord;

// One SKU row as the editor's list shows it.
struct SSkuLine {
    QString Properties;                    // the combination text
    std::vector<PropertyValuePair> Pairs;  // the pairs of the combination, in its order
    // One display text per pair of Pairs: the alias, the category's name of the value, else the name the
    // SKU itself gives it (a value of the seller's own, one the category no longer lists), else "-1".
    QStringList ValueNames;
    double Price = 0.0;
    int32_t Quantity = 0;
    QString OuterId;
};

// One sale property for the editor's check boxes.
struct SSalePropertyItem {
    int32_t PropertyId = 0;
    QString AliasName;
    bool AllowPic = false;
    bool Required = false;
    bool CustomerRename = false;
};

// One value of a sale property.
struct SSaleValueItem {
    int32_t ValueId = 0;
    QString ValueName;
    QString ValueName_Alias;
};

using SkuRowMap = std::map<QString, SSkuUnit>;  // combination text -> row, in UTF-16 code unit order
using ValuePictureMap = std::map<PropertyValuePair, SPicUnit>;

// A save of the value pictures, made in steps around the store transaction of whoever saves (the goods
// editor's Save writes them with the goods): prepared before it (new files copied into the member's
// picture folder), written inside it (rows only), and finished after it, when files no row names any
// more are deleted, or, after a failure, the files it copied in are removed again. Until it is finished
// the model's tables are as they were.
struct SValuePictureSave {
    struct SRowChange {
        SPicUnit Picture;
        bool Delete = false;  // else update or insert
    };
    std::vector<SRowChange> Rows;
    ValuePictureMap Pictures;                // the value pictures once written
    ValuePictureMap Stored;                  // what the store then holds
    QStringList FreedNames;                  // picture files that only the replaced or removed rows named
    std::vector<SStagedPictureFile> Staged;  // picture files the preparation put into the folder
    QStringList Unreadable;                  // chosen files that could not be taken in (their pictures are not written)
};

// A new model has empty tables, category 0, default price 0 and no custom rows; copies copy every table.
struct SGoodsSkuRecord : SGoodsRecord {
    // ---- loading and the category ------------------------------------------------------------------

    // Empties every table; with goods, copies the first into the goods part and, for a category other
    // than 0, loads that category's sale properties and features and, when it is the goods' own
    // category, the goods' chosen values, aliases, value pictures and SKU rows. A value the seller
    // defined on the marketplace (common/SellerValues.h), which only the rows hold, is listed behind its
    // property's values under the name the row gives it and ticked, so that the rows built from the
    // ticks are the goods' own; a row the ticks do not build is kept as it is.
    void LoadFromGoods(int64_t categoryId, const std::vector<SGoodsRecord>& goods);

    bool HasCustomSkus() const { return CustomSkus; }
    void SetDefaultSkuPrice(double price) { DefaultPrice = price; }

    bool HasCategoryFeature(const QString& key) const;
    // "" when absent.
    QString GetCategoryFeature(const QString& key) const;
    // The feature's value equals the text ignoring the case of A to Z; `whenAbsent` without the feature.
    bool CategoryFeatureEquals(const QString& key, const QString& text, bool whenAbsent) const;
    // Goods of the category may be sold with sale properties left without a value.
    bool IsSaleWithoutPair() const;

    // ---- sale properties, selection and aliases ----------------------------------------------------

    void GetSaleProperties(std::vector<SSalePropertyItem>& items) const;                   // replaces the list
    void GetPropertyValues(int32_t propertyId, std::vector<SSaleValueItem>& items) const;  // appends
    bool IsPropertyValueSelected(int32_t propertyId, int32_t valueId) const;
    // Checking puts the value behind the property's other selected values.
    void SetPropertyValueChecked(int32_t propertyId, int32_t valueId, bool checked);
    void GetValueAlias(int32_t propertyId, int32_t valueId, QString& alias) const;
    // An empty text removes the alias.
    void SetValueAlias(int32_t propertyId, int32_t valueId, const QString& alias);
    // The alias, else "不成套" for the no-pair marker, else the value's name, else "-1".
    QString GetValueText(const PropertyValuePair& pair) const;

    // ---- value pictures ----------------------------------------------------------------------------

    // A local file chosen for the value; an empty path marks the value's picture deleted.
    void SetValuePicture(int32_t propertyId, int32_t valueId, const QString& path);
    // A picture given by name and address; an empty name marks the value's picture deleted.
    void SetValuePictureUrl(int32_t propertyId, int32_t valueId, const QString& name, const QString& url);
    // The file that shows the value's picture; unchanged without a picture, empty for a deleted one.
    void GetValuePicturePath(int32_t propertyId, int32_t valueId, QString& path) const;

    // ---- SKU rows ----------------------------------------------------------------------------------

    // Rebuilds the rows from the selection and lists them.
    void GetSkuLines(std::vector<SSkuLine>& lines);
    // What an editor lists of a goods until the seller changes its ticks. A goods that holds SKU rows
    // has those: a combination of ticked values no loaded row holds (a value none of its SKUs takes, two
    // values no SKU combines) is left out, not made a new SKU, so that a save without a change writes no
    // SKU the goods did not have. A goods without any has the rows its ticks make, as GetSkuLines.
    void GetHeldSkuLines(std::vector<SSkuLine>& lines);
    // Builds the rows afresh from a multi-value text ("pid:vid,vid;pid:vid") and lists them.
    void GetSkuLinesForValues(std::vector<SSkuLine>& lines, const QString& valuesText);
    // Set the field of the current and of the remembered row of exactly that combination, where a table
    // lacks it of its first row holding every pair of the combination; a table without such a row is
    // left as it is.
    void SetSkuPrice(const QString& combination, double price);
    void SetSkuQuantity(const QString& combination, int32_t quantity);
    void SetSkuOuterId(const QString& combination, const QString& outerId);
    void SetPriceOfAllSkus(double price);

    // ---- writing back ------------------------------------------------------------------------------

    // Appends the selected pairs to the target's property blob (less those ticked only because the rows
    // held them: the blob keeps what it held) and sets its alias text (without SKU rows
    // neither pairs nor aliases: chosen values that make no SKU are not written) and, when required sale
    // properties have no value ticked and none in a row, appends a numbered message line naming them.
    // Returns the counter.
    // The model is left as it is, so that a refused Save changes nothing.
    int32_t WriteSaleProperties(SGoodsRecord& target, QString& message, int32_t messageCounter) const;
    // Stores the value pictures in the goods store and copies new picture files into the member's
    // picture folder, all in one transaction of its own (SValuePictureSave's three steps): a failure
    // leaves rows, files and tables as they were and passes on. A chosen file that cannot be read is left
    // out, the value's earlier picture kept, and tried again by the next save.
    void SaveValuePictures();
    // The steps for a caller's transaction: Prepare before it, Write inside it, then ValuePicturesSaved
    // once it committed or ValuePictureSaveFailed when it did not.
    SValuePictureSave PrepareValuePictureSave() const;
    void WriteValuePictures(const SValuePictureSave& save) const;
    void ValuePicturesSaved(const SValuePictureSave& save);
    static void ValuePictureSaveFailed(const SValuePictureSave& save);
    // Replaces the goods' SKU rows in the store by the current rows, as one whole: the loaded rows in their
    // loaded order, then the others in key order.
    void SaveSkuUnits();

    // ---- the model ---------------------------------------------------------------------------------

    int64_t ModelCategoryId = 0;                         // the category whose sale properties are loaded
    std::vector<CategoryPropertyRecord> SaleProperties;  // SellProperty 1 only, in store order
    std::multimap<int32_t, SPropertyValue> SaleValues;   // property id -> values, in store order
    std::map<PropertyValuePair, QString> ValueAliases;
    ValuePictureMap ValuePictures;        // as currently edited
    ValuePictureMap StoredValuePictures;  // as last read from or written to the goods store
    SkuRowMap SkuRows;
    // The Properties of the goods' rows in the order the store gave them: the rows keep that order when
    // they are stored again, and with it the order in which the marketplace lists the SKUs.
    std::vector<QString> LoadedRowOrder;
    // Every row loaded or created since the last load, so that a combination that goes and comes back
    // gets its price, quantity and outer id again.
    SkuRowMap RowMemory;
    PropertyPairMap Selection;  // property id -> value ids in the order they were checked
    double DefaultPrice = 0.0;  // the price of rows a rebuild creates
    std::map<QString, QString> CategoryFeatures;
    bool CustomSkus = false;  // a remembered row carries a pair with a negative property id
    // Seller-defined pairs the load ticked because the goods' rows hold them (the property blob does
    // not). A combination holding such a pair makes no new row: only the marketplace's rows name it.
    std::set<PropertyValuePair> RowOnlyPairs;
    // The keys of loaded rows that no combination of the ticks the load made builds (a pair of a property
    // that is no sale property of the category, a sale property without a pair): each rebuild keeps them
    // as they are, so that a save never drops a row the seller was not shown.
    std::set<QString> KeptRows;

private:
    void LoadCategory();
    void ReadAliases(const QString& text);
    void ReadCategoryFeatures();
    void ReadValuePictures(bool ownCategory);
    void ReadSkuRows(bool ownCategory);
    void TakeValuesOfRows();

    // newRows: a combination no remembered row holds becomes a new row (else it is left out).
    void RebuildSkuRows(bool newRows = true);
    void RebuildFromCombinations(bool withoutPairs, bool newRows);
    void RebuildCustomRows();
    void ReapplyExtensionRows(const SkuRowMap& earlierRows);
    void FindKeptRows();
    void AppendLines(std::vector<SSkuLine>& lines) const;
    // GetValueText without its "-1": nothing for a value neither aliased nor listed.
    std::optional<QString> KnownValueText(const PropertyValuePair& pair) const;
    SSkuUnit NewRow(const QString& combination, double price) const;
    template <class Change>
    void ChangeMatchingRows(const QString& combination, Change change);

    SPicUnit& ValuePictureFor(int32_t propertyId, int32_t valueId);
    void MarkValuePictureDeleted(int32_t propertyId, int32_t valueId);
};
