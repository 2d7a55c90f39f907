#pragma once
// The command line of zvsandbox.

#include <optional>
#include <string>

namespace zvsandbox {

struct Options {
    int port = 0;  // 0: the system chooses
    std::string dataPath;
    std::optional<std::string> appKey;
    std::optional<std::string> appSecret;
    std::string networkIniPath;  // when set, network.ini settings pointing here are written to it
    bool watchStdin = false;     // end when standard input closes (the starting process is gone)
    bool verbose = false;
    bool help = false;
};

// Parses argv; false with a message for a wrong command line.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

const char* Usage();

}  // namespace zvsandbox
