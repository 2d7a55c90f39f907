// zvsandbox: the stand-in marketplace that tests and `make run` talk to. It listens on 127.0.0.1 only,
// prints its port as the first line of standard output, and serves until it gets SIGTERM or SIGINT,
// a shutdown through its control interface, or (with --watch-stdin) the end of its standard input.

#include "sandbox/AdsPage.h"
#include "sandbox/ControlListings.h"
#include "sandbox/ControlService.h"
#include "sandbox/DataLoader.h"
#include "sandbox/LoginService.h"
#include "sandbox/NetworkIni.h"
#include "sandbox/Options.h"
#include "sandbox/OtherWebSite.h"
#include "sandbox/PicMoveVolume.h"
#include "sandbox/PictureHost.h"
#include "sandbox/PictureSpacePages.h"
#include "sandbox/PictureSpaceQuota.h"
#include "sandbox/ProductPort.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/TwiceVerifyPage.h"
#include "sandbox/ZopGateway.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

using namespace zvsandbox;

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::cerr << "zvsandbox: " << error << "\n" << Usage();
        return 2;
    }
    if (options.help) {
        std::cout << Usage();
        return 0;
    }

    // Termination signals are taken by one thread with sigwait, so every other thread must block them;
    // writes to a closed connection must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SandboxSettings settings;
    MarketData data;
    try {
        nlohmann::json fileSettings;
        data = LoadMarketData(options.dataPath, &fileSettings);
        ApplyDataSettings(fileSettings, settings);
    } catch (const DataError& e) {
        std::cerr << "zvsandbox: " << e.what() << "\n";
        return 1;
    }
    if (options.appKey)
        settings.appKey = *options.appKey;
    if (options.appSecret)
        settings.appSecret = *options.appSecret;

    Marketplace market(settings, options.dataPath, std::move(data));
    FaultScript faults;
    RequestLog log;
    SandboxServer server(SandboxContext{market, faults, log}, options.verbose);
    RegisterLoginService(server);
    RegisterZopGateway(server);
    RegisterPictureHost(server);
    RegisterOtherWebSite(server);
    RegisterPicMoveVolume(server);
    RegisterTwiceVerifyPage(server);
    RegisterAdsPage(server, options.dataPath);
    RegisterPictureSpacePages(server);
    RegisterPictureSpaceControl(server);
    RegisterListingControl(server);
    RegisterControlService(server, [&server] { std::thread([&server] { server.Stop(); }).detach(); });

    const int port = server.Bind(options.port);
    if (port <= 0) {
        std::cerr << "zvsandbox: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    market.SetBaseUrl("http://127.0.0.1:" + std::to_string(port));
    const std::unique_ptr<productserver::ProductServer> product =
        StartProductPort(options.product, port, server.Context(), error);
    if (options.product.port && !product) {
        std::cerr << "zvsandbox: " << error << "\n";
        return 1;
    }
    RegisterProductControl(server, product.get());
    std::vector<IniSetting> iniSettings = NetworkIniSettings(market.BaseUrl());
    if (product)
        AddProductServerSettings(iniSettings, product->Port());
    if (!options.networkIniPath.empty() && !UpdateIniFile(options.networkIniPath, iniSettings, error)) {
        std::cerr << "zvsandbox: " << error << "\n";
        return 1;
    }
    RegisterNetworkIniControl(server, iniSettings);
    std::cout << port << std::endl;
    if (product)
        std::cout << "product-port " << product->Port() << std::endl;

    std::thread([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    }).detach();
    if (options.watchStdin) {
        std::thread([&server] {
            char buffer[256];
            while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            server.Stop();
        }).detach();
    }
    const bool served = server.Run();
    // Threads still waiting for a signal or for input hold references to the server: end the process
    // without running destructors under them.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(served ? 0 : 1);
}
