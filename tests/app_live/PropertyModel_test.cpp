// The category-property model over a goods store filled from the stand-in's catalogue: the headphone
// category 500103 (a brand whose value has two child properties, a two-name child template, a check-box
// group, a text property, key properties with products), and the phone-case category 500101.

#include "DataServiceFixture.h"

#include "app/core/Categories.h"
#include "app/core/PropertyModel.h"
#include "app/core/UserCategoriesMgr.h"

#include <QtEndian>

namespace live {

namespace {

// The numbers in these constants have to agree with the sandbox's catalogue, apart from the ones a
// test stores itself.
constexpr int64_t kHeadphones = 500103;
constexpr int64_t kPhoneCases = 500101;
constexpr int32_t kBrand = 20000, kModel = 21541, kWearing = 21544, kMaterial = 20021, kMaker = 31006,
                  kFeatures = 20022, kCondition = 122217, kPacking = 31007;
constexpr int32_t kXingHe = 3050001, kYunTu = 3050002, kH1 = 3055001, kH2 = 3055002, kInEar = 3056001, kMetal = 3040103,
                  kSilicone = 3040101, kOwnFactory = 3057001, kQuiet = 3058001, kWaterproof = 3058002, kNew = 3059101;

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Builds the stored form of the pairs: 8 bytes each, property before value, both little-endian.
// Nothing is sorted or merged, which lets a test hand the model duplicates and odd orders.
QByteArray Blob(const Pairs& pairs) {
    QByteArray blob;
    for (const auto& [pid, vid] : pairs) {
        char record[8];
        qToLittleEndian<int32_t>(pid, record);
        qToLittleEndian<int32_t>(vid, record + 4);
        blob.append(record, 8);
    }
    return blob;
}

// Reads whole records only. With 12 bytes the first step needs 8 and fits, the second needs 16 and
// does not, so one pair comes out and 4 bytes are ignored.
Pairs PairsOf(const QByteArray& blob) {
    Pairs pairs;
    for (qsizetype at = 0; at + 8 <= blob.size(); at += 8)
        pairs.emplace_back(qFromLittleEndian<int32_t>(blob.constData() + at),
                           qFromLittleEndian<int32_t>(blob.constData() + at + 4));
    return pairs;
}

// Two categories are downloaded into the store and one model is built over them for each test. The
// model's state comes from two sides: the pairs passed with the category, and the typed texts
// passed separately through SetInputProperties. Written and Input read these two sides back, and
// most tests compare both after a change. Rows that a test adds itself need ReloadCategories
// before the model is given the category.
class PropertyModelTest : public DataServiceTest {
protected:
    void SetUp() override {
        DataServiceTest::SetUp();
        // A fatal failure in the base set-up returns only from there, so it has to be asked for
        // here before the service is used.
        if (HasFatalFailure())
            return;
        DownloadCategories({kHeadphones, kPhoneCases});
        model = std::make_unique<CPropertyModel>(*user->GetCategories(), Store());
    }
    // The model is released before the categories it was built over.
    void TearDown() override {
        model.reset();
        DestroyUserCategoriesMgr();
        DataServiceTest::TearDown();
    }
    // Category tree, properties and values are fetched in this order and each answer is checked,
    // so a failure points at its own step. The reload at the end brings the stored rows into the
    // categories the model reads.
    void DownloadCategories(std::vector<int64_t> ids) {
        QString code, message;
        WebKiss().UpdateCategories(code, message, true);
        ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        WebKiss().UpdateCategoryProperties(ids.data(), int32_t(ids.size()), code, message, false, false);
        ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        WebKiss().UpdatePropertyValues(ids.data(), int32_t(ids.size()), code, message, false, false);
        ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        user->ReloadCategories();
    }
    Pairs Written() const {
        QByteArray blob;
        model->GetPropertyPairs(blob);
        return PairsOf(blob);
    }
    // Level 0 is the property itself; 1 and 2 are the first and second template field below its
    // typed value. An item that is not found fails the test but still yields a usable reference.
    // That fallback is static so it outlives the call, and is shared by later calls. EXPECT is
    // needed because an ASSERT cannot return a value.
    SPropertyItem& Item(int32_t pid, int32_t templateLevel = 0) {
        SPropertyItem* item = model->FindItem(pid, templateLevel);
        EXPECT_TRUE(item != nullptr) << pid << " " << templateLevel;
        static SPropertyItem none;
        return item ? *item : none;
    }
    std::pair<QString, QString> Input() const {
        QString ids, text;
        model->GetInputProperties(ids, text);
        return {ids, text};
    }
    // Both texts are lists of property:value joined with semicolons. When the key values in the
    // model match the first, the values in the second are forced.
    void StoreRelation(const QString& keys, const QString& affected) {
        SPropertyValueRelation relation;
        relation.CategoryId = kHeadphones;
        relation.SPUId = 880301;
        relation.Properties = keys;
        relation.AffectedProperties = affected;
        relation.Description = QStringLiteral("关系说明");
        Store().UpdateOrInsertPropertyValueRelation(relation);
    }

    std::unique_ptr<CPropertyModel> model;
};

// Each case loads a blob with its typed texts and compares what would be saved. The key tree is
// written before the other tree, and each value is followed by the children below it. Brand,
// model, wearing and material therefore come out in this order, although the blob began with the
// material.
TEST_F(PropertyModelTest, StoredBlobsShowTheirValuesAndAreWrittenKeyTreeFirstDepthFirst) {
    struct Case {
        const char* name;
        QByteArray blob;
        const char* ids;
        const char* values;
        Pairs written;
    };
    // 8 bytes of a pair and 4 more. The explicit length keeps the zero bytes, which would
    // otherwise end the array after the first byte.
    const QByteArray twelve = Blob({{kCondition, kNew}}) + QByteArray("\x01\x00\x00\x00", 4);
    // 8 and 5 bytes: the rest is still shorter than a record and must not turn into a second pair.
    const QByteArray thirteen = Blob({{kMaterial, kMetal}}) + QByteArray("\x07\x00\x00\x00\x00", 5);
    const Case cases[] = {
        {"empty", QByteArray(), "", "", {}},
        {"twelve bytes give one pair", twelve, "", "", {{kCondition, kNew}}},
        {"thirteen bytes give one pair", thirteen, "", "", {{kMaterial, kMetal}}},
        {"duplicates show once", Blob({{kMaterial, kMetal}, {kMaterial, kMetal}}), "", "", {{kMaterial, kMetal}}},
        {"other tree stored first, key tree written first",
         Blob({{kMaterial, kSilicone}, {kBrand, kXingHe}, {kWearing, kInEar}, {kModel, kH1}}),
         "",
         "",
         {{kBrand, kXingHe}, {kModel, kH1}, {kWearing, kInEar}, {kMaterial, kSilicone}}},
        {"a typed value of an enumerated property is written twice",
         Blob({{kMaker, kCustomValueId}}),
         "31006",
         "星光厂",
         {{kMaker, kCustomValueId}, {kMaker, kCustomValueId}}},
        {"several boxes",
         Blob({{kFeatures, kWaterproof}, {kFeatures, kQuiet}}),
         "",
         "",
         {{kFeatures, kQuiet}, {kFeatures, kWaterproof}}},
        {"a stored value the list lacks is written back as it was",
         Blob({{kBrand, 4242}}),
         "20000",
         "老品牌",
         {{kBrand, 4242}, {kBrand, kCustomValueId}}},
    };
    for (const Case& c : cases) {
        // The typed texts are set before the trees are built, because building is when they are
        // placed below their properties.
        model->SetInputProperties(QString::fromUtf8(c.ids), QString::fromUtf8(c.values));
        model->SetCategoryWithPairs(kHeadphones, c.blob);
        EXPECT_EQ(Written(), c.written) << c.name;
        EXPECT_EQ(Input(), std::make_pair(QString::fromUtf8(c.ids), QString::fromUtf8(c.values))) << c.name;
    }
    // The typed value shows in the item below "其他", with the first template field after it.
    model->SetInputProperties(QStringLiteral("31006"), QStringLiteral("星光厂"));
    model->SetCategoryWithPairs(kHeadphones, Blob({{kMaker, kCustomValueId}}));
    SPropertyItem* typed = CPropertyModel::TypedValueItem(Item(kMaker));
    ASSERT_TRUE(typed != nullptr);
    EXPECT_EQ(typed->Text, QStringLiteral("星光厂"));
    EXPECT_EQ(Item(kMaker).ValueText(), QStringLiteral("其他"));
    // The field is offered because the typed value above it has a text; it is empty because the
    // stored text ends there.
    EXPECT_EQ(Item(kMaker, 1).Label, QStringLiteral("厂名"));
    EXPECT_TRUE(Item(kMaker, 1).Text.isEmpty());
}

TEST_F(PropertyModelTest, TheTemplateFieldsAppearOneByOneAsTheSellerFillsThem) {
    model->SetCategoryWithPairs(kHeadphones, QByteArray());
    // This reference and the ones taken from it are used through the whole chain, so filling in a
    // field must add items below it without rebuilding those above.
    SPropertyItem& maker = Item(kMaker);
    // Choosing the custom value is what creates the item for the typed text.
    model->SelectValue(maker, kCustomValueId);
    SPropertyItem* typed = CPropertyModel::TypedValueItem(maker);
    ASSERT_TRUE(typed != nullptr);
    EXPECT_EQ(typed->Label, QStringLiteral("生产厂家"));
    EXPECT_TRUE(typed->Text.isEmpty());
    EXPECT_EQ(typed->Children.size(), 0u) << "no template field before the typed value";

    model->SetText(*typed, QStringLiteral("A"));
    EXPECT_EQ(model->InputValues().at(kMaker), QStringList{"A"});
    ASSERT_EQ(typed->Children.size(), 1u);
    SPropertyItem& name = *typed->Children.front();
    EXPECT_EQ(name.Label, QStringLiteral("厂名"));

    model->SetText(name, QStringLiteral("B"));
    // The list holds the typed value first, then a label and a text for each filled field. Saved,
    // it is joined with semicolons, giving "A;厂名;B".
    EXPECT_EQ(model->InputValues().at(kMaker), (QStringList{"A", "厂名", "B"}));
    ASSERT_EQ(name.Children.size(), 1u);
    EXPECT_EQ(name.Children.front()->Label, QStringLiteral("厂址"));
    EXPECT_EQ(Input(), std::make_pair(QStringLiteral("31006"), QStringLiteral("A;厂名;B")));

    // Separators typed into a field are stored full-width: the stored texts keep their split.
    model->SetText(*name.Children.front(), QStringLiteral("杭州,西湖;1号"));
    EXPECT_EQ(Input(), std::make_pair(QStringLiteral("31006"), QStringLiteral("A;厂名;B;厂址;杭州，西湖；1号")));

    // Read back, the chain shows again field by field.
    const auto [ids, text] = Input();
    QByteArray blob;
    model->GetPropertyPairs(blob);
    // A second model over the same store, fed only with the saved ids, texts and blob, shows that
    // these three are enough to rebuild the chain.
    CPropertyModel reread(*user->GetCategories(), Store());
    reread.SetInputProperties(ids, text);
    reread.SetCategoryWithPairs(kHeadphones, blob);
    SPropertyItem* again = reread.FindItem(kMaker, 2);
    ASSERT_TRUE(again != nullptr);
    EXPECT_EQ(again->Text, QStringLiteral("杭州，西湖；1号"));
}

TEST_F(PropertyModelTest, AChangedValueTakesAllItsEarlierChildrenAlongFromTreePairsAndTypedValues) {
    // This text belongs to the brand although a listed value is chosen below, so the test can see
    // it leave together with that choice.
    model->SetInputProperties(QStringLiteral("20000"), QStringLiteral("旧牌子"));
    model->SetCategoryWithPairs(kHeadphones, Blob({{kBrand, kXingHe}, {kModel, kH1}, {kWearing, kInEar}}));
    SPropertyItem& brand = Item(kBrand);
    ASSERT_EQ(brand.Children.size(), 2u) << "星河 has two child properties";
    EXPECT_EQ(Written(), (Pairs{{kBrand, kXingHe}, {kModel, kH1}, {kWearing, kInEar}}));

    // Another brand: both child properties go, not only the first.
    model->SelectValue(brand, kYunTu);
    EXPECT_TRUE(brand.Children.empty());
    EXPECT_EQ(Written(), (Pairs{{kBrand, kYunTu}}));
    EXPECT_EQ(Input().first, QString()) << "the brand's typed value went with its choice";

    // Back to 星河: its children come back empty, nothing of before is carried over.
    model->SelectValue(brand, kXingHe);
    ASSERT_EQ(brand.Children.size(), 2u);
    EXPECT_EQ(Written(), (Pairs{{kBrand, kXingHe}}));

    // A typed brand with its typed-value item; choosing a listed brand removes both.
    model->SelectValue(brand, kCustomValueId);
    // A custom brand has only the item for its typed text; the two child properties belonged to
    // the listed value and are gone.
    ASSERT_EQ(brand.Children.size(), 1u);
    model->SetText(*brand.Children.front(), QStringLiteral("自有品牌"));
    EXPECT_EQ(Input(), std::make_pair(QStringLiteral("20000"), QStringLiteral("自有品牌")));
    // One pair for the choice and one for the typed-value item.
    EXPECT_EQ(Written(), (Pairs{{kBrand, kCustomValueId}, {kBrand, kCustomValueId}}));
    model->SelectValue(brand, kYunTu);
    EXPECT_TRUE(brand.Children.empty());
    EXPECT_EQ(Input().first, QString());
    EXPECT_EQ(Written(), (Pairs{{kBrand, kYunTu}}));
}

TEST_F(PropertyModelTest, ATextPropertyGivesItsPairAndTypedValueUntilItIsCleared) {
    model->SetCategoryWithPairs(kHeadphones, QByteArray());
    SPropertyItem& packing = Item(kPacking);
    EXPECT_EQ(packing.Kind, EPropertyItemKind::Text);
    model->SetText(packing, QStringLiteral("耳机一副、充电线一根、说明书一本、收纳盒一个、多余的字会被截掉"));
    // The text is cut when it is set, not when it is saved. The limit counts QString units, so one
    // of these Chinese characters counts as one.
    EXPECT_EQ(packing.Text.size(), kTypedValueMaxLength);
    // A text property has no choice above its text and so gives a single pair, where an enumerated
    // property with a typed value gives two.
    EXPECT_EQ(Written(), (Pairs{{kPacking, kCustomValueId}}));
    EXPECT_EQ(Input().first, QStringLiteral("31007"));
    // An empty text withdraws the pair and the typed value together; neither may stay behind
    // alone.
    model->SetText(packing, QString());
    EXPECT_EQ(Written(), Pairs{});
    EXPECT_EQ(Input(), std::make_pair(QString(), QString()));
}

TEST_F(PropertyModelTest, RequiredNamesConditionAndTheDownloadButtonFollowTheValues) {
    model->SetCategoryWithPairs(kHeadphones, QByteArray());
    EXPECT_EQ(model->GetMissingRequiredNames(), (QStringList{"品牌", "成色"}));
    EXPECT_FALSE(model->CanDownloadProduct());
    model->SelectValue(Item(kCondition), kNew);
    EXPECT_EQ(model->GetConditionText(), QStringLiteral("全新"));
    model->SelectValue(Item(kBrand), kXingHe);
    // The child properties take the brand's required flag.
    EXPECT_EQ(model->GetMissingRequiredNames(), (QStringList{"型号", "佩戴方式"}));
    EXPECT_FALSE(model->CanDownloadProduct()) << "the model key is still empty";
    model->SelectValue(Item(kModel), kH1);
    // The download is allowed while the wearing property is still empty, so being required and
    // being needed for the download are separate rules.
    EXPECT_TRUE(model->CanDownloadProduct());

    // A mall seller's key properties are required by themselves; labels carry the mark.
    model->SetSeller(true, kBrand);
    // The trees are built again after SetSeller, and the labels and required flags are read from
    // the new items.
    model->SetCategoryWithPairs(kHeadphones, QByteArray());
    EXPECT_EQ(Item(kBrand).Label, QStringLiteral("品牌*"));
    EXPECT_TRUE(Item(kBrand).Required);
}

TEST_F(PropertyModelTest, BatchModeStartsAtTheKeepEntriesAndTheirBoxesExcludeEachOther) {
    // Set before the category, so that the items are built with the keep entries in them.
    model->SetBatchMode(true);
    model->SetCategory(kHeadphones, 1);
    SPropertyItem& features = Item(kFeatures);
    // The keep entry and at least the two features used in the steps below.
    ASSERT_GE(features.Boxes.size(), 3u);
    EXPECT_EQ(features.Boxes.front().ValueId, kBatchKeepValueId);
    EXPECT_TRUE(features.Boxes.front().Checked);
    EXPECT_EQ(Item(kBrand).FirstSelectedId(), kBatchKeepValueId);
    EXPECT_TRUE(Item(kPacking).FromBatchText);
    EXPECT_FALSE(model->CanDownloadProduct()) << "a key property left at the keep entry";

    // The steps build on each other: the boxes are not reset in between, and selected lists what
    // has to be checked after the step.
    struct Step {
        int32_t value;
        bool checked;
        std::vector<int32_t> selected;
    };
    // Checking a feature clears the keep box, and checking the keep box clears both features.
    // Unchecking the last feature leaves nothing selected; it does not bring the keep entry back,
    // so empty and unchanged stay different.
    const Step steps[] = {
        {kQuiet, true, {kQuiet}},
        {kWaterproof, true, {kQuiet, kWaterproof}},
        {kBatchKeepValueId, true, {kBatchKeepValueId}},
        {kWaterproof, true, {kWaterproof}},
        {kWaterproof, false, {}},
    };
    for (const Step& step : steps) {
        model->SetChecked(features, step.value, step.checked);
        EXPECT_EQ(features.SelectedIds(), step.selected) << step.value << " " << step.checked;
    }
    // Nothing of the keep entries is written as a value.
    model->SelectValue(Item(kBrand), kXingHe);
    model->SelectValue(Item(kModel), kH1);
    EXPECT_TRUE(model->CanDownloadProduct());
    // Condition, material and the others still stand at the keep entry or are empty, and none of
    // them yields a pair.
    EXPECT_EQ(Written(), (Pairs{{kBrand, kXingHe}, {kModel, kH1}}));
    std::vector<SEditedProperty> edited;
    model->GetEditedProperties(edited);
    ASSERT_FALSE(edited.empty());
    EXPECT_EQ(edited.front().PropertyId, kBrand);
    EXPECT_EQ(edited.front().Text, QStringLiteral("星河"));
}

TEST_F(PropertyModelTest, AStoredRelationForcesOtherValuesAndAChangedKeyClearsThem) {
    // The key text names brand and model together, so the relation can match only when both are
    // chosen.
    StoreRelation(QStringLiteral("20000:3050001;21541:3055001"), QStringLiteral("20021:3040103;31006:3057999"));
    model->SetCategoryWithPairs(kHeadphones, Blob({{kMaterial, kSilicone}}));
    model->SelectValue(Item(kBrand), kXingHe);
    EXPECT_EQ(Item(kMaterial).FirstSelectedId(), kSilicone) << "no relation for the brand alone";
    model->SelectValue(Item(kModel), kH1);
    EXPECT_EQ(model->RelationDescription(), QStringLiteral("关系说明"));
    // The forced value replaces the silicone that was stored with the goods.
    EXPECT_EQ(Item(kMaterial).FirstSelectedId(), kMetal);
    EXPECT_EQ(Item(kMaker).ValueText(), QStringLiteral("其他")) << "a value the list lacks is a typed one";
    ASSERT_TRUE(CPropertyModel::TypedValueItem(Item(kMaker)) != nullptr);

    model->SelectValue(Item(kModel), kH2);
    // The forced value is removed and the earlier silicone does not return; the seller has to
    // choose again.
    EXPECT_FALSE(Item(kMaterial).HasValue());
    EXPECT_FALSE(Item(kMaker).HasValue());
    EXPECT_TRUE(Item(kMaker).Children.empty());
    EXPECT_TRUE(model->RelationDescription().isEmpty());
    EXPECT_EQ(Written(), (Pairs{{kBrand, kXingHe}, {kModel, kH2}}));

    // Built afresh with the key values, the relation applies at once.
    model->SetCategoryWithPairs(kHeadphones, Blob({{kBrand, kXingHe}, {kModel, kH1}}));
    EXPECT_EQ(Item(kMaterial).FirstSelectedId(), kMetal);
}

TEST_F(PropertyModelTest, ARelationOfUnknownValuesChangesNothingUnseen) {
    // The brand alone is the whole key here, since this value has no child properties. The
    // affected values are a property the category lacks, an unlisted value of a known property and
    // a negative value; none may be shown or written.
    StoreRelation(QStringLiteral("20000:3050002"), QStringLiteral("99999:1;20021:777;122217:-5"));
    model->SetCategoryWithPairs(kHeadphones, Blob({{kBrand, kYunTu}}));
    EXPECT_EQ(Written(), (Pairs{{kBrand, kYunTu}}));
    EXPECT_FALSE(Item(kMaterial).HasValue());
    EXPECT_FALSE(Item(kCondition).HasValue());
}

TEST_F(PropertyModelTest, MalformedStoredTextsNeitherCrashNorSaveWhatTheTreesDoNotShow) {
    // Ids and texts belong together by position: the fifth id, 31007, takes the fifth text. The
    // empty third entry must keep its place, otherwise 31007 would end up with the wrong text.
    model->SetInputProperties(QStringLiteral("12,abc,,7,31007"), QStringLiteral("a,b,c,d,盒子"));
    // Zero, custom and negative property numbers have no item in the trees and must not return
    // when the pairs are written.
    model->SetCategoryWithPairs(kHeadphones, Blob({{0, 0}, {kCustomValueId, kCustomValueId}, {-3, 9}}));
    EXPECT_EQ(Item(kPacking).Text, QStringLiteral("盒子"));
    EXPECT_EQ(Input(), std::make_pair(QStringLiteral("31007"), QStringLiteral("盒子")));
    EXPECT_EQ(Written(), (Pairs{{kPacking, kCustomValueId}}));
}

TEST_F(PropertyModelTest, ChildPropertiesOfDownloadedDataLoadNoDeeperThanTheBound) {
    // A chain of child properties, each below the value of the one before, deeper than the bound.
    Pairs held;
    // Step 0 stores property 40001 with value 4000101 and no parent. Step 1 stores 40002 below
    // property 40001 and value 4000101, and so on. The chain gets 4 more steps than the bound, so
    // a loader that followed it all would be noticed.
    for (int32_t i = 0; i < kMaxPropertyLevel + 4; ++i) {
        CategoryPropertyRecord property;
        property.CategoryId = kHeadphones;
        property.PropertyId = 40001 + i;
        property.AliasName = QStringLiteral("层%1").arg(i);
        property.SortOrder = 99;
        property.ParentId = i == 0 ? 0 : 40000 + i;
        property.ParentValueId = i == 0 ? 0 : (40000 + i) * 100 + 1;
        Store().UpdateOrInsertCategoryProperty(property);
        CategoryPropertyValueRecord value;
        value.CategoryId = kHeadphones;
        value.PropertyId = property.PropertyId;
        value.ValueId = property.PropertyId * 100 + 1;
        value.ValueName = QStringLiteral("值%1").arg(i);
        Store().UpdateOrInsertCategoryPropertyValue(value);
        // A pair is held for each link, because a child property is shown only below the chosen
        // value of its parent.
        held.emplace_back(value.PropertyId, value.ValueId);
    }
    user->ReloadCategories();
    model->SetCategoryWithPairs(kHeadphones, Blob(held));
    int32_t deepest = 0;
    // A std::function, since the lambda has to call itself by name.
    std::function<void(const SPropertyItem&)> walk = [&](const SPropertyItem& item) {
        deepest = std::max(deepest, item.Level);
        for (const auto& child : item.Children)
            walk(*child);
    };
    walk(model->OtherTree());
    EXPECT_EQ(deepest, kMaxPropertyLevel);
    // Levels 0 up to the bound hold one property each, which makes the bound plus one pairs. The
    // pairs of the deeper links are not written.
    EXPECT_EQ(Written().size(), size_t(kMaxPropertyLevel + 1));
}

TEST_F(PropertyModelTest, ACategoryChangeCarriesValuesByIdByNameOrAsTypedValues) {
    model->SetInputProperties(QStringLiteral("31005"), QStringLiteral("壳一个"));
    model->SetCategoryWithPairs(
        kPhoneCases, Blob({{kBrand, kXingHe}, {kModel, 3052001}, {kMaterial, kSilicone}, {31005, kCustomValueId}}));
    // Makes sure that the old model value was really chosen; otherwise its absence after the
    // change would prove nothing.
    ASSERT_EQ(Item(kModel).FirstSelectedId(), 3052001);
    // Mode 2 carries the present selection over into the new category.
    model->SetCategory(kHeadphones, 2);
    EXPECT_EQ(model->CategoryId(), kHeadphones);
    // The brand keeps its id, S3 has no counterpart in the headphones' models and is dropped, the
    // material keeps its value by id, and the packing list (another id, the same name) keeps its text.
    EXPECT_EQ(Written(), (Pairs{{kBrand, kXingHe}, {kMaterial, kSilicone}, {kPacking, kCustomValueId}}));
    // The text is now filed under the new category's property number, 31007 instead of 31005.
    EXPECT_EQ(Input(), std::make_pair(QStringLiteral("31007"), QStringLiteral("壳一个")));

    // With the category unchanged the selection stays, as the seller last edited it.
    model->SelectValue(Item(kMaterial), kMetal);
    model->SetCategory(kHeadphones, 2);
    EXPECT_EQ(Written(), (Pairs{{kBrand, kXingHe}, {kMaterial, kMetal}, {kPacking, kCustomValueId}}));
    // Any other mode starts from nothing.
    model->SetCategory(kHeadphones, 0);
    EXPECT_EQ(Written(), (Pairs{{kPacking, kCustomValueId}})) << "typed values are the goods', not the pairs'";
}

TEST_F(PropertyModelTest, MappedTypedValuesKeepTheTemplateFieldsWhoseNamesTheNewPropertyShares) {
    // An older category of the seller's store: a material by another id whose value shares a name, and a
    // maker property by another id whose template names partly differ.
    constexpr int64_t kOld = 990001;
    // Stores one top-level property of the old category. SortOrder follows the number, which gives
    // the properties a fixed order.
    const auto addProperty = [&](int32_t pid, const QString& name, int32_t input, const QString& templateText) {
        CategoryPropertyRecord property;
        property.CategoryId = kOld;
        property.PropertyId = pid;
        property.AliasName = name;
        property.IsInputProp = input;
        property.ChildTemplate = templateText;
        property.SortOrder = pid;
        Store().UpdateOrInsertCategoryProperty(property);
    };
    addProperty(29001, QStringLiteral("材质"), 0, QString());
    addProperty(29002, QStringLiteral("生产厂家"), 1, QStringLiteral("厂名;厂房"));
    addProperty(29003, QStringLiteral("旧属性"), 1, QString());
    CategoryPropertyValueRecord value;
    value.CategoryId = kOld;
    value.PropertyId = 29001;
    // The value's number is of no use in the new category; only its name, shared with the listed
    // metal value, can lead to a match.
    value.ValueId = 777;
    value.ValueName = QStringLiteral("金属");
    Store().UpdateOrInsertCategoryPropertyValue(value);
    // The rows were written straight to the store, so the categories have to load them before the
    // model can show them.
    user->ReloadCategories();

    struct Case {
        const char* typed;
        const char* kept;
        size_t makerPairs;  // "其他", the typed value and each filled template field
    };
    const Case cases[] = {
        {"A;厂名;B;厂房;C", "A;厂名;B", 3},  // the second name differs: it and what follows go
        {"A;厂家;B", "A", 2},                // the first name differs: only the typed value stays
        {"A", "A", 2},
    };
    for (const Case& c : cases) {
        // The text after the comma belongs to the second id, 29003, and must be gone after the
        // change along with its property.
        model->SetInputProperties(QStringLiteral("29002,29003"), QString::fromUtf8(c.typed) + QStringLiteral(",旧"));
        model->SetCategoryWithPairs(kOld, Blob({{29001, 777}, {29002, kCustomValueId}, {29003, kCustomValueId}}));
        model->SetCategory(kHeadphones, 2);
        // The material matches by name and its value by name; the property without a counterpart is dropped.
        Pairs expected{{kMaterial, kMetal}};
        // Adds the same maker pair makerPairs times. For "A;厂名;B" that is 3: the choice, the typed
        // value A and the field with B.
        expected.insert(expected.end(), c.makerPairs, {kMaker, kCustomValueId});
        EXPECT_EQ(Written(), expected) << c.typed;
        EXPECT_EQ(Input(), std::make_pair(QStringLiteral("31006"), QString::fromUtf8(c.kept))) << c.typed;
    }
}

TEST_F(PropertyModelTest, AProductChosenInTheSearchSetsTheKeyValuesAndLearnsValuesTheCategoryLacks) {
    model->SetSeller(true, kBrand);
    StoreRelation(QStringLiteral("20000:3050001;21541:3055001"), QStringLiteral("20021:3040103"));
    // With both key values given, the relation forces the material at once, which the searched
    // product below then has to undo.
    model->SetCategoryWithPairs(kHeadphones, Blob({{kBrand, kXingHe}, {kModel, kH1}}));
    ASSERT_EQ(Item(kMaterial).FirstSelectedId(), kMetal);

    ProductRecord product;
    product.cid = kHeadphones;
    product.product_id = 880399;
    // The same entries are given as numbers here and as names in props_str, in the same order.
    // This is how the unlisted number 3050077 gets its name.
    product.props = QStringLiteral("20000:3050077;21541:3055001");
    product.props_str = QStringLiteral("品牌:新声;型号:H1");
    model->ApplySearchedProduct(product);
    // The brand the category does not list is the seller's own value now, typed below "其他".
    EXPECT_EQ(Store().GetEditKeyPropertyValue(kHeadphones, kBrand, QStringLiteral("新声")), 3050077);
    EXPECT_EQ(Item(kBrand).ValueText(), QStringLiteral("其他"));
    SPropertyItem* typed = CPropertyModel::TypedValueItem(Item(kBrand));
    ASSERT_TRUE(typed != nullptr);
    EXPECT_EQ(typed->Text, QStringLiteral("新声"));
    EXPECT_EQ(typed->EditKeyId, 3050077);
    EXPECT_EQ(Input(), std::make_pair(QStringLiteral("20000"), QStringLiteral("新声")));
    EXPECT_FALSE(Item(kMaterial).HasValue()) << "the earlier product's forced value is gone";
    // The key pair carries the learned number 3050077, not the custom id, so the brand can still
    // be told apart in a product request. The model is absent because its property exists only
    // below the listed brand.
    EXPECT_EQ(model->CollectKeyPairs(), (PropertyPairMap{{kBrand, 3050077}}));

    // A listed brand: chosen with its child properties, the model among them.
    product.props = QStringLiteral("20000:3050001;21541:3055002");
    product.props_str = QStringLiteral("品牌:星河;型号:H2");
    model->ApplySearchedProduct(product);
    // The brand has to be chosen before the model, since the model's item appears only below it.
    EXPECT_EQ(Item(kBrand).FirstSelectedId(), kXingHe);
    EXPECT_EQ(Item(kModel).FirstSelectedId(), kH2);
    EXPECT_EQ(model->CollectKeyPairs(), (PropertyPairMap{{kBrand, kXingHe}, {kModel, kH2}}));
    // The typed brand name leaves as soon as a listed brand takes its place.
    EXPECT_EQ(Input().first, QString());
}

}  // namespace

}  // namespace live
