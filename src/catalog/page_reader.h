#pragma once
// The reader of one saved catalogue page: a strict reader of its JSON text
// that finds where each item begins and ends and takes out the three members
// the index needs, without building any JSON value.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A saved page that is not a JSON array of items.
class CatalogPageError : public std::invalid_argument {
public:
    CatalogPageError(std::size_t page, std::size_t byte);
    std::size_t page() const { return m_page; }

private:
    std::size_t m_page;
};

namespace catalog {

class PageReader {
public:
    // The three members the index needs. Each is a view of the page when its
    // text holds no escape (nearly always), otherwise of its decoded copy.
    struct Field {
        std::string_view text;
        std::string decoded;
    };
    struct Fields {
        Field title, sku, ean;
    };
    // The members of an item that is an object, in the page's order: each
    // key and value as the raw JSON text of the page (the key with its quotes).
    struct Member {
        std::string_view key, value;
    };
    struct Members {
        bool object = false;
        std::vector<Member> list;
    };

    // Failures name `page`, the page's number in the catalogue.
    PageReader(std::string_view text, std::size_t page)
        : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()), m_page(page) {}

    std::size_t offset() const { return static_cast<std::size_t>(m_p - m_begin); }

    void arrayStart();
    // True when another item follows; false at the closing bracket.
    bool nextItem(bool first);
    // Moves past one item, taking out its members (empty when absent), and
    // each member's texts when `members` is given.
    void item(Fields& fields, Members* members = nullptr);
    // Moves past one JSON value of any kind.
    void skipValue() { value(0); }

private:
    static constexpr int kMaxDepth = 256;

    [[noreturn]] void fail() const;
    void expect(char c);
    void skipSpace();
    void literal(const char* word);
    void digits();
    void number();
    unsigned hex4();
    void skipPlain();
    std::string_view stringView(std::string& decoded);
    void skipString();
    void stringRest(std::string* out);
    void value(int depth);

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::size_t m_page;
    std::string m_key;
};

}  // namespace catalog
