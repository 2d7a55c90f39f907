/*
 * Turns the command line into an Options value, going through the arguments once from left to
 * right. Each option either sets a flag or takes the argument after it as its value, and the first
 * mistake ends the parse with a message. An option given again overrides the earlier one, except
 * that product users add up. Usage holds the help text, which has to be kept in step with
 * ParseOptions by hand.
 */
#include "sandbox/Options.h"

#include <charconv>
#include <cstring>

namespace zvsandbox {

// One string literal in pieces, so the pointer stays valid for the whole run and nobody frees it.
const char* Usage() {
    return "usage: zvsandbox [--port N] [--data FILE] [--app-key KEY] [--app-secret SECRET]\n"
           "                 [--network-ini FILE] [--port-file FILE] [--state-file FILE] [--watch-stdin] [--verbose]\n"
           "                 [--product-port N] [--product-key TEXT] [--product-key-filler N]\n"
           "                 [--product-user NAME:PASSWORD]...\n"
           "Serves the stand-in marketplace on 127.0.0.1 and prints the port as the first line.\n"
           "  --port N            port to listen on; 0 (default) lets the system choose\n"
           "  --data FILE         the JSON data file of the marketplace (default: the demo shop)\n"
           "  --app-key KEY       application key the gateway accepts\n"
           "  --app-secret SECRET application secret the gateway checks signatures with\n"
           "  --network-ini FILE  write network.ini settings that point the client here\n"
           "  --port-file FILE    listen on the port FILE keeps from an earlier run, so the addresses\n"
           "                      handed out then (pictures of downloaded goods) still lead here; without\n"
           "                      one, on --port's (another when it is taken), kept in FILE for the next run\n"
           "  --state-file FILE   keep what sellers change (items, trades, pictures) in FILE, written\n"
           "                      after each change, and start from it the next time (without: every\n"
           "                      start is the data file's marketplace, and nothing is kept)\n"
           "  --watch-stdin       stop when standard input is closed\n"
           "  --verbose           log each request's method, path and status to standard error\n"
           "  --product-port N    also serve the product server on port N (0: the system chooses) and\n"
           "                      print \"product-port <n>\" as the second line\n"
           "  --product-key TEXT  the framing's initial key (default mirth, as the client's)\n"
           "  --product-key-filler N  the byte that fills short keys (default 0, as the client's)\n"
           "  --product-user NAME:PASSWORD  a member the product server checks logins of; without\n"
           "                      any, every member logs in\n";
}

// Expects options as default-constructed, since it only touches what the arguments name. When it
// returns false, the options read before the mistake are already set.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
#ifdef ZVSANDBOX_DEFAULT_DATA
    // Set before the loop, so that --data overrides it.
    options.dataPath = ZVSANDBOX_DEFAULT_DATA;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. Whatever comes next is taken, even with leading dashes: "--data --verbose" gives
        // a data path of "--verbose".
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
            // from_chars stops at the first character that is no digit, so the end has to be
            // checked as well: "80x" parses as 80 but stops before the x. Empty text and numbers
            // too large for int come back as an error code, and "-1" parses and falls to the range
            // check.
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
            // Goes through text because appKey is optional: a key that was given, even an empty
            // one, stays distinct from none at all.
            options.appKey = text;
        } else if (arg == "--app-secret") {
            if (!value(text))
                return false;
            options.appSecret = text;
        } else if (arg == "--network-ini") {
            if (!value(options.networkIniPath))
                return false;
        } else if (arg == "--port-file") {
            if (!value(options.portFile))
                return false;
        } else if (arg == "--state-file") {
            if (!value(options.stateFile))
                return false;
        } else if (arg == "--watch-stdin") {
            options.watchStdin = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--product-port" || arg == "--product-key-filler") {
            if (!value(text))
                return false;
            int number = 0;
            // The filler is a single byte, hence 255; the check below makes the cast to uint8_t
            // lossless. Zero passes for both options.
            const int limit = arg == "--product-port" ? 65535 : 255;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (ec != std::errc() || end != text.data() + text.size() || number < 0 || number > limit) {
                error = arg + " needs a number from 0 to " + std::to_string(limit);
                return false;
            }
            if (arg == "--product-port")
                options.product.port = number;
            else
                options.product.keyFiller = uint8_t(number);
        } else if (arg == "--product-key") {
            if (!value(options.product.initialKey))
                return false;
        } else if (arg == "--product-user") {
            if (!value(text))
                return false;
            // Splits at the first colon, so a password may contain colons but a name may not:
            // "ann:a:b" is the user ann with the password "a:b". "ann:" gives an empty password,
            // while ":x" is refused for want of a name.
            const std::size_t colon = text.find(':');
            if (colon == std::string::npos || colon == 0) {
                error = "--product-user needs NAME:PASSWORD";
                return false;
            }
            // A name given twice keeps the later password.
            options.product.users[text.substr(0, colon)] = text.substr(colon + 1);
        } else if (arg == "--help" || arg == "-h") {
            // Only a flag: parsing goes on, and a wrong argument after it still fails.
            options.help = true;
        } else {
            // Bare words end up here too, as there are no positional arguments.
            error = "unknown option " + arg;
            return false;
        }
    }
    // Checked after the loop because --data may stand anywhere. An empty value for --data
    // overrides the built-in default and fails here as well.
    if (options.dataPath.empty()) {
        error = "no data file: give --data";
        return false;
    }
    return true;
}

}  // namespace zvsandbox
