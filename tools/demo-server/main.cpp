// quelvo-demo-server --port N --data DIR [--seed es|dz|both] [--catalog-size K]
//                    [--bind 127.0.0.1] [--operator-ttl SECONDS] [--pending-reads N]
// quelvo-demo-server --print-seed [--seed es|dz|both]

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app.h"
#include "http_server.h"
#include "seed.h"

namespace {

void usage() {
    std::cerr << "usage: quelvo-demo-server --port N --data DIR [--seed es|dz|both] [--catalog-size K]\n"
                 "                          [--bind 127.0.0.1] [--operator-ttl SECONDS] [--pending-reads N]\n"
                 "       quelvo-demo-server --print-seed [--seed es|dz|both]\n";
}

// Accepts the text only if all of it is a decimal number within the range: "80x" stops at x and
// fails. A number too large for long long is clamped by strtoll to its limit, which the range
// check then rejects. out is written even when the result is false.
bool number(const std::string& text, long long low, long long high, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && out >= low && out <= high;
}

}  // namespace

// Exits with 2 for a bad command line and with 1 when startup fails or an exception arrives here.
int main(int argc, char** argv) {
    demo::Options options;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It exits directly because a lambda cannot return from main.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        long long n = 0;
        if (arg == "--print-seed") {
            options.printSeed = true;
        } else if (arg == "--port") {
            // The comma operator prints the usage and then returns 2. Port 0 is valid and asks for
            // a free port, which is why havePort records that the option was given.
            if (!number(value(), 0, 65535, n)) return usage(), 2;
            options.port = static_cast<int>(n);
            havePort = true;
        } else if (arg == "--data") {
            options.dataDir = value();
        } else if (arg == "--seed") {
            options.seed = value();
        } else if (arg == "--catalog-size") {
            if (!number(value(), 0, 200000, n)) {
                std::cerr << "--catalog-size must be 0 to 200000\n";
                return 2;
            }
            options.catalogSize = static_cast<int>(n);
        } else if (arg == "--bind") {
            options.bind = value();
        } else if (arg == "--operator-ttl") {
            // From one second to 365 days, which is 31,536,000 seconds; the long long factor keeps
            // the product in that type.
            if (!number(value(), 1, 365LL * 24 * 3600, n)) return usage(), 2;
            options.operatorTtlSeconds = n;
        } else if (arg == "--pending-reads") {
            if (!number(value(), 0, 1000, n)) return usage(), 2;
            options.pendingReads = static_cast<int>(n);
        } else {
            std::cerr << "unknown option " << arg << "\n";
            usage();
            return 2;
        }
    }
    try {
        // Handled before the port and data checks, because printing the seed needs neither.
        if (options.printSeed) {
            std::cout << demo::seedLogins(demo::seedPlan(options.seed)).dump(2) << std::endl;
            return 0;
        }
        demo::seedPlan(options.seed);  // refuses an unknown seed before anything is written
        if (!havePort || options.dataDir.empty()) {
            usage();
            return 2;
        }
        // A client that goes away mid-answer must not end the server.
        std::signal(SIGPIPE, SIG_IGN);
        // Declared before the server, which keeps a reference to it, so it is destroyed after the
        // server.
        demo::App app(options);
        demo::HttpServer server(app, options.bind, options.port);
        if (!server.bind()) {
            std::cerr << "cannot listen on " << options.bind << ":" << options.port << "\n";
            return 1;
        }
        // Prints server.port() rather than the option, since with --port 0 only the server knows
        // the real port. std::endl flushes, so a program reading this through a pipe sees the line
        // at once.
        server.run([&] {
            std::cout << "listening on http://" << options.bind << ":" << server.port() << std::endl;
        });
    } catch (const std::exception& e) {
        std::cerr << "quelvo-demo-server: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
