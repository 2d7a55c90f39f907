#include "sandbox/Options.h"

#include <charconv>
#include <cstring>

namespace zvsandbox {

const char* Usage() {
    return "usage: zvsandbox [--port N] [--data FILE] [--app-key KEY] [--app-secret SECRET]\n"
           "                 [--network-ini FILE] [--watch-stdin] [--verbose]\n"
           "Serves the stand-in marketplace on 127.0.0.1 and prints the port as the first line.\n"
           "  --port N            port to listen on; 0 (default) lets the system choose\n"
           "  --data FILE         the JSON data file of the marketplace (default: the demo shop)\n"
           "  --app-key KEY       application key the gateway accepts\n"
           "  --app-secret SECRET application secret the gateway checks signatures with\n"
           "  --network-ini FILE  write network.ini settings that point the client here\n"
           "  --watch-stdin       stop when standard input is closed\n"
           "  --verbose           log each request's method, path and status to standard error\n";
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
#ifdef ZVSANDBOX_DEFAULT_DATA
    options.dataPath = ZVSANDBOX_DEFAULT_DATA;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--port") {
            if (!value(text))
                return false;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), options.port);
            if (ec != std::errc() || end != text.data() + text.size() || options.port < 0 || options.port > 65535) {
                error = "--port needs a number from 0 to 65535";
                return false;
            }
        } else if (arg == "--data") {
            if (!value(options.dataPath))
                return false;
        } else if (arg == "--app-key") {
            if (!value(text))
                return false;
            options.appKey = text;
        } else if (arg == "--app-secret") {
            if (!value(text))
                return false;
            options.appSecret = text;
        } else if (arg == "--network-ini") {
            if (!value(options.networkIniPath))
                return false;
        } else if (arg == "--watch-stdin") {
            options.watchStdin = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (options.dataPath.empty()) {
        error = "no data file: give --data";
        return false;
    }
    return true;
}

}  // namespace zvsandbox
