// The SKU table of the goods editor over the whole demo shop, as a seller uses it: every goods with SKUs,
// downloaded by the program with the member set up as the program sets it up, is opened in the editor
// window (offscreen, shown and active); its SKU grid is read as the seller sees it, each row a map from
// header text to cell text, and compared with the goods' stored SKUs (each sale property's column shows the
// SKU's value of it, its alias where the goods names it, empty where the SKU has none; price, quantity and
// outer id under their headers). Then a new price (where the category has the column), quantity and outer
// id are typed into every row through the grid's own cell editors with mouse clicks and keys, Enter
// committing each, and Save is clicked. Every edited goods is uploaded to the stand-in, and each item read
// back must differ from what it was in exactly the typed fields of exactly those SKUs (and the goods
// quantity they sum to); nothing else of any item may change.
// Prints "skutable: N goods, M rows edited, C cells misplaced, F fields wrong" and every fault.

#include "tests/roundtrip/ShopFixture.h"

#include "app/widgets/EditEx.h"
#include "app/widgets/ListCtrlExt.h"
#include "common/MainLanguage.h"
#include "common/SellerValues.h"
#include "common/widgets/UiServices.h"
#include "goodseditor/widgets/EditGoodsDlg.h"
#include "goodseditor/widgets/EditGoodsStoragePage.h"
#include "support/widgets/RecordingUiServices.h"
#include "support/widgets/SellerHands.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

QString SkuStringText(QString SStringTexts::*key) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    return catalogue ? catalogue->Strings.*key : CMainLanguage::BuiltIn().Strings.*key;
}

// ---- what the seller should see ------------------------------------------------------------------

using SkuRowTexts = std::map<QString, QString>;  // header text -> cell text

// The grid as it shows: one map per row.
std::vector<SkuRowTexts> ReadGrid(const QTableWidget& list) {
    std::vector<SkuRowTexts> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        SkuRowTexts texts;
        for (int column = 0; column < list.columnCount(); ++column) {
            const QString header = list.model()->headerData(column, Qt::Horizontal).toString();
            const QTableWidgetItem* cell = list.item(row, column);
            texts[header] = cell ? cell->text() : QString();
        }
        rows.push_back(std::move(texts));
    }
    return rows;
}

// The goods' aliases of values: "pid:vid" -> alias.
std::map<QString, QString> SkuAliases(const SGoodsRecord& goods) {
    std::map<QString, QString> aliases;
    for (const QString& item : goods.Properties_alias.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype second = item.indexOf(u':', item.indexOf(u':') + 1);
        if (second > 0)
            aliases[item.left(second)] = item.mid(second + 1);
    }
    return aliases;
}

// What the row of a stored SKU should show under each header of the grid, from the SKU's own names.
SkuRowTexts ExpectedRow(const SSkuUnit& sku, const std::map<QString, QString>& aliases, const QStringList& headers,
                        bool priceColumn) {
    SkuRowTexts texts;
    const std::vector<SSkuPairName> names = ReadSkuPairNames(sku.Properties_name);
    for (const QString& header : headers) {
        QString text;
        if (priceColumn && header == SkuStringText(&SStringTexts::SKUPrice)) {
            text = QString::number(sku.Price, 'f', 2);
        } else if (header == SkuStringText(&SStringTexts::SKUQuantity)) {
            text = QString::number(sku.Quantity);
        } else if (header == SkuStringText(&SStringTexts::SKUOutCode)) {
            text = sku.Outcode;
        } else {
            for (const SSkuPairName& name : names) {
                if (name.PropertyName != header)
                    continue;
                const auto alias = aliases.find(QStringLiteral("%1:%2").arg(name.PropertyId).arg(name.ValueId));
                text = alias != aliases.end() ? alias->second : name.ValueName;
                break;
            }
        }
        texts[header] = text;
    }
    return texts;
}

QString RowText(const SkuRowTexts& row) {
    QStringList parts;
    for (const auto& [header, text] : row)
        parts << header + u'=' + text;
    return parts.join(QStringLiteral(" | "));
}

// What was typed into one SKU's row.
struct STypedSku {
    std::string properties;
    std::string price;  // empty: the category has no price column
    int64_t quantity = 0;
    std::string outerId;
};

// ---- the marketplace's items ---------------------------------------------------------------------

void FlattenItem(const json& value, const std::string& path, std::map<std::string, std::string>& leaves) {
    if (value.is_object()) {
        for (const auto& [key, child] : value.items())
            FlattenItem(child, path.empty() ? key : path + "." + key, leaves);
    } else if (value.is_array()) {
        leaves[path + ".size"] = std::to_string(value.size());
        for (size_t i = 0; i < value.size(); ++i)
            FlattenItem(value[i], path + "[" + std::to_string(i) + "]", leaves);
    } else {
        leaves[path] = value.is_string() ? value.get<std::string>() : value.dump();
    }
}

std::string LeafText(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

class SkuTableShopTest : public roundtrip::ShopTest {
protected:
    std::map<int64_t, json> MarketItems() {
        std::map<int64_t, json> items;
        const json listing = live::Sandbox().ControlGet("/__control/items?nick=demoseller");
        for (const json& item : listing.value("items", json::array()))
            items[item.value("num_iid", int64_t(0))] = item;
        return items;
    }

    void Upload(const std::vector<int64_t>& numIids) {
        std::vector<int64_t> rows;
        for (const int64_t numIid : numIids) {
            std::vector<int64_t> found;
            Store().GetRowIdByNumberID(numIid, found);
            rows.insert(rows.end(), found.begin(), found.end());
        }
        UploadMarkedGoods(rows);
    }

    // Compares the item before and after: only the typed fields of the typed SKUs and the goods quantity
    // they sum to may differ, each as typed. Every other difference is a wrong field.
    void CompareItem(int64_t numIid, const json& was, const json& is, const std::vector<STypedSku>* typed,
                     std::vector<std::string>& wrong) {
        json wasRest = was;
        json isRest = is;
        for (json* item : {&wasRest, &isRest}) {
            item->erase("modified");   // every upload is a change of the item
            item->erase("list_time");  // and lists one on sale anew
        }
        if (typed) {
            int64_t total = 0;
            std::map<std::string, const STypedSku*> byProperties;
            for (const STypedSku& sku : *typed) {
                byProperties[sku.properties] = &sku;
                total += sku.quantity;
            }
            const std::string prefix = std::to_string(numIid) + " ";
            if (isRest.value("num", int64_t(-1)) != total)
                wrong.push_back(prefix + "num: " + LeafText(isRest["num"]) + ", the SKUs sum to " +
                                std::to_string(total));
            wasRest.erase("num");
            isRest.erase("num");
            json& wasSkus = wasRest["skus"]["sku"];
            json& isSkus = isRest["skus"]["sku"];
            for (size_t i = 0; i < wasSkus.size() && i < isSkus.size(); ++i) {
                json& before = wasSkus[i];
                json& after = isSkus[i];
                const std::string properties = before.value("properties", std::string());
                const std::string where = prefix + "sku " + properties + " ";
                if (after.value("properties", std::string()) != properties) {
                    wrong.push_back(where + "now at its place: " + after.value("properties", std::string()));
                    continue;
                }
                const auto found = byProperties.find(properties);
                if (found == byProperties.end()) {
                    wrong.push_back(where + "was not typed into");
                    continue;
                }
                const STypedSku& sku = *found->second;
                const auto expect = [&](const char* field, const std::string& value) {
                    if (LeafText(after[field]) != value)
                        wrong.push_back(where + field + ": \"" + LeafText(after[field]) + "\", typed \"" + value +
                                        "\"");
                    before.erase(field);
                    after.erase(field);
                };
                if (!sku.price.empty())
                    expect("price", sku.price);
                expect("quantity", std::to_string(sku.quantity));
                expect("outer_id", sku.outerId);
            }
        }
        std::map<std::string, std::string> a, b;
        FlattenItem(wasRest, "", a);
        FlattenItem(isRest, "", b);
        for (const auto& [path, value] : a) {
            const auto other = b.find(path);
            const std::string now = other == b.end() ? "(none)" : other->second;
            if (now != value)
                wrong.push_back(std::to_string(numIid) + " " + path + ": \"" + value.substr(0, 120) + "\" -> \"" +
                                now.substr(0, 120) + "\"");
        }
        for (const auto& [path, value] : b) {
            if (a.count(path) == 0)
                wrong.push_back(std::to_string(numIid) + " " + path + ": (none) -> \"" + value.substr(0, 120) + "\"");
        }
    }
};

TEST_F(SkuTableShopTest, EveryGoodsWithSkusShowsEachValueUnderItsHeaderAndTakesEachTypedCellIntoThatFieldOfThatSku) {
    std::unique_ptr<CDownloadRun> run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    ASSERT_NO_FATAL_FAILURE(SetUpMemberAsTheProgram());
    std::map<int64_t, json> market = MarketItems();
    ASSERT_GE(market.size(), 1202u) << "the demo shop whole";
    std::vector<int64_t> withSkus;
    for (const auto& [numIid, item] : market) {
        if (!item.value("skus", json::object()).value("sku", json::array()).empty())
            withSkus.push_back(numIid);
    }
    ASSERT_FALSE(withSkus.empty());
    // What the upload alone makes of an item is not the editor's: the items go out once before.
    Upload(withSkus);
    const std::map<int64_t, json> before = MarketItems();

    const QString priceHeader = SkuStringText(&SStringTexts::SKUPrice);
    const QString quantityHeader = SkuStringText(&SStringTexts::SKUQuantity);
    const QString outerIdHeader = SkuStringText(&SStringTexts::SKUOutCode);
    std::vector<std::string> misplaced;  // one line per cell
    std::vector<std::string> wrong;      // one line per field
    std::map<int64_t, std::vector<STypedSku>> typedByItem;
    std::map<std::string, int> questions;
    size_t rowsEdited = 0;
    size_t typedNumber = 0;
    {
        test::CRecordingUiServices ui;
        const CScopedUiServices scopedUi(&ui);
        std::unique_ptr<CEditGoodsDlg> editor;
        for (IGoodsGroup* group :
             {user->GetOnlineSellingGroup(), user->GetOnlineStorageGroup(), user->GetContrabandGroup()}) {
            group->LoadGoodsIndexes();
            const int32_t count = group->GetGoodsCount();
            for (int32_t position = 0; position < count; ++position) {
                std::vector<SGoodsRecord> records;
                group->GetGoodsRecord({position}, records);
                if (records.empty())
                    continue;
                const SGoodsRecord goods = records.front();
                std::vector<SSkuUnit> stored;
                Store().GetSkuUnitsByGoodsId(goods.ClientId, stored);
                if (stored.empty())
                    continue;
                const std::string name = std::to_string(goods.NumberId) + " " + goods.Title.toStdString();

                SGoodsEditorSource source;
                source.group = [group] { return group; };
                source.positions = [position] { return std::vector<int32_t>{position}; };
                if (!editor) {
                    editor = std::make_unique<CEditGoodsDlg>(std::move(source));
                    editor->show();
                    editor->activateWindow();
                    const QDeadlineTimer deadline(10000);
                    while (!editor->isActiveWindow() && !deadline.hasExpired())
                        QApplication::processEvents(QEventLoop::AllEvents, 20);
                    ASSERT_TRUE(editor->isActiveWindow());
                } else {
                    editor->SetSource(std::move(source));
                }
                ASSERT_EQ(editor->GetRecords().size(), 1u);
                ASSERT_EQ(editor->GetRecords().front().ClientId, goods.ClientId);
                editor->GetTabs()->setCurrentIndex(CEditGoodsDlg::kSaleTab);
                QApplication::processEvents();
                CListCtrlExt* list = editor->GetStoragePage()->SkuList();

                // The grid as the seller reads it, against the stored SKUs.
                QStringList headers;
                for (int column = 0; column < list->columnCount(); ++column)
                    headers << list->model()->headerData(column, Qt::Horizontal).toString();
                const bool priceColumn = headers.contains(priceHeader);
                const std::map<QString, QString> aliases = SkuAliases(goods);
                std::vector<SkuRowTexts> expected;
                for (const SSkuUnit& sku : stored)
                    expected.push_back(ExpectedRow(sku, aliases, headers, priceColumn));
                const std::vector<SkuRowTexts> shown = ReadGrid(*list);
                if (shown.size() != expected.size())
                    misplaced.push_back(name + ": " + std::to_string(shown.size()) + " rows shown for " +
                                        std::to_string(expected.size()) + " SKUs");
                // Each shown row is the SKU whose texts it matches best (all of them when it is right).
                std::vector<int> skuOfRow(shown.size(), -1);
                std::vector<bool> taken(expected.size(), false);
                for (size_t row = 0; row < shown.size(); ++row) {
                    int best = -1;
                    int bestEqual = -1;
                    for (size_t sku = 0; sku < expected.size(); ++sku) {
                        if (taken[sku])
                            continue;
                        int equal = 0;
                        for (const auto& [header, text] : expected[sku])
                            equal += shown[row].at(header) == text ? 1 : 0;
                        if (equal > bestEqual) {
                            best = int(sku);
                            bestEqual = equal;
                        }
                    }
                    if (best < 0)
                        continue;
                    taken[size_t(best)] = true;
                    skuOfRow[row] = best;
                    for (const auto& [header, text] : expected[size_t(best)]) {
                        if (shown[row].at(header) != text)
                            misplaced.push_back(name + " row " + std::to_string(row) + " \"" + header.toStdString() +
                                                "\": \"" + shown[row].at(header).toStdString() + "\", its SKU has \"" +
                                                text.toStdString() + "\" (row " + RowText(shown[row]).toStdString() +
                                                ")");
                    }
                }

                // New texts typed into every row, each cell opened by a click and committed by Enter.
                std::vector<STypedSku>& typed = typedByItem[goods.NumberId];
                for (size_t row = 0; row < shown.size(); ++row) {
                    if (skuOfRow[row] < 0)
                        continue;
                    const SSkuUnit& sku = stored[size_t(skuOfRow[row])];
                    ++typedNumber;
                    STypedSku entry;
                    entry.properties = sku.Properties.toStdString();
                    entry.quantity = sku.Quantity + 1 + int64_t(typedNumber % 7);
                    entry.outerId = "SKT-" + std::to_string(typedNumber);
                    std::vector<std::pair<QString, QString>> cells;
                    if (priceColumn) {
                        const QString price = QString::number(sku.Price + 0.5, 'f', 2);
                        entry.price = price.toStdString();
                        cells.emplace_back(priceHeader, price);
                    }
                    cells.emplace_back(quantityHeader, QString::number(entry.quantity));
                    cells.emplace_back(outerIdHeader, QString::fromStdString(entry.outerId));
                    for (const auto& [header, text] : cells) {
                        const int column = int(headers.indexOf(header));
                        ASSERT_GE(column, 0) << header.toStdString();
                        QTableWidgetItem* cell = list->item(int(row), column);
                        ASSERT_NE(cell, nullptr) << name;
                        list->scrollToItem(cell);
                        QApplication::processEvents();
                        test::ClickAt(list->viewport(), list->visualItemRect(cell).center());
                        CEditEx* edit = list->GetEdit();
                        ASSERT_NE(edit, nullptr) << name;
                        ASSERT_TRUE(edit->isVisible()) << name;
                        ASSERT_TRUE(edit->hasFocus()) << name;
                        // The edit opens with its text selected: what is typed replaces it.
                        test::TypeText(edit, text);
                        test::PressKey(edit, Qt::Key_Return);
                        QApplication::processEvents();
                    }
                    typed.push_back(entry);
                    ++rowsEdited;
                }
                // Save, clicked: the button takes the focus from the edit left open.
                const qsizetype shownBoxes = ui.messageBoxes.size();
                ui.messageBoxAnswers.clear();  // every box takes its first button: save the goods as it is
                QPushButton* save = editor->GetSaveButton();
                test::ClickAt(save, save->rect().center());
                // Counted by kind: the amounts a question names are left out.
                static const QRegularExpression amounts(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
                for (qsizetype i = shownBoxes; i < ui.messageBoxes.size(); ++i)
                    ++questions[ui.messageBoxes[i]
                                    .text.section(u'\n', 0, 1)
                                    .simplified()
                                    .replace(amounts, QStringLiteral("#"))
                                    .toStdString()];

                // The store holds what was typed, row by row.
                std::vector<SSkuUnit> saved;
                Store().GetSkuUnitsByGoodsId(goods.ClientId, saved);
                std::map<std::string, const SSkuUnit*> savedByProperties;
                for (const SSkuUnit& sku : saved)
                    savedByProperties[sku.Properties.toStdString()] = &sku;
                for (const STypedSku& entry : typed) {
                    const auto found = savedByProperties.find(entry.properties);
                    if (found == savedByProperties.end()) {
                        wrong.push_back(name + " (store) sku " + entry.properties + " gone");
                        continue;
                    }
                    const SSkuUnit& sku = *found->second;
                    if (sku.Quantity != entry.quantity || sku.Outcode.toStdString() != entry.outerId ||
                        (!entry.price.empty() && QString::number(sku.Price, 'f', 2).toStdString() != entry.price))
                        wrong.push_back(name + " (store) sku " + entry.properties + ": " +
                                        QString::number(sku.Price, 'f', 2).toStdString() + " / " +
                                        std::to_string(sku.Quantity) + " / " + sku.Outcode.toStdString() + ", typed " +
                                        entry.price + " / " + std::to_string(entry.quantity) + " / " + entry.outerId);
                }
            }
        }
    }

    std::vector<int64_t> edited;
    for (const auto& [numIid, typed] : typedByItem)
        edited.push_back(numIid);
    Upload(edited);
    const std::map<int64_t, json> after = MarketItems();
    for (const auto& [numIid, was] : before) {
        const auto now = after.find(numIid);
        if (now == after.end()) {
            wrong.push_back(std::to_string(numIid) + " item gone");
            continue;
        }
        const auto typed = typedByItem.find(numIid);
        CompareItem(numIid, was, now->second, typed == typedByItem.end() ? nullptr : &typed->second, wrong);
    }

    std::printf("skutable: %zu goods, %zu rows edited, %zu cells misplaced, %zu fields wrong\n", typedByItem.size(),
                rowsEdited, misplaced.size(), wrong.size());
    for (const std::string& line : misplaced)
        std::printf("  misplaced: %s\n", line.c_str());
    for (const std::string& line : wrong)
        std::printf("  wrong: %s\n", line.c_str());
    std::printf("the editor's questions:\n");
    for (const auto& [question, count] : questions)
        std::printf("  %d x %s\n", count, question.c_str());
    std::fflush(stdout);
    EXPECT_EQ(typedByItem.size(), withSkus.size()) << "every goods of the shop with SKUs";
    EXPECT_TRUE(misplaced.empty());
    EXPECT_TRUE(wrong.empty());
}

}  // namespace
