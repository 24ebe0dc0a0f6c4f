#include "http_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app.h"
#include "clock.h"
#include "panel_pages.h"

namespace demo {

namespace {

// Ports are stored in network byte order, hence ntohs. Other families, such as Unix sockets, give
// -1, which matches no real port.
int socketPort(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

bool socketHasPorts(int fd, int localPort, int remotePort) {
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return false;
    return socketPort(local) == localPort && socketPort(peer) == remotePort;
}

// The socket of a request's connection, found by its two ports (-1 when it is
// gone). The library gives no handle on it, so it is looked for among the open
// descriptors; a keep-alive connection is served by one worker thread from
// start to end, so each thread remembers the last one it found.
int connectionSocket(int localPort, int remotePort) {
    thread_local int cached = -1;
    if (cached >= 0 && socketHasPorts(cached, localPort, remotePort)) return cached;
    cached = -1;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const int fd = std::atoi(entry->d_name);
        if (socketHasPorts(fd, localPort, remotePort)) {
            cached = fd;
            break;
        }
    }
    closedir(dir);
    return cached;
}

// Closes the connection of this request without writing anything on it: the
// client sees the connection end with no answer.
void dropConnection(int localPort, int remotePort) {
    const int fd = connectionSocket(localPort, remotePort);
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// After an answer, the connection acknowledges what arrives next at once.
// The till's HTTP client writes a large body in 16 KB pieces without
// TCP_NODELAY, so each piece waits until the server has acknowledged the one
// before. Across a network a body travels in many full-sized segments, which
// a receiver acknowledges as they come; on loopback a segment holds up to
// 64 KB, the pieces never fill one, and a connection that has turned into
// request-and-answer mode holds its acknowledgement back for 40 ms, hoping to
// send it with an answer. Every synchronisation batch paid those 40 ms here.
// The mode comes back with each answer sent, so it is left after each one.
void acknowledgeAtOnce(int localPort, int remotePort) {
    const int fd = connectionSocket(localPort, remotePort);
    const int yes = 1;
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
}

// The cast to unsigned char matters: tolower is undefined for negative char values.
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
    // Written by a request thread and read by the thread in run, hence atomic. It holds a time in
    // milliseconds on the nowMs clock; 0 means no window was ever asked for.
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
        if (isPanelPath(req.path)) {
            const PanelPage page = servePanelPage(app, req);
            if (fault.drop) {
                dropConnection(hreq.local_port, hreq.remote_port);
                hres.status = 500;
                return;
            }
            hres.status = page.status;
            for (const auto& [name, value] : page.headers) hres.set_header(name, value);
            hres.set_content(page.body, page.contentType);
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
        hres.set_content(reply.text(),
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
    // The library calls its logger once an answer is written.
    m->server.set_logger([](const httplib::Request& hreq, const httplib::Response&) {
        acknowledgeAtOnce(hreq.local_port, hreq.remote_port);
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
        // The chosen port is stored so that port() reports it and a later rebind in run takes the
        // same one.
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
            // After a window the port may be briefly unavailable: 250 retries of 20 ms give it
            // about 5 seconds before run gives up and returns.
            int attempts = 0;
            while (!m->server.bind_to_port(m->host, m->port)) {
                if (++attempts > 250) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else {
            // The first round uses the socket that bind already opened, so port() is final when
            // ready reports it.
            ready();
            first = false;
        }
        // Blocks until the server is stopped, after which the loop goes through the waiting and
        // rebinding branch.
        m->server.listen_after_bind();
    }
}

}  // namespace demo
