#pragma once
// The client's network settings ("network.ini") that point every marketplace address at this
// stand-in: `make run` and tests write them into the program's Configurations folder.

#include <string>
#include <vector>

namespace zvsandbox {

struct IniSetting {
    std::string section;
    std::string key;
    std::string value;
};

// The settings for a stand-in reached at baseUrl ("http://127.0.0.1:<port>").
std::vector<IniSetting> NetworkIniSettings(const std::string& baseUrl);

// The settings as an ini text of their own.
std::string NetworkIniText(const std::vector<IniSetting>& settings);

// Sets the keys in the file, creating it (and its folder) when missing; every other line of an existing
// file stays, and a UTF-16LE or UTF-8 byte-order mark is kept. The file is replaced whole, so a failed
// write leaves the old one. False with a message on failure.
bool UpdateIniFile(const std::string& path, const std::vector<IniSetting>& settings, std::string& error);

}  // namespace zvsandbox
