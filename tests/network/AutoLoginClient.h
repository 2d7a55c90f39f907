#pragma once
// A plain blocking HTTP client for the auto-login server's tests: it sends a request in the pieces given
// (so a header can end across two reads) to 127.0.0.1, reads until the server closes, and runs on a
// thread of its own while the test's thread keeps the server's event loop turning. Bounded in time and
// bytes.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace autologintest {

inline constexpr size_t kMaxAnswerBytes = 4 * 1024 * 1024;

inline std::string ExchangeBlocking(uint16_t port, const std::vector<std::string>& pieces) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return "socket failed";
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            ::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
        }
        char buffer[16384];
        while (answer.size() < kMaxAnswerBytes) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, size_t(got));
        }
    } else {
        answer = "connect failed";
    }
    ::close(fd);
    return answer;
}

// Sends the pieces and returns everything the server answered before it closed; the caller's event loop
// runs meanwhile (at most 10 seconds).
inline std::string Exchange(uint16_t port, const std::vector<std::string>& pieces) {
    std::future<std::string> answer = std::async(std::launch::async, ExchangeBlocking, port, pieces);
    const QDeadlineTimer deadline(10000);
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer.get();
}

inline std::string Get(uint16_t port, const std::string& path) {
    return Exchange(port, {"GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
}

}  // namespace autologintest
