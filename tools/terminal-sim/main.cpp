// quelvo-terminal-sim: plays a bank card terminal in cash-register mode on a
// pseudo-terminal, so the till's terminal link can be tried without one.
//
//   quelvo-terminal-sim --behaviour NAME [N] [--amount-field TEXT] [--status C]
//
// It prints "terminal-sim ready on <path>" once the line can be opened, then
// one line per event of the link (what it received, what it sent).
//
// Behaviours (N is optional where shown):
//   accept            takes the call and the amount, answers status 0 with the
//                     requested amount (or --amount-field TEXT in its place)
//   refuse            answers status 7 (or --status C)
//   silent            never answers anything
//   nak               answers every call with NAK
//   nak-request [N]   NAKs the payment request N times (1..3), then accepts
//   enq-twice         calls a second time right before its answer
//   garble [N]        sends the answer with a wrong LRC N times (1..3)
//   long              sends an answer of 600 characters, every time
//   short             answers with two characters only
//   slow [N]          the cardholder takes N seconds (default 5), then accepts
//   vanish            disappears once it has acknowledged the amount

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr std::uint8_t STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, NAK = 0x15;

struct Options {
    std::string behaviour = "accept";
    int count = 0;  // the behaviour's N, 0 when not given
    std::optional<std::string> amountField;
    char status = '7';
};

int g_master = -1;
int g_slave = -1;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string shown(std::uint8_t b) {
    switch (b) {
        case STX:
            return "STX";
        case ETX:
            return "ETX";
        case EOT:
            return "EOT";
        case ENQ:
            return "ENQ";
        case ACK:
            return "ACK";
        case NAK:
            return "NAK";
        default: {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02x", b);
            return text;
        }
    }
}

void writeAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(g_master, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            say(std::string("write failed: ") + std::strerror(errno));
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void sendByte(std::uint8_t b) {
    writeAll(std::string(1, static_cast<char>(b)));
    say("sent " + shown(b));
}

// One byte within `timeoutMs` (negative: wait for ever), or none.
std::optional<std::uint8_t> readByte(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            wait = static_cast<int>(left.count());
        }
        pollfd fd{g_master, POLLIN, 0};
        const int ready = ::poll(&fd, 1, wait);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        std::uint8_t b;
        const ssize_t n = ::read(g_master, &b, 1);
        if (n == 1) return b;
        // No one holds the line (EIO): wait a little and look again.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits for one of two bytes, ignoring and logging the rest.
std::optional<std::uint8_t> waitFor(std::uint8_t a, std::uint8_t b, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        const auto got = readByte(static_cast<int>(left.count()));
        if (!got) return std::nullopt;
        if (*got == a || *got == b) return got;
        say("ignored " + shown(*got));
    }
}

std::uint8_t lrc(const std::string& text) {
    std::uint8_t v = ETX;
    for (const char c : text) v ^= static_cast<std::uint8_t>(c);
    return v & 0x7F;
}

std::string frame(const std::string& text, bool badLrc) {
    std::uint8_t check = lrc(text);
    if (badLrc) check ^= 0x5A;
    return std::string(1, static_cast<char>(STX)) + text + static_cast<char>(ETX) +
           static_cast<char>(check);
}

// Reads a frame whose STX has already come: the text, or none when it breaks
// off or its LRC is wrong.
std::optional<std::string> readFrameText(bool& lrcOk) {
    std::string text;
    for (;;) {
        const auto b = readByte(3000);
        if (!b) return std::nullopt;
        if (*b == ETX) break;
        text.push_back(static_cast<char>(*b));
        if (text.size() > 1024) return std::nullopt;
    }
    const auto check = readByte(3000);
    if (!check) return std::nullopt;
    lrcOk = (*check & 0x7F) == lrc(text);
    return text;
}

std::string answerText(const Options& options, const std::string& request) {
    const std::string pos = request.substr(0, 2);
    if (options.behaviour == "short") return pos;
    if (options.behaviour == "long") return std::string(600, '1');
    const char status = options.behaviour == "refuse" ? options.status : '0';
    const std::string amount = options.amountField.value_or(request.substr(2, 8));
    std::string text = pos + status + amount;
    // What a real terminal adds after the amount: payment mode, card number,
    // currency and private data, to about 83 characters. Only added after a
    // full amount field, so that a shortened field stays short.
    if (amount.size() == 8) {
        text += "1" + std::string("4970XXXXXXXX1234") + request.substr(13, 3);
        text.resize(83, ' ');
    }
    return text;
}

// One payment after the terminal acknowledged the amount.
void answer(const Options& options, const std::string& request) {
    const auto eot = waitFor(EOT, EOT, 3000);
    say(eot ? "received EOT" : "no EOT after the request");
    if (options.behaviour == "vanish") {
        say("vanishing");
        ::close(g_master);
        ::close(g_slave);
        std::_Exit(0);
    }
    const int cardholderSecs =
        options.behaviour == "slow" ? (options.count > 0 ? options.count : 5) : 0;
    std::this_thread::sleep_for(cardholderSecs > 0
                                    ? std::chrono::milliseconds(cardholderSecs * 1000)
                                    : std::chrono::milliseconds(300));
    sendByte(ENQ);
    if (!waitFor(ACK, ACK, 5000)) {
        say("the till did not take the answer call");
        return;
    }
    say("received ACK");
    // Some terminals call a second time, right before their answer.
    if (options.behaviour == "enq-twice") sendByte(ENQ);
    const std::string text = answerText(options, request);
    const int badFrames =
        options.behaviour == "garble" ? (options.count > 0 ? options.count : 1) : 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const bool bad = attempt <= badFrames;
        writeAll(frame(text, bad));
        say(std::string("sent answer ") + (bad ? "with a wrong LRC " : "") + text);
        const auto reply = waitFor(ACK, NAK, 12000);
        if (!reply) {
            say("no reply to the answer");
            return;
        }
        say("received " + shown(*reply));
        if (*reply == ACK) {
            sendByte(EOT);
            return;
        }
    }
}

void serve(const Options& options) {
    int requestNaks = 0;
    for (;;) {
        const auto b = readByte(-1);
        if (!b) continue;
        if (*b != ENQ) {
            say("ignored " + shown(*b));
            continue;
        }
        say("received ENQ");
        if (options.behaviour == "silent") continue;
        if (options.behaviour == "nak") {
            sendByte(NAK);
            continue;
        }
        sendByte(ACK);
        // The till now sends its request, or EOT when it only checked the link.
        for (;;) {
            const auto next = waitFor(STX, EOT, 5000);
            if (!next) {
                say("nothing after the call");
                break;
            }
            if (*next == EOT) {
                say("received EOT");
                break;
            }
            bool lrcOk = false;
            const auto text = readFrameText(lrcOk);
            if (!text) {
                say("request broke off");
                break;
            }
            say("received request " + *text + (lrcOk ? "" : " with a wrong LRC"));
            const int wantedNaks =
                options.behaviour == "nak-request" ? (options.count > 0 ? options.count : 1) : 0;
            if (!lrcOk || text->size() != 34 || requestNaks < wantedNaks) {
                ++requestNaks;
                sendByte(NAK);
                continue;
            }
            requestNaks = 0;
            sendByte(ACK);
            answer(options, *text);
            break;
        }
    }
}

[[noreturn]] void usage(const char* problem) {
    std::fprintf(stderr,
                 "%s\nusage: quelvo-terminal-sim --behaviour accept|refuse|silent|nak|nak-request "
                 "N|enq-twice|"
                 "garble N|long|short|slow N|vanish [--amount-field TEXT] [--status C]\n",
                 problem);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--behaviour" && i + 1 < argc) {
            options.behaviour = argv[++i];
            if (i + 1 < argc && argv[i + 1][0] != '-') options.count = std::atoi(argv[++i]);
        } else if (arg == "--amount-field" && i + 1 < argc) {
            options.amountField = argv[++i];
        } else if (arg == "--status" && i + 1 < argc && std::strlen(argv[i + 1]) == 1) {
            options.status = argv[++i][0];
        } else {
            usage(("unknown argument: " + arg).c_str());
        }
    }
    static const char* known[] = {"accept", "refuse", "silent", "nak",  "nak-request", "enq-twice",
                                  "garble", "long",   "short",  "slow", "vanish"};
    for (const char* name : known) {
        if (options.behaviour == name) return options;
    }
    usage(("unknown behaviour: " + options.behaviour).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    g_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    const char* path = ::ptsname(g_master);
    if (!path) {
        std::perror("ptsname");
        return 1;
    }
    const std::string slavePath = path;
    // Raw line, as a terminal's serial port would be. The till sets its side
    // up when it opens; this keeps echo and line editing away until then.
    termios tio{};
    if (::tcgetattr(g_master, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(g_master, TCSANOW, &tio);
    }
    // Holding the other side open keeps the line alive between the till's
    // openings (otherwise every read here fails while no one holds it).
    g_slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (g_slave < 0) {
        std::perror("open");
        return 1;
    }
    say("terminal-sim ready on " + slavePath + " behaviour " + options.behaviour);
    serve(options);
}
