#include "http_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app.h"
#include "clock.h"

namespace demo {

namespace {

int socketPort(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// Closes the connection of this request without writing anything on it: the
// client sees the connection end with no answer. The library gives no handle on
// the socket, so it is found among the open descriptors by its two ports.
void dropConnection(int localPort, int remotePort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const int fd = std::atoi(entry->d_name);
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        if (socketPort(local) == localPort && socketPort(peer) == remotePort) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

struct HttpServer::Impl {
    App& app;
    std::string host;
    int port;
    httplib::Server server;
    std::atomic<std::int64_t> refuseUntil{0};

    Impl(App& a, std::string h, int p) : app(a), host(std::move(h)), port(p) {}

    void serve(const httplib::Request& hreq, httplib::Response& hres) {
        Request req;
        req.method = hreq.method;
        req.path = hreq.path;
        for (const auto& [key, value] : hreq.params) req.query.emplace(key, value);
        for (const auto& [key, value] : hreq.headers) req.headers.emplace(lower(key), value);
        req.body = hreq.body;
        req.remote_addr = hreq.remote_addr;

        // The switch itself is never subject to faults.
        const bool admin = req.path.rfind("/__admin/", 0) == 0;
        const FaultAction fault = admin ? FaultAction{} : app.faults().take(req.method, req.path);
        if (fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
        if (fault.status != 0) {
            hres.status = fault.status;
            if (!fault.empty) {
                hres.set_content(Json{{"message", "Fallo simulado del servidor (" + std::to_string(fault.status) + ")"}}.dump(),
                                 "application/json; charset=utf-8");
            }
            return;
        }
        const Reply reply = app.handle(req);
        if (fault.drop) {
            dropConnection(hreq.local_port, hreq.remote_port);
            hres.status = 500;
            return;
        }
        hres.status = reply.status;
        const bool file = !reply.raw.empty() && reply.body.contains("content_type");
        hres.set_content(reply.raw.empty() ? reply.body.dump() : reply.raw,
                         file ? reply.body["content_type"].get<std::string>() : "application/json; charset=utf-8");
    }
};

HttpServer::HttpServer(App& app, std::string host, int port) : m(std::make_unique<Impl>(app, std::move(host), port)) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { m->serve(req, res); };
    m->server.Get(".*", handler);
    m->server.Post(".*", handler);
    m->server.Put(".*", handler);
    m->server.Delete(".*", handler);
    m->server.Patch(".*", handler);
    m->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    m->server.set_tcp_nodelay(true);
    // Address reuse for a quick restart on the same port, but not port
    // sharing: two servers started on one port (tests running side by side)
    // would otherwise split the connections between them, and a till would
    // get another server's answers. The second one now fails to start.
    m->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
    });
    m->server.set_keep_alive_max_count(10000);
    // Idle connections are let go soon, so that a refusal window starts on time.
    m->server.set_keep_alive_timeout(2);
    m->server.set_payload_max_length(64 * 1024 * 1024);
    m->server.set_read_timeout(120);
    m->server.set_write_timeout(120);
    app.faults().setRefuseHook([this](int seconds) {
        m->refuseUntil = nowMs() + static_cast<std::int64_t>(seconds) * 1000;
        m->server.stop();
    });
}

HttpServer::~HttpServer() = default;

bool HttpServer::bind() {
    if (m->port == 0) {
        m->port = m->server.bind_to_any_port(m->host);
        return m->port > 0;
    }
    return m->server.bind_to_port(m->host, m->port);
}

int HttpServer::port() const { return m->port; }

void HttpServer::run(const std::function<void()>& ready) {
    bool first = true;
    for (;;) {
        if (!first) {
            // Refusing: nothing listens until the window ends, then the same port again.
            while (nowMs() < m->refuseUntil) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            int attempts = 0;
            while (!m->server.bind_to_port(m->host, m->port)) {
                if (++attempts > 250) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else {
            ready();
            first = false;
        }
        m->server.listen_after_bind();
    }
}

}  // namespace demo
