/*
 * Gives tests in-memory versions of the services that the foundation code reaches through hooks. A
 * FakeServices object ties them together: the user centre leads to the member, the member to the
 * goods store, and the scoped hooks make them visible for as long as the object lives. Tests set
 * the public fields to choose the answers and read the counters afterwards.
 */
#pragma once
// Small stand-ins for the higher layers the foundation calls (data service, user centre, logged-in
// member, goods store), installed for the length of one test.

#include "common/ServiceHooks.h"
#include "support/ScopedHooks.h"

#include <QString>

#include <map>

namespace test {

class FakeGoodsStore : public IGoodsStoreLookups {
public:
    std::map<int64_t, QString> features;  // category id -> stored feature text
    std::map<int64_t, int64_t> parents;   // category id -> parent id
    std::map<QString, int32_t> pictureUses;
    std::map<QString, int32_t> videoPreviewUses;
    // Picture and video queries share this counter, and a name that is not found counts too.
    int useQueries = 0;
    double openedVersion = -1.0;
    QString memberName = QStringLiteral("seller");

    QString GetMemberName() const override { return memberName; }

    // An unknown category leaves the caller's text as it was, so the caller's starting value shows
    // through. GetParentCategoryId() does the same with parentId.
    void GetCategoryFeatures(int64_t categoryId, QString& text) override {
        const auto found = features.find(categoryId);
        if (found != features.end())
            text = found->second;
    }
    int32_t GetPicUseCount(const QString& name) override {
        ++useQueries;
        const auto found = pictureUses.find(name);
        return found != pictureUses.end() ? found->second : 0;
    }
    int32_t GetVideoUseCount(const QString& name) override {
        ++useQueries;
        const auto found = videoPreviewUses.find(name);
        return found != videoPreviewUses.end() ? found->second : 0;
    }
    double GetOpenedVersion() override { return openedVersion; }
    void GetParentCategoryId(int64_t categoryId, int64_t& parentId) override {
        const auto found = parents.find(categoryId);
        if (found != parents.end())
            parentId = found->second;
    }
};

class FakeWebKiss : public IDataServiceHooks {
public:
    bool IsSuccessCode(const QString& code) override { return code == QStringLiteral("1000"); }

    // 601, 26 or 27, bare or as "code:N,subcode:...".
    bool IsSessionErrorCode(const QString& code) override {
        // For "code:27,subcode:x" the five characters of "code:" are cut off and the part before
        // the comma, "27", is kept. Text that is not a number leaves ok false and counts as no
        // session error.
        QString number = code;
        if (code.startsWith(QStringLiteral("code:")))
            number = code.mid(5).section(u',', 0, 0);
        bool ok = false;
        const int value = number.toInt(&ok);
        return ok && (value == 601 || value == 26 || value == 27);
    }

    void GetServerTime(QString&, QString&, QString&) override {}

    // Climbs until a category has no parent or one that is not positive: with 3 under 2, 2 under 1
    // and 1 under 0 the root of 3 is 1. The parents must not form a circle, or the loop does not
    // end. The store must be a FakeGoodsStore, as the cast does not check it.
    int64_t GetRootCategoryId(IGoodsStoreLookups* store, int64_t categoryId) override {
        auto* fake = static_cast<FakeGoodsStore*>(store);
        for (;;) {
            const auto parent = fake->parents.find(categoryId);
            if (parent == fake->parents.end() || parent->second <= 0)
                return categoryId;
            categoryId = parent->second;
        }
    }
};

class FakeMember : public IMemberHooks {
public:
    QString nick = QStringLiteral("seller");
    FakeGoodsStore* store = nullptr;
    SUserInfo info;
    QString passwordHash;

    QString GetNick() override { return nick; }
    IGoodsStoreLookups* GetUserDB() override { return store; }
    const SUserInfo& GetUserInfo() override { return info; }
    QString GetPasswordHash() override { return passwordHash; }
};

class FakeUserCenter : public IMemberDirectory {
public:
    IMemberHooks* member = nullptr;
    IMemberHooks* GetLoginedUser() override { return member; }
};

// Installs a data service and a logged-in member with a goods store; removes them again at the end.
class FakeServices {
public:
    FakeWebKiss webKiss;
    FakeGoodsStore store;
    FakeMember member;
    FakeUserCenter users;
    bool renewalSucceeds = true;
    int renewals = 0;

    FakeServices() {
        member.store = &store;
        users.member = &member;
    }
    // A copy would hold pointers to the members of the first object, so copying is ruled out.
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    // Only the link to the member is cut; the data service and the session validator stay
    // installed.
    void LogOut() { users.member = nullptr; }

private:
    // Installed after the objects above and gone before them.
    ScopedDataServiceHooks installedService{&webKiss};
    ScopedMemberDirectory installedUsers{&users};
    // renewalSucceeds is read at each call, so a test can let one renewal succeed and the next
    // fail.
    ScopedSessionValidator installedValidator{[this] {
        ++renewals;
        return renewalSucceeds;
    }};
};

}  // namespace test
