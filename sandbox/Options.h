#pragma once
// The command line of zvsandbox.

#include "sandbox/ProductPort.h"

#include <optional>
#include <string>

namespace zvsandbox {

struct Options {
    int port = 0;  // 0: the system chooses
    std::string dataPath;
    std::optional<std::string> appKey;
    std::optional<std::string> appSecret;
    std::string networkIniPath;  // when set, network.ini settings pointing here are written to it
    // When set, the port of earlier runs is kept in it and taken again (see main.cpp).
    std::string portFile;
    // When set, the marketplace's changes are kept in it and taken again at the next start (StateFile.h).
    std::string stateFile;
    bool watchStdin = false;  // end when standard input closes (the starting process is gone)
    bool verbose = false;
    bool help = false;
    ProductPortOptions product;  // the stand-in product server (--product-*)
};

// Parses argv; false with a message for a wrong command line.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

const char* Usage();

}  // namespace zvsandbox
