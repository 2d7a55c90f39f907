// The methods the gateway answers. A new method is one line here and its handler in the file of its
// area (ZopMethodsSession.cpp, ZopMethodsPictures.cpp, ...). Names are matched exactly.

#include "sandbox/ZopMethods.h"

namespace zvsandbox {

// ZopMethodsSession.cpp
nlohmann::json TimeGet(ZopCall& call);
nlohmann::json UserGet(ZopCall& call);
// ZopMethodsPictures.cpp
nlohmann::json PictureUpload(ZopCall& call);
nlohmann::json ItemImageUpload(ZopCall& call);
nlohmann::json PropImageUpload(ZopCall& call);

namespace {

constexpr ZopMethod kMethods[] = {
    {"zanvel.time.get", SessionUse::Public, &TimeGet},
    {"zanvel.user.get", SessionUse::Required, &UserGet},
    {"zanvel.picture.upload", SessionUse::Required, &PictureUpload},
    {"zanvel.item.img.upload", SessionUse::Required, &ItemImageUpload},
    {"zanvel.item.propimg.upload", SessionUse::Required, &PropImageUpload},
};

}  // namespace

const ZopMethod* FindZopMethod(std::string_view name) {
    for (const ZopMethod& method : kMethods)
        if (method.name == name)
            return &method;
    return nullptr;
}

}  // namespace zvsandbox
