// The stand-in product server on its own: prints "PORT <n>", then runs one control command per line of
// standard input and prints one reply line for each, until standard input ends.
//
//   zvproductserver [--port N] [--key TEXT] [--key-filler N] [--max-package N] [--user NAME:PASSWORD]...

#include "sandbox/ProductServer.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    productserver::Options options;
    unsigned long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "%s needs a value\n", name.c_str());
            return 2;
        }
        ++i;
        if (name == "--port") {
            port = std::stoul(value);
        } else if (name == "--key") {
            options.initialKey = value;
        } else if (name == "--key-filler") {
            options.keyFiller = uint8_t(std::stoul(value) & 0xFF);
        } else if (name == "--max-package") {
            options.maxPackageBytes = uint32_t(std::stoul(value));
        } else if (name == "--user") {
            const char* colon = std::strchr(value, ':');
            if (!colon) {
                std::fprintf(stderr, "--user takes NAME:PASSWORD\n");
                return 2;
            }
            options.users[std::string(value, colon)] = colon + 1;
        } else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            return 2;
        }
    }

    productserver::ProductServer server(options);
    const uint16_t bound = server.Start(uint16_t(port));
    if (bound == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%lu\n", port);
        return 1;
    }
    std::cout << "PORT " << bound << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::cout << server.Execute(line) << std::endl;
    }
    server.Stop();
    return 0;
}
