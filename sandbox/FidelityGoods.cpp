#include "sandbox/FidelityGoods.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zvsandbox {

namespace {

using nlohmann::json;

// An ASCII outer id of exactly `length` characters that names the item.
std::string OfLength(const std::string& start, size_t length) {
    std::string text = start;
    for (size_t i = 0; text.size() < length; ++i)
        text += static_cast<char>('0' + i % 10);
    text.resize(length);
    return text;
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

std::string Joined(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? std::string(1, separator) : std::string()) + parts[i];
    return text;
}

json& Skus(json& item) { return item["skus"]["sku"]; }

// The pairs "pid:vid" of the item's SKUs in their first order, each once.
std::vector<std::string> SkuPairs(json& item) {
    std::vector<std::string> pairs;
    for (const json& sku : Skus(item))
        for (const std::string& pair : SplitAt(sku.value("properties", std::string()), ';'))
            if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
                pairs.push_back(pair);
    return pairs;
}

// Gives the value of `pair` a new name wherever the item names it: in every SKU's names and in the
// property alias (the marketplace names a value by its alias).
void RenameValue(json& item, const std::string& pair, const std::string& name) {
    const std::string key = pair + ":";
    for (json& sku : Skus(item)) {
        std::vector<std::string> entries = SplitAt(sku.value("properties_name", std::string()), ';');
        for (std::string& entry : entries)
            if (entry.rfind(key, 0) == 0) {
                const size_t propertyEnd = entry.find(':', key.size());
                entry = entry.substr(0, propertyEnd + 1) + name;
            }
        sku["properties_name"] = Joined(entries, ';');
    }
    std::vector<std::string> aliases = SplitAt(item.value("property_alias", std::string()), ';');
    for (std::string& alias : aliases)
        if (alias.rfind(key, 0) == 0)
            alias = key + name;
    item["property_alias"] = Joined(aliases, ';');
}

// The name the item's SKUs give the value of `pair`.
std::string ValueName(json& item, const std::string& pair) {
    for (const json& sku : Skus(item))
        for (const std::string& entry : SplitAt(sku.value("properties_name", std::string()), ';'))
            if (entry.rfind(pair + ":", 0) == 0)
                return entry.substr(entry.find(':', pair.size() + 1) + 1);
    return {};
}

void AddAlias(json& item, const std::string& pair, const std::string& name) {
    std::string alias = item.value("property_alias", std::string());
    item["property_alias"] = alias + (alias.empty() ? "" : ";") + pair + ":" + name;
}

// A title the marketplace holds (60 bytes in code page 936 at most) with room for a word more: the first
// word of the generated title and the goods' number, then the kind's blanks or separators.
void Title(json& item, int kind, const std::string& number) {
    const std::string generated = item.value("title", std::string());
    std::string title = generated.substr(0, generated.find(' ')) + " 第" + number + "号";
    switch (kind) {
    case 0:
        title += " ";
        break;
    case 1:
        title = " " + title;
        break;
    case 2:
        if (const size_t space = title.find(' '); space != std::string::npos)
            title.replace(space, 1, "\t");
        title += "  双空格";
        break;
    case 3:
        title += " A;B,C:D'E\"F";
        break;
    case 4:
        title += " Ａ：Ｂ；Ｃ，Ｄ“Ｅ”‘Ｆ’　Ｇ";
        break;
    default:
        break;
    }
    item["title"] = title;
}

void OuterId(json& item, int kind, const std::string& number) {
    std::string outerId;
    switch (kind) {
    case 1:
        outerId = "Q";
        break;
    case 2:
        outerId = OfLength("QM-" + number + "-", 30);
        break;
    case 3:
        outerId = OfLength("QM-" + number + "-", 31);
        break;
    case 4:
        outerId = OfLength("QM-" + number + "-", 40);
        break;
    case 5:
        outerId = OfLength("QM-" + number + "-", 64);
        break;
    case 6:
        outerId = "A\"B'C;D:E,F-" + number;
        break;
    case 7:
        outerId = "编码：甲；乙，丙”丁’-" + number;
        break;
    case 8:
        outerId = Repeated("杯", 26) + number;  // 30 characters, 82 bytes
        break;
    default:
        break;
    }
    item["outer_id"] = outerId;
}

// The SKUs' outer ids: a single colon, full-width separators, 40 characters, blanks around.
void SkuOuterIds(json& item, int kind, const std::string& number) {
    int k = 0;
    for (json& sku : Skus(item)) {
        const std::string n = std::to_string(++k);
        switch (kind) {
        case 0:
            sku["outer_id"] = "R" + number + ":" + n;
            break;
        case 1:
            sku["outer_id"] = "Ｒ：" + number + "；" + n + "，";
            break;
        case 2:
            sku["outer_id"] = OfLength("SKU-" + number + "-" + n + "-", 40);
            break;
        default:
            sku["outer_id"] = " S " + number + " " + n + " ";
            break;
        }
    }
}

void Description(json& item, int kind) {
    std::string desc = item.value("desc", std::string());
    if (kind == 0)
        desc = "<p>\t前面一个制表符  两个空格\t\t</p>\r\n" + desc;
    else if (kind == 1)
        desc += "\n\n<p>  末尾的空格   </p>   ";
    item["desc"] = desc;
}

// The seller's own values get names with full-width separators (kind 0), an alias that alone carries one
// of them (kind 1), and a value of the marketplace an alias with full-width characters (kind 2, and the
// other kinds of goods without values of their own).
void ValueNames(json& item, int kind) {
    const std::vector<std::string> pairs = SkuPairs(item);
    std::string own, listed;
    for (const std::string& pair : pairs) {
        std::string& slot = pair.find(":-") != std::string::npos ? own : listed;
        if (slot.empty())
            slot = pair;
    }
    if (!own.empty() && kind == 0) {
        RenameValue(item, own, ValueName(item, own) + "（深）：Ａ；Ｂ，Ｃ");
        return;
    }
    if (!own.empty() && kind == 1 && item.value("property_alias", std::string()).find(own + ":") == std::string::npos) {
        AddAlias(item, own, ValueName(item, own));
        return;
    }
    if (listed.empty())
        return;
    if (item.value("property_alias", std::string()).find(listed + ":") == std::string::npos)
        AddAlias(item, listed, ValueName(item, listed));
    RenameValue(item, listed, "别名：Ａ　Ｂ“引”");
}

// A goods without SKUs moved into the catalogue's category of several input properties (蓝牙耳机), with
// its key properties chosen, and texts typed for input properties in an order neither of their ids nor of
// the category's: 包装清单 (a text of its own) before 生产厂家, and in the second kind 品牌 between them. The
// first kind also holds a value of the category's sale property 套餐 without any SKU, as the marketplace
// keeps a goods whose SKUs were taken away.
void InputProperties(json& item, int kind) {
    item["cid"] = 500103;
    item["props"] = kind == 0 ? "20000:3050002;122217:3059101;20890:3059001" : "20000:3050002;122217:3059101";
    item["property_alias"] = "";
    if (kind == 0) {
        item["input_pids"] = "31007,31006";
        item["input_str"] = "耳机一副、充电盒一个,代工厂　Ａ（特）";
    } else {
        item["input_pids"] = "31006,20000,31007";
        item["input_str"] = "自有工厂乙,自有品牌Ｑ,说明书一本";
    }
}

// The kinds of the goods after the first 64, `kind` counting from 0 among them: each description gets one
// kind of markup an editor or a writer might rewrite, beside the picture of another web site the generator
// gives every item.
void HardDescription(json& item, int kind) {
    static const char* const kBefore[] = {
        // Entities: one without its semicolon, references to characters a document cannot hold.
        "<p>5 &lt 6 &amp;lt; &#0; &#xD800; &nbsp;&copy</p>",
        // Control characters a browser does not show.
        "<p>a\x01"
        "b\x08"
        "c\x0b"
        "d\x0c"
        "e</p>",
        // CDATA, a comment, upper-case tags, attributes quoted every way, nesting a parser would mend.
        "<![CDATA[ 5 > 4 ]]><!-- 注释 --><P CLASS=x ID='y' TITLE=\"z\">t</P><b><i>斜</b></i><p>不闭合",
        // Picture addresses of the marketplace without a scheme or relative to the item's page.
        "<img src=i1/1001/g3.png><table background=\"i1/1001/g4.png\"><tr><td>x</td></tr></table>"
        "<img src=\"//127.0.0.1/imgextra/i1/1001/g5.png\">",
    };
    item["desc"] = std::string(kBefore[kind % 4]) + item.value("desc", std::string());
}

void HardTexts(json& item, int kind, const std::string& number) {
    if (kind % 4 == 1)
        item["title"] = item.value("title", std::string()) + "\x01控\x08制";
    if (kind % 4 == 2)
        item["outer_id"] = "QC\x14-" + number;
    // A shop category the seller has since removed, after those it has.
    if (kind % 3 == 0) {
        const std::string cids = item.value("seller_cids", std::string());
        item["seller_cids"] = (cids.empty() ? std::string(",") : cids) + "999999,";
    }
    // A brand typed with blanks around it.
    if (kind % 3 == 1 && item.value("props", std::string()).find("20000:") != std::string::npos) {
        item["input_pids"] = "20000";
        item["input_str"] = "  自有品牌  ";
    }
    // A pair of a property the catalogue no longer lists, between pairs it lists: the marketplace keeps it.
    if (kind % 4 == 3) {
        std::vector<std::string> pairs = SplitAt(item.value("props", std::string()), ';');
        pairs.insert(pairs.begin() + (pairs.front().empty() ? 0 : 1), "7777777:8888888");
        if (pairs.back().empty())
            pairs.pop_back();
        item["props"] = Joined(pairs, ';');
    }
    // A province without a city (abroad), and a city without its province.
    if (kind % 5 == 1)
        item["location"] = {{"state", "海外"}, {"city", ""}};
    if (kind % 5 == 3)
        item["location"] = {{"state", ""}, {"city", "杭州"}};
}

}  // namespace

GeneratedShop GenerateFidelityGoods(const json& seed, const Member& member) {
    GeneratedShop shop = GenerateShopVariant(seed, member, kFidelityGoodsCount, 1);
    static const char* const kSecondKill[] = {nullptr, "web_only", "wap_only", "web_and_wap", ""};
    int skuGoods = 0;
    int plainGoods = 0;
    for (size_t i = 0; i < shop.items.size(); ++i) {
        json& item = shop.items[i];
        const int n = static_cast<int>(i);
        const std::string number = "F" + std::to_string(100 + n);
        Title(item, n % 6, number);
        OuterId(item, n % 9, number);
        if (!Skus(item).empty()) {
            SkuOuterIds(item, skuGoods % 4, number);
            ValueNames(item, skuGoods % 3);
            ++skuGoods;
        } else if (plainGoods++ % 4 == 2) {
            InputProperties(item, plainGoods / 4 % 2);
        }
        Description(item, n % 3);
        if (const char* kill = kSecondKill[n % 5])
            item["second_kill"] = kill;
        if (n % 7 == 3)
            item["auto_fill"] = "no_mark";
        // A brand typed by the seller, beside the one the category lists.
        if (n % 4 == 1 && item.value("input_pids", std::string()).empty() &&
            item.value("props", std::string()).find("20000:") != std::string::npos) {
            item["input_pids"] = "20000";
            item["input_str"] = "自有品牌　Ａ（特）";
        }
        // A postage template, whose freight the buyer pays.
        if (n % 6 == 2) {
            item["postage_id"] = 72;
            item["freight_payer"] = "buyer";
        }
        if (n >= 64) {
            HardDescription(item, n - 64);
            HardTexts(item, n - 64, number);
        }
    }
    return shop;
}

}  // namespace zvsandbox
