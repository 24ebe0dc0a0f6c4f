// The demo server's handling of any request, as its HTTP side hands requests
// over: "METHOD PATH[?QUERY]" on the first line, header lines, an empty line,
// then the body. In header values "$A" stands for a valid account token and
// "$O" for a valid operator token of the Spanish store, so that the routes
// behind the sign-in are reached too. Every request is answered with a status
// the server chose (never its internal error) and a JSON body.

#include <cstdlib>
#include <filesystem>

#include "app.h"
#include "fuzz_support.h"

namespace {

// Keeps one demo::App, seeded in a temporary folder, for the inputs of the whole process, so what
// one request changes is still there for the next. Building it also signs in an account and an
// operator through the same handle() that fuzzed requests use. The entry point parses the input
// into a demo::Request, lets substituted() put the two tokens into header values, and checks the
// reply. After a request to the reset path the tokens are fetched again.
struct Server {
    std::unique_ptr<demo::App> app;
    std::string account;
    std::string operatorToken;
    std::string folder;

    Server() {
        // mkdtemp writes the final name over the X's, so this must be a writable array. It hides
        // the member of the same name, hence this-> below.
        char folder[] = "/tmp/quelvo-fuzz-demo-XXXXXX";
        if (!mkdtemp(folder)) fuzz::fault("no temporary folder");
        this->folder = folder;
        demo::Options options;
        options.dataDir = folder;
        options.seed = "es";
        options.catalogSize = 20;
        app = std::make_unique<demo::App>(options);
        signIn();
    }
    ~Server() {
        // The app goes first, so that its data folder is not removed while it is still running.
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Header names go through as given, so callers write them in lower case, the form the fuzz
    // entry produces too.
    demo::Reply call(const std::string& method, const std::string& path, const demo::Json& body,
                     const std::map<std::string, std::string>& headers = {}) {
        demo::Request request;
        request.method = method;
        request.path = path;
        request.body = body.dump();
        request.headers = headers;
        request.remote_addr = "127.0.0.1";
        return app->handle(request);
    }

    // The operator's sign-in needs the account token just obtained, so the order is fixed. Calling
    // this again replaces both tokens.
    void signIn() {
        const demo::Reply login = call("POST", "/auth/member/emailpass",
                                       {{"email", "caja.madrid@demo.quelvo.test"}, {"password", "Demo-caja-2026"}});
        if (login.status != 200) fuzz::fault("the seeded account does not sign in");
        account = login.body.at("token").get<std::string>();
        const demo::Reply op = call(
            "POST", "/vendor/equipo/operador",
            {{"member_id", "mem_es_javier"}, {"pin", "2468"}, {"register_id", "reg_es_1"}},
            {{"authorization", "Bearer " + account}, {"x-seller-id", "sel_es_madrid"}});
        if (op.status != 200) fuzz::fault("the seeded operator does not sign in");
        operatorToken = op.body.at("token").get<std::string>();
    }
};

Server& server() {
    // Built on the first call. Code run by the constructor must not call server(), as that would
    // re-enter this initialisation.
    static Server s;
    return s;
}

std::string substituted(std::string value) {
    for (const auto& [mark, token] : {std::pair{std::string("$A"), server().account},
                                      std::pair{std::string("$O"), server().operatorToken}}) {
        // The search resumes behind the inserted token, so a token holding the mark is not
        // expanded again. In "Bearer $A" the mark is at 7; with a 10-character token the next
        // search starts at 17.
        for (std::size_t at = value.find(mark); at != std::string::npos; at = value.find(mark, at + token.size())) {
            value.replace(at, mark.size(), token);
        }
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Seeds the app and signs in before the first input, so that neither is part of an input's
    // run.
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    demo::Request request;
    const std::string_view first = input.until('\n');
    const std::size_t space = first.find(' ');
    // Without a space the whole line becomes the method and the path stays empty. "GET /a?x=1&y"
    // gives method GET, path /a, x as "1" and y as an empty string.
    request.method = std::string(first.substr(0, space));
    std::string_view target = space == std::string_view::npos ? std::string_view() : first.substr(space + 1);
    const std::size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) {
        std::string_view query = target.substr(question + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const std::size_t eq = pair.find('=');
            request.query.emplace(std::string(pair.substr(0, eq)),
                                  eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1)));
            // A trailing '&' leaves an empty query and adds nothing, while "a&&b" adds a pair with
            // an empty name. Percent escapes are not decoded here.
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }
    for (;;) {
        const std::string_view line = input.until('\n');
        // This is the loop's only exit, so it relies on until() giving an empty view once the
        // input is used up.
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(line.substr(0, colon));
        // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char first.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // A repeated header replaces the earlier value.
        request.headers[name] = substituted(std::string(value));
    }
    request.body = std::string(input.rest());
    request.remote_addr = "127.0.0.1";

    const demo::Reply reply = server().app->handle(request);
    if (reply.status < 200 || reply.status > 599) fuzz::fault("a status outside HTTP's");
    // Only 500 counts as the internal error; other 5xx statuses pass.
    if (reply.status == 500) fuzz::fault("an internal error answered a request");
    // What the HTTP side sends is JSON, whatever the request quoted.
    if (demo::Json::parse(reply.text(), nullptr, false).is_discarded()) fuzz::fault("an answer that is not JSON");
    // Only the path is compared, so a refused reset also signs in again. This keeps "$A" and "$O"
    // usable for later inputs.
    if (request.path == "/__admin/reset") server().signIn();
    return 0;
}
