// The sales documents' rules (the request a filter makes, the issued total,
// dates, PDF names) and the book against the demo server: the list with its
// drafts count and pages, a slow answer to an older search dropped, issuing,
// converting, e-mailing, and a PDF whose name tries to leave Downloads.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <ctime>
#include <set>

#include "backoffice/documents/document_book.h"
#include "backoffice/documents/documents.h"
#include "demo_till.h"
#include "direct_link.h"
#include "run_task.h"
#include "selling/money.h"

namespace {

using documents::Filter;

// Makes a document with just the fields the total needs. The extra keys are merged last, so they
// can add a field or replace one, as when "kind" changes from invoice to credit_note.
Json doc(const std::string& id, const char* status, double total, const char* currency = "eur", Json extra = Json::object()) {
    Json d{{"id", id}, {"kind", "invoice"}, {"status", status}, {"total", total}, {"currency_code", currency}};
    d.update(extra);
    return d;
}

TEST(DocumentsRules, TheRequestAFilterMakes) {
    // The day is fixed because the periods are counted from it: the month starts on 2027-03-01 and
    // the year on 2027-01-01.
    const QDate today(2027, 3, 14);
    struct Case {
        Filter filter;
        Json expected;
    };
    // The values of a Filter are the tab, the state, the period and the search. A default filter
    // asks from the start of the year, "all" and blank values leave their key out, and the search
    // is trimmed. The draft state drops the start date even when the period is a month.
    const Case cases[] = {
        {Filter{}, {{"limit", 30}, {"from", "2027-01-01"}}},
        {Filter{"quote", "", "month", "  P2027 "}, {{"limit", 30}, {"kind", "quote"}, {"q", "P2027"}, {"from", "2027-03-01"}}},
        {Filter{"all", "draft", "month", ""}, {{"limit", 30}, {"status", "draft"}}},  // drafts of any date
        {Filter{"invoice", "issued", "all", ""}, {{"limit", 30}, {"kind", "invoice"}, {"status", "issued"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(documents::requestFilter(c.filter, today), c.expected) << c.expected.dump();
    // The last argument is the number of documents to skip. First-page requests, as in the cases
    // above, carry no offset at all.
    EXPECT_EQ(documents::requestFilter(Filter{}, today, 30, 60)["offset"], 60);
    // The drafts count keeps the tab but ignores the state, the period and the search. One
    // document is enough to ask for, because the count is what is wanted.
    EXPECT_EQ(documents::draftsFilter(Filter{"credit_note", "issued", "all", "x"}),
              (Json{{"status", "draft"}, {"limit", 1}, {"kind", "credit_note"}}));
    // An amount due of 0 does not count as an amount to show, so the total 10 is used; 4.5 still
    // due takes its place.
    EXPECT_EQ(documents::shownAmount({{"total", 10.0}, {"amount_due", 0}}), 10.0);
    EXPECT_EQ(documents::shownAmount({{"total", 10.0}, {"amount_due", 4.5}}), 4.5);
}

TEST(DocumentsRules, TheIssuedTotal) {
    // A credit note that replaces an invoice of the list: only the note counts.
    const Json replaced = Json::array({doc("a", "issued", 100), doc("b", "issued", -100, "eur", {{"kind", "credit_note"}, {"replaced_invoice_id", "a"}}),
                                       doc("c", "issued", 20), doc("d", "draft", 999)});
    // The note names "a" as the invoice it replaces, so the 100 is skipped: -100 + 20 = -80.
    // Counting both would give 20. The draft of 999 is left out because it is not issued.
    EXPECT_EQ(documents::issuedTotal(replaced, 4, "all", "eur").value, selling::formatMoney(-80, "eur"));
    EXPECT_EQ(documents::issuedTotal(replaced, 4, "all", "eur").noteKey, "inv.issued_note");
    const Json mixed = Json::array({doc("a", "issued", 10), doc("b", "issued", 1500, "dzd")});
    // Amounts in different currencies cannot be added, so each currency gets its own total, side
    // by side.
    EXPECT_EQ(documents::issuedTotal(mixed, 2, "all", "eur").value,
              selling::formatMoney(10, "eur") + " · " + selling::formatMoney(1500, "dzd"));
    // With nothing issued there is no currency to take from the documents, so a zero is written in
    // the one passed in, although the draft is in euros.
    EXPECT_EQ(documents::issuedTotal(Json::array({doc("d", "draft", 5)}), 1, "all", "dzd").value, selling::formatMoney(0, "dzd"));
    Json thirty = Json::array();
    for (int i = 0; i < 30; ++i) thirty.push_back(doc(std::to_string(i), "issued", 1));
    // The second argument is how many documents match in all. With 30 loaded of 45, a sum would be
    // partial, so a dash is shown with a note about loading the rest.
    EXPECT_EQ(documents::issuedTotal(thirty, 45, "all", "eur").value, "—");
    EXPECT_EQ(documents::issuedTotal(thirty, 45, "all", "eur").noteKey, "inv.load_all");
    // The list is complete this time, 30 of 30, but quotes are not sales, so the note explains
    // that they have no total.
    EXPECT_EQ(documents::issuedTotal(thirty, 30, "quote", "eur").noteKey, "inv.quotes_no_total");
}

// 23:30 UTC on 31 January is already 13:30 on 1 February in Kiritimati, and midnight UTC on the
// 31st is still 14:00 on the 30th in Adak. The day must therefore come from the text itself and
// not from a conversion to local time.
TEST(DocumentsRules, ADateIsTheSameDayInEveryTimeZone) {
    const QByteArray saved = qgetenv("TZ");
    for (const char* zone : {"Pacific/Kiritimati", "America/Adak", "Europe/Madrid", "UTC"}) {
        qputenv("TZ", zone);
        // Changing the variable is not enough: tzset() makes the C library read it again.
        tzset();
        EXPECT_EQ(documents::documentDate(QStringLiteral("2025-01-31T23:30:00Z"), "es"),
                  QLocale("es").toString(QDate(2025, 1, 31), QLocale::ShortFormat)) << zone;
        EXPECT_EQ(documents::documentDate(QStringLiteral("2025-01-31"), "en"),
                  QLocale("en").toString(QDate(2025, 1, 31), QLocale::ShortFormat)) << zone;
    }
    // The zone belongs to the whole process, so it is put back for the tests that run later. An
    // empty saved value is treated as a variable that was not set.
    if (saved.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(documents::documentDate(QString(), "es"), "—");
    // Arabic as Algeria writes it, with Latin digits like the amounts beside it.
    const QString arabic = documents::documentDate(QStringLiteral("2025-01-31"), "ar");
    // The exact text is left open; finding "31" and "25" is enough to show that the digits are
    // Latin.
    EXPECT_TRUE(arabic.contains(QStringLiteral("31")) && arabic.contains(QStringLiteral("25"))) << arabic.toStdString();
}

TEST(DocumentsRules, PdfNamesAreBareNamesEndingInPdf) {
    // What follows the last slash or backslash is kept, and ".pdf" is added unless the name
    // already ends in it in either case, so "y.PDF" stays as it is. An empty name or ".." leaves
    // nothing usable and becomes "adjunto.pdf".
    const std::pair<const char*, const char*> cases[] = {
        {"../../x.pdf", "x.pdf"}, {"C:\\Users\\x\\..\\y.PDF", "y.PDF"}, {"", "adjunto.pdf"},
        {"Factura F2027-0001", "Factura F2027-0001.pdf"}, {"/etc/passwd", "passwd.pdf"}, {"..", "adjunto.pdf"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(documents::pdfFileName({{"filename", in}}), out) << in;
    EXPECT_EQ(documents::pdfFileName(Json::object()), "adjunto.pdf");
}

// By-value strings live in the coroutine's frame until the login has been answered; the client is
// not copied and has to stay alive.
QCoro::Task<std::string> signIn(api::Client* client, std::string email, std::string password) {
    std::string token = co_await client->login(email, password);
    co_return token;
}

// The book gets its current day from a function, so its periods follow the real date in these
// tests. Its members are declared in the order in which they depend on one another, ending with
// the book.
class DocumentBookTest : public ::testing::Test {
protected:
    DocumentBookTest()
        : client(&network, api::Settings{[this] { return server.baseUrl(); }, [this] { return token; },
                                          [] { return std::optional<std::string>("sel_es_madrid"); },
                                          [] { return std::optional<std::string>(); }}),
          link(client),
          book(link, [] { return QDate::currentDate(); }) {
        token = test::runTask(signIn(&client, "duena@demo.quelvo.test", "Demo-duena-2026"));
    }
    // The default filter starts at the first of the year, so what it lists would change with the
    // day the tests run. Asking for all dates keeps the counts steady; called before setOnline, it
    // also shapes the first load.
    void allTime() {
        Filter f;
        f.period = QStringLiteral("all");
        book.setFilter(f);
    }

    test::DemoServer server;
    QNetworkAccessManager network;
    std::optional<std::string> token;
    api::Client client;
    test::DirectLink link;
    documents::DocumentBook book;
};

TEST_F(DocumentBookTest, TheListItsDraftsCountAndPagesWithoutRepeats) {
    allTime();
    book.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return !book.loading() && book.list().size() == 30u; }));
    // count() covers all matching documents, far more than the page of 30 that is loaded.
    EXPECT_GT(book.count(), 300);
    EXPECT_GT(book.drafts(), 0);
    test::runTask(book.more());
    ASSERT_EQ(book.list().size(), 60u);
    std::set<std::string> ids;
    std::set<std::string> kinds;
    for (const Json& d : book.list()) {
        ids.insert(d["id"].get<std::string>());
        kinds.insert(d["kind"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), 60u);
    // The sets must be equal: the first 60 documents include all four kinds and no other.
    EXPECT_EQ(kinds, (std::set<std::string>{"invoice", "simplified", "credit_note", "quote"}));

    // Drafts with the month period: every draft, whatever its date.
    Filter drafts;
    drafts.state = QStringLiteral("draft");
    drafts.period = QStringLiteral("month");
    book.setFilter(drafts);
    // The wait counts on loading() turning true inside setFilter(); otherwise it could end at once
    // with the old list still in place.
    ASSERT_TRUE(test::waitUntil([&] { return !book.loading() && book.filter().state == "draft"; }));
    // The list now shows just the drafts, so its count and the separately requested drafts count
    // must agree, whatever the period.
    EXPECT_EQ(book.count(), book.drafts());
    for (const Json& d : book.list()) EXPECT_EQ(d["status"], "draft");
}

TEST_F(DocumentBookTest, ASlowAnswerToAnOlderSearchNeverReplacesANewerOne) {
    allTime();
    book.setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return !book.loading(); }));
    // Two requests are delayed because one filter change sends two to this path, the list and the
    // drafts count. With one delay, part of the older search could be quick, and with three, the
    // newer search would be slowed as well.
    server.setFaults(Json::array({{{"path", "/vendor/invoices"}, {"method", "GET"}, {"delay_ms", 600}, {"times", 2}}}));
    Filter f = book.filter();
    f.search = QStringLiteral("F20");
    book.setFilter(f);  // slow (its list and its drafts count)
    f.search = QStringLiteral("T20");
    book.setFilter(f);  // quick
    ASSERT_TRUE(test::waitUntil([&] { return !book.loading(); }));
    ASSERT_FALSE(book.list().empty());
    // The number's first three characters tell the searches apart: a late "F20" answer would show
    // up here.
    for (const Json& d : book.list()) EXPECT_EQ(d["number"].get<std::string>().substr(0, 3), "T20");
}

TEST_F(DocumentBookTest, IssuingConvertingEmailingAndTheDetail) {
    Filter drafts;
    drafts.state = QStringLiteral("draft");
    drafts.period = QStringLiteral("all");
    drafts.tab = QStringLiteral("simplified");
    book.setFilter(drafts);
    // The reload is run to its end, so the list can be read on the next line without a wait.
    test::runTask(book.reload());
    ASSERT_FALSE(book.list().empty());
    // The id is copied out because issuing reloads the list, and a document that is no longer a
    // draft leaves it.
    const std::string draft = book.list()[0]["id"];
    book.open(draft);
    // The book is given an id and no copy of the document, so there is nothing to show until the
    // server answers.
    EXPECT_TRUE(book.document().is_null());
    ASSERT_TRUE(test::waitUntil([&] { return book.document().is_object(); }));
    EXPECT_FALSE(book.document()["lines"].empty());
    const long long before = book.count();
    test::runTask(book.issue());
    EXPECT_EQ(book.current(), draft);
    EXPECT_EQ(book.document()["status"], "issued");
    EXPECT_TRUE(book.document()["number"].is_string());
    // The issued document no longer matches the draft filter, so the count falls by one.
    EXPECT_EQ(book.count(), before - 1);  // reloaded on the same filter
    EXPECT_THROW(test::runTask(book.issue()), std::exception);  // issued already

    // A quote becomes an invoice: the detail moves to it and the list reloads.
    Filter quotes;
    quotes.tab = QStringLiteral("quote");
    quotes.period = QStringLiteral("all");
    book.setFilter(quotes);
    test::runTask(book.reload());
    const std::string quote = book.list()[0]["id"];
    book.open(quote);
    test::runTask(book.convert());
    EXPECT_NE(book.current(), quote);
    EXPECT_EQ(book.document()["kind"], "invoice");
    EXPECT_EQ(book.document()["source"], "quote");
    // The detail now shows an invoice while the list stays on the quotes, the tab the person was
    // working in.
    EXPECT_EQ(book.filter().tab, "quote");

    // E-mail: to the customer's address; a document without one is refused.
    const Json all = server.call("GET", "/vendor/invoices?kind=invoice&status=issued&limit=100", nullptr, *token, "sel_es_madrid").body["invoices"];
    std::string withMail, withoutMail, address;
    for (const Json& d : all) {
        // The customer may be null, so it is checked before its e-mail is read; reading a key of a
        // null value would throw.
        const bool has = d["customer"].is_object() && d["customer"]["email"].is_string();
        (has ? withMail : withoutMail) = d["id"];
        // The address is overwritten together with withMail, so after the loop both belong to the
        // same document, the last one with an e-mail.
        if (has) address = d["customer"]["email"];
    }
    ASSERT_FALSE(withMail.empty());
    ASSERT_FALSE(withoutMail.empty());
    book.open(withMail);
    // email() gives back the address it was sent to, which must be the customer's.
    EXPECT_EQ(test::runTask(book.email()).toStdString(), address);
    book.open(withoutMail);
    EXPECT_THROW(test::runTask(book.email()), std::exception);

    // A document closed while it loads is not shown.
    server.setFaults(Json::array({{{"path", "/vendor/invoices/doc_es_010"}, {"delay_ms", 300}}}));
    book.open("doc_es_010");
    book.close();
    // The same document is asked for again, later and with the same delay. When this answer is in,
    // the one for the closed document has had its turn.
    test::runTask(link.call(client.invoice("doc_es_010")));
    EXPECT_TRUE(book.current().empty());
    EXPECT_TRUE(book.document().is_null());
}

TEST_F(DocumentBookTest, APdfWithAHostileNameLandsInsideDownloads) {
    QTemporaryDir home;
    // This names the folder without creating it, so saving the PDF has to make it. The temporary
    // home around it lets the test see a file that lands outside.
    const QString downloads = QDir(home.path()).filePath("Descargas");
    book.open("doc_es_005");  // its answer names "../../x.pdf"
    const QString saved = test::runTask(book.pdf(downloads));
    EXPECT_EQ(saved, QDir(downloads).filePath("x.pdf"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The signature at the start shows that the data was decoded from Base64 before being written.
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath("x.pdf")));
    // The download folder must be the one entry in the home, hidden files aside, so a file left
    // beside it under another name would be noticed too.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Descargas"});
    // Again: a second file beside it, the first one untouched.
    EXPECT_EQ(test::runTask(book.pdf(downloads)), QDir(downloads).filePath("x (2).pdf"));
    // Data that is not Base64 is refused, nothing written.
    EXPECT_THROW(test::runTask(documents::savePdf(Json{{"data", "***"}, {"filename", "y.pdf"}}, downloads)), std::exception);
    // The data is decoded before any file is made, so a refusal leaves no empty file behind.
    EXPECT_FALSE(QFile::exists(QDir(downloads).filePath("y.pdf")));

    // The till's account has no "facturas" area.
    const std::string till = test::runTask(signIn(&client, "caja.madrid@demo.quelvo.test", "Demo-caja-2026"));
    EXPECT_EQ(server.call("GET", "/vendor/invoices", nullptr, till, "sel_es_madrid").status, 403);
    // Reading and issuing are separate requests, and the server turns down both for this account.
    EXPECT_EQ(server.call("POST", "/vendor/invoices/doc_es_004/issue", Json::object(), till, "sel_es_madrid").status, 403);
}

}  // namespace
