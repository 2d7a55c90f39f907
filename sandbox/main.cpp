// zvsandbox: the stand-in marketplace that tests and `make run` talk to. It listens on 127.0.0.1 only
// (with --port-file on the port of earlier runs), prints its port as the first line of standard output, and serves
// until it gets SIGTERM or SIGINT, a shutdown through its control interface, or (with --watch-stdin) the end of its
// standard input.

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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

using namespace zvsandbox;

namespace {

// The port a port file keeps, 0 when there is none (no file, or no port in it).
int ReadPortFile(const std::string& path) {
    std::ifstream file(path);
    int port = 0;
    if (!(file >> port) || port <= 0 || port > 65535)
        return 0;
    return port;
}

// Writes the port file whole or not at all: a new file beside it, renamed over it.
bool WritePortFile(const std::string& path, int port) {
    const std::string part = path + ".part";
    {
        std::ofstream file(part, std::ios::trunc);
        if (!(file << port << "\n") || !file.flush())
            return false;
    }
    return std::rename(part.c_str(), path.c_str()) == 0;
}

// Binds the port the options ask for. With a port file, the addresses the stand-in hands out (the pictures
// of the goods a seller downloads and keeps) name its port, so every run takes the port of the first one
// again: a port kept in the file is taken first; without one, --port's (another when it is taken), which
// the file then keeps. When the kept port is taken, this run takes another and says so; the file keeps
// its port, so a later run that finds it free serves those addresses again. -1 when nothing can be bound.
int BindKeptPort(SandboxServer& server, const Options& options) {
    if (options.portFile.empty())
        return server.Bind(options.port);
    const int kept = ReadPortFile(options.portFile);
    if (kept > 0) {
        const int port = server.Bind(kept);
        if (port > 0)
            return port;
        const int other = server.Bind(0);
        if (other > 0)
            std::cerr << "zvsandbox: port " << kept << ", which earlier runs used, is taken (another make run, or "
                      << "another program?): this run listens on " << other << ". Goods downloaded in those runs "
                      << "name their pictures on port " << kept << ", which this run does not serve: end what holds "
                      << "it and start again to move their pictures.\n";
        return other;
    }
    int port = server.Bind(options.port);
    if (port <= 0 && options.port != 0) {
        port = server.Bind(0);
        if (port > 0)
            std::cerr << "zvsandbox: port " << options.port << " is taken: this run and the next ones listen on "
                      << port << ".\n";
    }
    if (port > 0 && !WritePortFile(options.portFile, port))
        std::cerr << "zvsandbox: cannot keep the port in " << options.portFile
                  << ": the next run may listen on another, and the addresses of this run stop working then.\n";
    return port;
}

}  // namespace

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
    if (!options.stateFile.empty()) {
        std::string notice;
        market.UseStateFile(options.stateFile, notice);
        if (!notice.empty())
            std::cerr << "zvsandbox: " << notice << "\n";
    }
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

    const int port = BindKeptPort(server, options);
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
