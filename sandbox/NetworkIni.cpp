/*
 * Lists the client settings that lead to one base address and brings them either into an ini text
 * or into an ini file that may already hold other settings. NetworkIniSettings builds the list and
 * groups it by section; both writers walk it in order and start a header where the section
 * changes, so they count on that grouping. UpdateIniFile works in stages: decode to bytes it can
 * search, rewrite the keys it finds, add the rest, encode again and swap the file. Values pass
 * through EscapeValue in both writers.
 */
#include "sandbox/NetworkIni.h"

#include "sandbox/PictureSpaceQuota.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace zvsandbox {

namespace {

namespace fs = std::filesystem;

// Plain pointers to string literals, so that the table can be constexpr.
struct Address {
    const char* section;
    const char* key;
    const char* path;  // appended to the base address
};

// Every address of the marketplace the client reads, with the path the stand-in serves it under (the
// paths of the client's built-in defaults).
constexpr Address kAddresses[] = {
    {"LoginServer", "ServerUrlForHttps", "/member/login.htm"},
    {"LoginServer", "ServerUrlForHttp", "/member/login.htm"},
    {"LoginServer", "LoginIsNeedCheckcode", "/member/request_nick_check.do?"},
    {"LoginServer", "ServerUrlForSafe", "/member/loginBySafe.do?"},
    {"LoginServer", "LoginSysInfo", "/member/getSysInfo.do?"},
    {"LoginServer", "CheckCodeUrl", "/auction/checkcode"},
    {"LoginServer", "RequestLoginURLForHTTPS", "/member/loginByIm.do"},
    {"LoginServer", "RequestLoginURLForHTTP", "/member/loginByIm.do"},
    {"LoginServer", "DetailUrlPrex", "/auction/item_detail.htm?item_id="},
    {"LoginServer", "DetailUrlNumber", "/item.htm?id=%I64d"},
    {"LoginServer", "orbmallDetailUrlPrex", "/item.htm?id="},
    {"LoginServer", "TwiceVerificationUrl", "/member/safe/client_validate.htm"},
    {"AuctionWSServer", "ServerUrl", "/services/zvquillmate2"},
    {"AuctionWSServer", "UploadUrl", "/auction/QuillmateUploadImageGateWay.do"},
    {"HttpOption", "DailyPicUrl", "/imgextra"},
    {"ZOPServer", "ServerUrl", "/openapi/rest?"},
    {"ZOPServer", "TestServerUrl", "/openapi/rest?"},
    {"ZOPServer", "ZOPGetSessionIdUrl", "/container?"},
    {"ZOPServer", "UpSpaceUrl", "/auction/mall/shopvip.htm"},
    {"ZOPServer", "PicMoveIncrementUrl", "/picture/pmove/picture_move_volume.htm"},
    {"OtherWebUrl", "picListIframe", "/auction/publish/zvq_pic_list.htm"},
    {"OtherWebUrl", "flashListIframe", "/auction/publish/zvq_flash_list.htm"},
    {"OtherWebUrl", "videoListIframe", "/auction/publish/zvq_video_list.htm"},
    {"OtherWebUrl", "ADSHttpRequest", "/go/rgn/zvq/pic.php"},
    {"OtherWebUrl", "SearchQuillmateUrl", "/quillmate.htm"},
    {"OtherWebUrl", "PostInformUrl", "/group/thread/342044-264072061.htm"},
};

// Puts a backslash before each semicolon and backslash: a;b\c becomes a\;b\\c. Callers pass the
// raw value, since escaping twice would double the backslashes.
std::string EscapeValue(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == ';' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Blank text gives an empty string; past that check a non-blank character exists, so the second
// search cannot fail.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Converts the whole text in a single iconv call. False means an unknown encoding pair or input
// that is malformed or ends inside a character; out may then hold the part converted so far, so
// callers use it only on success.
bool Recode(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Twice the input is enough for both directions used here: two bytes of UTF-16 become at most
    // three of UTF-8, and one byte of UTF-8 at most two of UTF-16.
    out.assign(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0;
    iconv_close(cd);
    // iconv lowered dstLeft by what it wrote, so this cuts off the unused zero bytes.
    out.resize(out.size() - dstLeft);
    return ok;
}

}  // namespace

std::vector<IniSetting> NetworkIniSettings(const std::string& baseUrl) {
    std::vector<IniSetting> settings;
    // Requests go by plain HTTP: this stand-in does not play the product server.
    settings.push_back({"CommunicateMode", "NetworkType", "2"});
    // The paths begin with a slash, so baseUrl must not end with one. "%I64d" in a path goes out
    // literally as part of the value.
    for (const Address& a : kAddresses)
        settings.push_back({a.section, a.key, baseUrl + a.path});
    // The stand-in's pages take part in the auto-login: its host is the marketplace's domain.
    settings.push_back({"LoginServer", "MarketplaceDomain", "127.0.0.1"});
    // The picture move leaves the stand-in's own pictures where they are; "localhost" plays another web
    // site (OtherWebSite.h).
    settings.push_back({"HttpOption", "PicMoveHostSuffixes", "127.0.0.1"});
    // The marketplace's pacing of goods operations is its due, not the stand-in's: with it the first
    // download of the demo shop's 1,202 goods would take 40 minutes.
    for (const char* pacing : {"DownloadMinDelay", "UploadMinDelay", "UpdateDataMinDelay", "PublishCallDelay"})
        settings.push_back({"AuctionWSServer", pacing, "0"});
    settings.push_back({"LoginServer", "MarketplaceHomeUrl", baseUrl + "/"});
    settings.push_back({"OtherWebUrl", "CdnPictureServer", baseUrl});
    settings.push_back({"OtherWebUrl", "FlashPluginsPage", baseUrl + "/flashplayer/download.htm"});
    settings.push_back({"ZOPServer", "OrderPicSpaceUrl",
                        baseUrl + "/auction/mall/shopvip.htm?turbine_uri=" + baseUrl +
                            "/mysub/subplan&goto_page=commonOrderPlanUrl.htm?planId=17"});
    // The codes of the stand-in's refusals of goods, so that the program reads them as the marketplace's.
    for (IniSetting& refusal : RefusalIniSettings())
        settings.push_back(std::move(refusal));
    // One block per section, in the order the sections first appear: a reader takes a section's first
    // block only.
    std::vector<std::string> order;
    for (const IniSetting& s : settings)
        if (std::find(order.begin(), order.end(), s.section) == order.end())
            order.push_back(s.section);
    // The sort must be stable to keep a section's keys in the order they were pushed.
    // MarketplaceDomain, pushed after the OtherWebUrl addresses, thus moves up to stand right
    // behind TwiceVerificationUrl in LoginServer.
    std::stable_sort(settings.begin(), settings.end(), [&order](const IniSetting& a, const IniSetting& b) {
        return std::find(order.begin(), order.end(), a.section) < std::find(order.begin(), order.end(), b.section);
    });
    return settings;
}

std::string NetworkIniText(const std::vector<IniSetting>& settings) {
    std::string text;
    std::string section;
    for (const IniSetting& s : settings) {
        // A section that came back after another one would get a second header here. The blank
        // line goes before each header but the first.
        if (s.section != section) {
            if (!section.empty())
                text += "\r\n";
            text += "[" + s.section + "]\r\n";
            section = s.section;
        }
        text += s.key + "=" + EscapeValue(s.value) + "\r\n";
    }
    return text;
}

bool UpdateIniFile(const std::string& path, const std::vector<IniSetting>& settings, std::string& error) {
    std::string content;
    // A missing file leaves content empty, and the steps below then build a new file in the plain
    // encoding.
    if (std::ifstream in(path, std::ios::binary); in)
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    enum class Encoding { Plain, Utf8Bom, Utf16Le } encoding = Encoding::Plain;
    // Only a byte-order mark tells the encoding. Without one the bytes are taken and written back
    // unconverted. The mark itself is cut off here so that it does not cling to the first line,
    // where it would hide a section header.
    if (content.rfind("\xFF\xFE", 0) == 0) {
        encoding = Encoding::Utf16Le;
        std::string utf8;
        if (!Recode("UTF-8", "UTF-16LE", content.substr(2), utf8)) {
            error = path + ": not readable as UTF-16LE";
            return false;
        }
        content = utf8;
    } else if (content.rfind("\xEF\xBB\xBF", 0) == 0) {
        encoding = Encoding::Utf8Bom;
        content.erase(0, 3);
    }

    std::vector<std::string> lines;
    // A final line break adds no empty line: "a\r\nb\r\n" gives two lines, as does "a\r\nb". Line
    // ends are dropped here and written back as CR LF, so a file with bare LF comes out with CR
    // LF.
    for (size_t start = 0; start < content.size();) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }

    // Section and key are compared exactly, case included.
    std::map<std::pair<std::string, std::string>, std::string> wanted;
    for (const IniSetting& s : settings)
        wanted[{s.section, s.key}] = s.value;
    std::set<std::pair<std::string, std::string>> written;
    std::map<std::string, size_t> sectionEnd;  // first occurrence of a section: index after its last key
    std::string section;
    bool firstOccurrence = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            // Only the first block of a section sets the place for new keys; a later block with
            // the same name does not move it.
            firstOccurrence = !sectionEnd.count(section);
            if (firstOccurrence)
                sectionEnd[section] = i + 1;
            continue;
        }
        const size_t eq = line.find('=');
        // Comments, blank lines and lines without "=" are skipped before the section's end moves,
        // so new keys land right after the last key. With the header at index 0, a key at 1 and a
        // blank line at 2, the end is 2 and new keys go above the blank line.
        if (line.empty() || line.front() == ';' || eq == std::string::npos)
            continue;
        const std::pair<std::string, std::string> id{section, Trim(line.substr(0, eq))};
        if (firstOccurrence)
            sectionEnd[section] = i + 1;
        if (const auto it = wanted.find(id); it != wanted.end()) {
            // The whole line is replaced, so spaces around the key and the equals sign go:
            // "NetworkType = 1" becomes "NetworkType=2".
            lines[i] = id.second + "=" + EscapeValue(it->second);
            written.insert(id);
        }
    }

    // Keys that were missing go to the end of their section's first occurrence, new sections to the end.
    std::map<size_t, std::vector<std::string>> insertAfter;
    std::vector<std::string> appended;
    std::string appendedSection;
    for (const IniSetting& s : settings) {
        if (written.count({s.section, s.key}))
            continue;
        const std::string line = s.key + "=" + EscapeValue(s.value);
        if (const auto it = sectionEnd.find(s.section); it != sectionEnd.end()) {
            insertAfter[it->second].push_back(line);
        } else {
            // The header is written when the section differs from the one appended last, which
            // again needs the list grouped by section.
            if (appendedSection != s.section) {
                // No blank line at the top of a file that was empty.
                if (!appended.empty() || !lines.empty())
                    appended.push_back("");
                appended.push_back("[" + s.section + "]");
                appendedSection = s.section;
            }
            appended.push_back(line);
        }
    }
    std::string out;
    // Runs one step past the last line: when a section's last key is also the file's last line,
    // its new keys are filed under lines.size().
    for (size_t i = 0; i <= lines.size(); ++i) {
        if (const auto it = insertAfter.find(i); it != insertAfter.end())
            for (const std::string& line : it->second)
                out += line + "\r\n";
        if (i < lines.size())
            out += lines[i] + "\r\n";
    }
    for (const std::string& line : appended)
        out += line + "\r\n";

    // The edited text is UTF-8 at this point if the file had a mark; the same mark goes back in
    // front.
    if (encoding == Encoding::Utf16Le) {
        std::string utf16;
        if (!Recode("UTF-16LE", "UTF-8", out, utf16)) {
            error = path + ": cannot be written back as UTF-16LE";
            return false;
        }
        out = "\xFF\xFE" + utf16;
    } else if (encoding == Encoding::Utf8Bom) {
        out = "\xEF\xBB\xBF" + out;
    }

    std::error_code ec;
    const fs::path target(path);
    // The result is not looked at here: if the folder could not be made, opening the temporary
    // file fails and that is what gets reported.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    // In the target's own folder, so that the rename stays within one file system and can take the
    // old file's place in one step.
    const std::string temporary = path + ".zvsandbox-tmp";
    {
        // The surrounding block closes the stream before the rename below.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!file) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    // Until this succeeds the target is untouched; if it fails, the temporary file is removed.
    fs::rename(temporary, target, ec);
    if (ec) {
        std::remove(temporary.c_str());
        error = "cannot replace " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace zvsandbox
