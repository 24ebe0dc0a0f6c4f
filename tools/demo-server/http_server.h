#pragma once
// The HTTP side of the demo server: the only part that knows the HTTP library.
// It turns requests into the server's own, applies the fault switch, and keeps
// listening again after a window of refused connections.

#include <functional>
#include <memory>
#include <string>

namespace demo {

class App;

class HttpServer {
public:
    HttpServer(App& app, std::string host, int port);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening socket; with port 0 a free port is chosen. False when taken.
    bool bind();
    int port() const;
    // Serves until the process ends; `ready` runs once the first time it listens.
    void run(const std::function<void()>& ready);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace demo
