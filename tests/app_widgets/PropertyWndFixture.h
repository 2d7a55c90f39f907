#pragma once
// A logged-in member (the real user centre over the test's data root) whose goods store holds one
// headphone category for the property window: a key brand whose value 星河 has two child properties
// (the key model and the wearing style), a material, a maker with a two-name child template, a check-box
// group, the condition and a text property. The seller's type and services are set per test.

#include "app/core/Categories.h"
#include "app/core/UserCenter.h"
#include "database/UserDB.h"
#include "tests/app/UserCenterFixture.h"

#include <QtEndian>

#include <utility>
#include <vector>

namespace test {

class PropertyWndTest : public UserCenterTest {
protected:
    static constexpr int64_t kPhones = 500103;

    void SetUp() override {
        UserCenterTest::SetUp();
        user = Open();
        ASSERT_TRUE(user != nullptr);
        CUserDB& store = *user->GetUserDB();
        CategoryRecord category;
        category.Id = kPhones;
        category.Name = QStringLiteral("蓝牙耳机");
        store.UpdateOrInsertCategory(category);
        int32_t sort = 0;
        const auto property = [&](int32_t pid, const char* name, bool key, bool must, bool enumerated, bool input,
                                  bool multi, const char* templateText = "", int32_t parent = 0,
                                  int32_t parentValue = 0) {
            CategoryPropertyRecord p;
            p.CategoryId = kPhones;
            p.PropertyId = pid;
            p.AliasName = QString::fromUtf8(name);
            p.KeyProperty = key;
            p.Required = must;
            p.IsEnumProp = enumerated;
            p.IsInputProp = input;
            p.MultiSelect = multi;
            p.ChildTemplate = QString::fromUtf8(templateText);
            p.ParentId = parent;
            p.ParentValueId = parentValue;
            p.SortOrder = ++sort;
            store.UpdateOrInsertCategoryProperty(p);
        };
        const auto value = [&](int32_t pid, int32_t vid, const char* name) {
            CategoryPropertyValueRecord v;
            v.CategoryId = kPhones;
            v.PropertyId = pid;
            v.ValueId = vid;
            v.ValueName = QString::fromUtf8(name);
            v.SortOrder = vid % 100;
            store.UpdateOrInsertCategoryPropertyValue(v);
        };
        property(20000, "品牌", true, true, true, true, false);
        property(21541, "型号", true, false, true, true, false, "", 20000, 3050001);
        property(21544, "佩戴方式", false, false, true, false, false, "", 20000, 3050001);
        property(20021, "材质", false, false, true, false, false);
        property(31006, "生产厂家", false, false, true, true, false, "厂名;厂址");
        property(20022, "功能", false, false, true, true, true);
        property(122217, "成色", false, true, true, false, false);
        property(31007, "包装清单", false, false, false, true, false);
        value(20000, 3050001, "星河");
        value(20000, 3050002, "云图");
        value(21541, 3055001, "H1");
        value(21541, 3055002, "H2");
        value(21544, 3056001, "入耳式");
        value(21544, 3056002, "头戴式");
        value(20021, 3040101, "硅胶");
        value(20021, 3040103, "金属");
        value(31006, 3057001, "自有工厂");
        value(20022, 3058001, "降噪");
        value(20022, 3058002, "防水");
        value(122217, 3059101, "全新");
        value(122217, 3059102, "二手");
        user->ReloadCategories();
    }

    // The seller's type (1 a mall seller) and shop-service bits.
    void UseSeller(int32_t userType, int32_t services) {
        SUserInfo info = user->GetUserInfo();
        info.UserName = TestNick();
        info.UserType = userType;
        info.Is_Service_W_Shop = services;
        user->SetUserInfo(info);
    }

    static QByteArray PairsBlob(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
        QByteArray blob;
        for (const auto& [pid, vid] : pairs) {
            char record[8];
            qToLittleEndian<int32_t>(pid, record);
            qToLittleEndian<int32_t>(vid, record + 4);
            blob.append(record, 8);
        }
        return blob;
    }

    ILoginedUser* user = nullptr;
};

}  // namespace test
