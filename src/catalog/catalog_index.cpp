#include "catalog/catalog_index.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUELVO_CATALOG_X86 1
#endif

namespace {

// --- Normalisation -----------------------------------------------------------

// What the normalisation makes of each character U+0000..U+00FF when it stands
// alone, taken from Qt itself so that the fast road can never disagree with it.
// None of these characters combines with its neighbours under NFD or lower
// casing, so text made only of them can be mapped one character at a time.
// Each result is at most as long as the character's own UTF-8 form (one byte
// below U+0080, two above), so the output never outgrows the input; a
// character whose result would be longer is left to the slow road.
struct Latin1Map {
    std::array<std::array<char, 2>, 256> bytes{};
    std::array<unsigned char, 256> length{};
    std::array<bool, 256> space{};
    std::array<bool, 256> fits{};
};

const Latin1Map& latin1Map() {
    static const Latin1Map map = [] {
        Latin1Map m;
        for (char32_t cp = 0; cp < 256; ++cp) {
            const QString one(QChar(static_cast<char16_t>(cp)));
            const QString decomposed = one.normalized(QString::NormalizationForm_D);
            QString kept;
            for (QChar c : decomposed) {
                if (c.unicode() < 0x0300 || c.unicode() > 0x036f) kept.append(c);
            }
            const std::string text = kept.toLower().toStdString();
            const std::size_t room = cp < 0x80 ? 1 : 2;
            m.fits[cp] = text.size() <= room;
            m.length[cp] = static_cast<unsigned char>(m.fits[cp] ? text.size() : 0);
            if (m.fits[cp]) std::copy(text.begin(), text.end(), m.bytes[cp].begin());
            m.space[cp] = QChar::isSpace(cp);
        }
        return m;
    }();
    return map;
}

// The fast road: Latin-1 text (ASCII plus U+0080..U+00FF in UTF-8), appended
// to `out`. Gives false, with `out` as it was, as soon as anything else appears.
bool appendNormalizedLatin1(std::string_view in, std::string& out) {
    const Latin1Map& map = latin1Map();
    const std::size_t base = out.size();
    out.resize(base + in.size());
    char* const begin = out.data() + base;
    char* o = begin;
    char* first = nullptr;  // output range of the non-space characters
    char* last = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    while (p < end) {
        unsigned cp = *p;
        if (cp < 0x80) {
            ++p;
        } else if ((cp == 0xc2 || cp == 0xc3) && p + 1 < end && (p[1] & 0xc0) == 0x80) {
            cp = ((cp & 0x1f) << 6) | (p[1] & 0x3f);
            p += 2;
        } else {
            cp = 0x100;
        }
        if (cp > 0xff || !map.fits[cp]) {
            out.resize(base);
            return false;
        }
        if (!map.space[cp] && !first) first = o;
        const unsigned n = map.length[cp];
        o[0] = map.bytes[cp][0];
        if (n == 2) o[1] = map.bytes[cp][1];
        o += n;
        if (!map.space[cp]) last = o;
    }
    if (!first) {
        out.resize(base);
        return true;
    }
    if (first != begin) std::memmove(begin, first, static_cast<std::size_t>(last - first));
    out.resize(base + static_cast<std::size_t>(last - first));
    return true;
}

// Appends the normalised form of `in` to `out`.
void appendNormalized(std::string_view in, std::string& out) {
    if (appendNormalizedLatin1(in, out)) return;
    const QByteArray slow = catalog::normalizeSlow(QString::fromUtf8(in.data(), static_cast<qsizetype>(in.size()))).toUtf8();
    out.append(slow.constData(), static_cast<std::size_t>(slow.size()));
}

// Decodes one UTF-8 sequence of normalised (hence valid) text.
char32_t decodeUtf8(const char*& p, const char* end) {
    const auto b = static_cast<unsigned char>(*p++);
    if (b < 0x80) return b;
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : 1;
    char32_t cp = b & (0x3f >> extra);
    while (extra-- > 0 && p < end) cp = (cp << 6) | (static_cast<unsigned char>(*p++) & 0x3f);
    return cp;
}

// The words of a normalised text, split at white space.
std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    const char* p = text.data();
    const char* end = p + text.size();
    const char* wordStart = nullptr;
    while (p < end) {
        const char* at = p;
        const char32_t cp = decodeUtf8(p, end);
        if (QChar::isSpace(cp)) {
            if (wordStart) words.emplace_back(wordStart, static_cast<std::size_t>(at - wordStart));
            wordStart = nullptr;
        } else if (!wordStart) {
            wordStart = at;
        }
    }
    if (wordStart) words.emplace_back(wordStart, static_cast<std::size_t>(end - wordStart));
    return words;
}

// --- Substring search --------------------------------------------------------

// The first occurrence of `needle` (two bytes or more) in [hay, end), or null,
// one position at a time.
const char* findBytesScalar(const char* p, const char* end, std::string_view needle) {
    const std::size_t m = needle.size();
    const char* stop = end - m + 1;  // every start position is below this
    for (; p < stop; ++p) {
        if (p[0] == needle[0] && p[m - 1] == needle[m - 1] && std::memcmp(p, needle.data(), m) == 0) return p;
    }
    return nullptr;
}

#ifdef QUELVO_CATALOG_X86
// The same, with candidates filtered 16 or 32 positions at a time on the
// needle's first and last bytes; only positions where both agree are compared.
const char* findBytesSse2(const char* p, const char* end, std::string_view needle) {
    const std::size_t m = needle.size();
    const char* stop = end - m + 1;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    while (stop - p >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, needle.data() + 1, m - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
        p += 16;
    }
    return findBytesScalar(p, end, needle);
}

__attribute__((target("avx2"))) const char* findBytesAvx2(const char* p, const char* end, std::string_view needle) {
    const std::size_t m = needle.size();
    const char* stop = end - m + 1;
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[m - 1]);
    while (stop - p >= 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m - 1));
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, needle.data() + 1, m - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
        p += 32;
    }
    return findBytesScalar(p, end, needle);
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// The first occurrence of `needle` in [hay, end), or null.
const char* findBytes(const char* hay, const char* end, std::string_view needle) {
    const std::size_t m = needle.size();
    if (m == 0) return hay;
    if (static_cast<std::size_t>(end - hay) < m) return nullptr;
    if (m == 1) return static_cast<const char*>(std::memchr(hay, needle[0], static_cast<std::size_t>(end - hay)));
#ifdef QUELVO_CATALOG_X86
    return kHaveAvx2 ? findBytesAvx2(hay, end, needle) : findBytesSse2(hay, end, needle);
#else
    return findBytesScalar(hay, end, needle);
#endif
}

std::uint32_t hashCode(std::string_view code) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : code) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    // FNV-1a alone leaves codes that differ in their last digits (EANs, SKUs
    // numbered in sequence) in neighbouring slots; the final mix spreads them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// --- Reading saved pages -----------------------------------------------------

// A strict reader of one page's JSON text that finds where each item begins and
// ends and takes out the three members the index needs, without building any
// JSON value.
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

    PageReader(std::string_view text, std::size_t page) : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()), m_page(page) {}

    std::size_t offset() const { return static_cast<std::size_t>(m_p - m_begin); }

    void arrayStart() {
        skipSpace();
        expect('[');
    }
    // True when another item follows; false at the closing bracket.
    bool nextItem(bool first) {
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            skipSpace();
            if (m_p != m_end) fail();
            return false;
        }
        if (!first) {
            expect(',');  // an item must follow: "[1,]" is refused by item()
            skipSpace();
        }
        return true;
    }
    void item(Fields& fields) {
        fields.title.text = fields.sku.text = fields.ean.text = {};
        if (m_p >= m_end || *m_p != '{') {
            value(0);
            return;
        }
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return;
        }
        for (;;) {
            skipSpace();
            const std::string_view key = stringView(m_key);
            skipSpace();
            expect(':');
            skipSpace();
            Field* target = key == "title" ? &fields.title
                            : key == "sku" ? &fields.sku
                            : key == "ean" ? &fields.ean
                                           : nullptr;
            if (target) {
                // A repeated member: the last one counts.
                if (m_p < m_end && *m_p == '"') {
                    target->text = stringView(target->decoded);
                } else if (m_p < m_end && (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))) {
                    const char* start = m_p;
                    number();
                    target->text = std::string_view(start, static_cast<std::size_t>(m_p - start));
                } else {
                    value(1);
                    target->text = {};
                }
            } else {
                value(1);
            }
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            expect('}');
            return;
        }
    }

private:
    static constexpr int kMaxDepth = 256;

    [[noreturn]] void fail() const {
        throw CatalogPageError(m_page, offset());
    }
    void expect(char c) {
        if (m_p >= m_end || *m_p != c) fail();
        ++m_p;
    }
    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }
    void literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) fail();
        m_p += n;
    }
    void digits() {
        if (m_p >= m_end || *m_p < '0' || *m_p > '9') fail();
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
    }
    void number() {
        if (*m_p == '-') ++m_p;
        if (m_p < m_end && *m_p == '0') {
            ++m_p;
        } else {
            digits();
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            digits();
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            digits();
        }
    }
    unsigned hex4() {
        if (m_end - m_p < 4) fail();
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail();
            }
        }
        return v;
    }
    static void appendUtf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    // Moves past the characters of a string that stand for themselves: all
    // but the quote, the backslash and control characters.
    void skipPlain() {
#ifdef QUELVO_CATALOG_X86
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1f);
        while (m_end - m_p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
            const __m128i stop =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                             _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
            if (mask != 0) {
                m_p += __builtin_ctz(mask);
                return;
            }
            m_p += 16;
        }
#endif
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' &&
               static_cast<unsigned char>(*m_p) >= 0x20)
            ++m_p;
    }
    // A string's text: a view of the page when it holds no escape, otherwise
    // decoded into `decoded` and a view of that.
    std::string_view stringView(std::string& decoded) {
        expect('"');
        const char* start = m_p;
        skipPlain();
        if (m_p < m_end && *m_p == '"') {
            ++m_p;
            return std::string_view(start, static_cast<std::size_t>(m_p - 1 - start));
        }
        decoded.assign(start, m_p);
        stringRest(&decoded);
        return decoded;
    }
    // A string whose text nobody needs.
    void skipString() {
        expect('"');
        stringRest(nullptr);
    }
    // The rest of a string up to and past its closing quote; its decoded text
    // is appended to `out` when given.
    void stringRest(std::string* out) {
        for (;;) {
            const char* run = m_p;
            skipPlain();
            if (out) out->append(run, m_p);
            if (m_p >= m_end || static_cast<unsigned char>(*m_p) < 0x20) fail();
            if (*m_p == '"') {
                ++m_p;
                return;
            }
            ++m_p;  // backslash
            if (m_p >= m_end) fail();
            const char e = *m_p++;
            char32_t cp = 0;
            switch (e) {
                case '"': cp = '"'; break;
                case '\\': cp = '\\'; break;
                case '/': cp = '/'; break;
                case 'b': cp = '\b'; break;
                case 'f': cp = '\f'; break;
                case 'n': cp = '\n'; break;
                case 'r': cp = '\r'; break;
                case 't': cp = '\t'; break;
                case 'u': {
                    cp = hex4();
                    if (cp >= 0xd800 && cp < 0xdc00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                        const char* save = m_p;
                        m_p += 2;
                        const char32_t low = hex4();
                        if (low >= 0xdc00 && low < 0xe000) {
                            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                        } else {
                            m_p = save;
                        }
                    }
                    if (cp >= 0xd800 && cp < 0xe000) cp = 0xfffd;  // a lone surrogate
                    break;
                }
                default: fail();
            }
            if (out) appendUtf8(*out, cp);
        }
    }
    void value(int depth) {
        if (depth > kMaxDepth || m_p >= m_end) fail();
        switch (*m_p) {
            case '"':
                skipString();
                return;
            case 't': literal("true"); return;
            case 'f': literal("false"); return;
            case 'n': literal("null"); return;
            case '[': {
                ++m_p;
                skipSpace();
                if (m_p < m_end && *m_p == ']') {
                    ++m_p;
                    return;
                }
                for (;;) {
                    skipSpace();
                    value(depth + 1);
                    skipSpace();
                    if (m_p < m_end && *m_p == ',') {
                        ++m_p;
                        continue;
                    }
                    expect(']');
                    return;
                }
            }
            case '{': {
                ++m_p;
                skipSpace();
                if (m_p < m_end && *m_p == '}') {
                    ++m_p;
                    return;
                }
                for (;;) {
                    skipSpace();
                    skipString();
                    skipSpace();
                    expect(':');
                    skipSpace();
                    value(depth + 1);
                    skipSpace();
                    if (m_p < m_end && *m_p == ',') {
                        ++m_p;
                        continue;
                    }
                    expect('}');
                    return;
                }
            }
            default:
                if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) {
                    number();
                    return;
                }
                fail();
        }
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::size_t m_page;
    std::string m_key;
};

}  // namespace

namespace catalog {

QString normalizeSlow(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.unicode() < 0x0300 || c.unicode() > 0x036f) kept.append(c);
    }
    return kept.toLower().trimmed();
}

std::string normalize(std::string_view utf8) {
    std::string out;
    appendNormalized(utf8, out);
    return out;
}

QString normalize(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(normalize(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

}  // namespace catalog

CatalogPageError::CatalogPageError(std::size_t page, std::size_t byte)
    : std::invalid_argument("catalogue page " + std::to_string(page) + " is not a JSON array of items (byte " + std::to_string(byte) + ")"),
      m_page(page) {}

CatalogIndex::CatalogIndex() : m_textStart{0} {}
CatalogIndex::~CatalogIndex() = default;
CatalogIndex::CatalogIndex(CatalogIndex&&) noexcept = default;
CatalogIndex& CatalogIndex::operator=(CatalogIndex&&) noexcept = default;

// What one run of pages contributes to the index; runs are read side by side
// and joined in page order.
struct CatalogIndex::Part {
    struct Code {
        std::uint32_t item;    // within the part
        std::uint32_t offset;  // within the part's text, or its extra codes
        std::uint32_t length;
        std::uint32_t hash;
        bool extra;
    };
    std::vector<ItemSlice> items;
    std::string text;
    std::vector<std::uint32_t> textEnd;  // one past each item's separator
    std::vector<Code> codes;             // ean then sku of each item, in order
    std::string extra;                   // codes not found verbatim in their text
    // Scratch space of the reading, kept from page to page.
    PageReader::Fields fields;
    std::string joined;
    std::string code;
};

void CatalogIndex::readPage(Part& part, std::string_view page, std::size_t k) {
    PageReader::Fields& fields = part.fields;
    std::string& joined = part.joined;
    std::string& code = part.code;
    {
        PageReader reader(page, k);
        reader.arrayStart();
        for (bool first = true; reader.nextItem(first); first = false) {
            const std::size_t start = reader.offset();
            reader.item(fields);
            const std::size_t end = reader.offset();
            const auto position = static_cast<std::uint32_t>(part.items.size());
            part.items.push_back(ItemSlice{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});

            joined.clear();
            joined.append(fields.title.text)
                .append(1, ' ')
                .append(fields.sku.text)
                .append(1, ' ')
                .append(fields.ean.text);
            const std::size_t textStart = part.text.size();
            appendNormalized(joined, part.text);
            const std::string_view text(part.text.data() + textStart, part.text.size() - textStart);

            // The ean first, then the sku: a later code replaces an earlier one.
            // A code found verbatim in the search text points there; it is
            // nearly always where the text was joined, so that place is tried
            // first (any place with the same bytes would do).
            std::size_t before = text.size();
            for (const std::string_view raw : {fields.ean.text, fields.sku.text}) {
                if (raw.empty()) continue;
                code.clear();
                appendNormalized(raw, code);
                if (code.empty() || code.size() > kLongestCode) continue;
                std::size_t at = std::string_view::npos;
                if (before >= code.size() &&
                    text.compare(before - code.size(), code.size(), code) == 0) {
                    at = before - code.size();
                } else {
                    at = text.rfind(code);
                }
                if (at != std::string_view::npos) before = at > 0 ? at - 1 : 0;
                const bool extra = at == std::string_view::npos;
                const std::size_t offset = extra ? part.extra.size() : textStart + at;
                if (extra) part.extra += code;
                part.codes.push_back(Part::Code{position, static_cast<std::uint32_t>(offset),
                                                static_cast<std::uint32_t>(code.size()),
                                                hashCode(code), extra});
            }
            part.text += '\n';
            part.textEnd.push_back(static_cast<std::uint32_t>(part.text.size()));
        }
    }
}

CatalogIndex::Part CatalogIndex::readPages(const std::vector<std::string>& pages, std::size_t from,
                                           std::size_t to) {
    Part part;
    std::size_t bytes = 0;
    for (std::size_t k = from; k < to; ++k) bytes += pages[k].size();
    // Search texts run at about a fifth of the item texts.
    part.text.reserve(bytes / 4 + 64);
    for (std::size_t k = from; k < to; ++k) readPage(part, pages[k], k);
    return part;
}

CatalogIndex CatalogIndex::fromPages(std::vector<std::string> pages) {
    CatalogIndex index;
    index.m_pages = std::move(pages);
    const std::size_t pageCount = index.m_pages.size();

    // Large catalogues are read in a few runs of pages at once, one per core.
    std::size_t runs = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    runs = std::min(runs, std::max<std::size_t>(1, pageCount / 8));
    std::vector<Part> parts(runs);
    std::vector<std::exception_ptr> failures(runs);
    auto read = [&](std::size_t r) {
        try {
            parts[r] = readPages(index.m_pages, pageCount * r / runs, pageCount * (r + 1) / runs);
        } catch (...) {
            failures[r] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t r = 1; r < runs; ++r) helpers.emplace_back(read, r);
    read(0);
    for (auto& helper : helpers) helper.join();
    for (const auto& failure : failures) {
        if (failure) std::rethrow_exception(failure);  // the earliest page's
    }
    index.join(parts);
    return index;
}

struct CatalogIndex::Builder::Reading {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> inbox;  // given, not yet taken by the reader
    bool closed = false;            // finish() was called
    bool dropped = false;           // the builder goes away unfinished
    // The reader thread's own, until it has ended.
    std::vector<std::string> pages;
    Part part;
    std::exception_ptr failure;  // the first page that could not be read
    std::thread reader;

    void read() {
        for (;;) {
            std::string page;
            {
                std::unique_lock lock(mutex);
                arrived.wait(lock, [this] { return dropped || closed || !inbox.empty(); });
                if (dropped || inbox.empty()) return;
                page = std::move(inbox.front());
                inbox.pop_front();
            }
            const std::size_t k = pages.size();
            pages.push_back(std::move(page));
            if (failure) continue;  // the rest is only kept, to be dropped
            try {
                readPage(part, pages.back(), k);
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
};

CatalogIndex::Builder::Builder() : m_reading(std::make_unique<Reading>()) {
    m_reading->part.text.reserve(std::size_t(1) << 20);
    m_reading->reader = std::thread([reading = m_reading.get()] { reading->read(); });
}

CatalogIndex::Builder::~Builder() {
    if (!m_reading->reader.joinable()) return;
    {
        std::lock_guard lock(m_reading->mutex);
        m_reading->dropped = true;
    }
    m_reading->arrived.notify_one();
    m_reading->reader.join();
}

void CatalogIndex::Builder::add(std::string_view page) {
    {
        std::lock_guard lock(m_reading->mutex);
        m_reading->inbox.emplace_back(page);
    }
    m_reading->arrived.notify_one();
}

CatalogIndex CatalogIndex::Builder::finish() {
    {
        std::lock_guard lock(m_reading->mutex);
        m_reading->closed = true;
    }
    m_reading->arrived.notify_one();
    if (m_reading->reader.joinable()) m_reading->reader.join();
    if (m_reading->failure) std::rethrow_exception(m_reading->failure);
    CatalogIndex index;
    index.m_pages = std::move(m_reading->pages);
    std::vector<Part> parts(1);
    parts[0] = std::move(m_reading->part);
    index.join(parts);
    return index;
}

// Joined in page order: texts, then every part's extra codes. A single part
// (a catalogue read page by page as it arrived) is taken over without a copy.
void CatalogIndex::join(std::vector<Part>& parts) {
    std::size_t items = 0, textBytes = 0, extraBytes = 0, codes = 0;
    std::vector<std::uint32_t> itemAt, textAt, extraAt;
    for (const Part& part : parts) {
        itemAt.push_back(static_cast<std::uint32_t>(items));
        textAt.push_back(static_cast<std::uint32_t>(textBytes));
        items += part.items.size();
        textBytes += part.text.size();
        extraBytes += part.extra.size();
        codes += part.codes.size();
    }
    if (parts.size() == 1) {
        m_items = std::move(parts[0].items);
        m_text = std::move(parts[0].text);
        m_text.reserve(textBytes + extraBytes);
    } else {
        m_items.reserve(items);
        m_text.reserve(textBytes + extraBytes);
        for (const Part& part : parts) {
            m_items.insert(m_items.end(), part.items.begin(), part.items.end());
            m_text += part.text;
        }
    }
    for (const Part& part : parts) {
        extraAt.push_back(static_cast<std::uint32_t>(m_text.size()));
        m_text += part.extra;
    }
    m_textStart.reserve(items + 1);
    std::vector<CodeSlot> entries;
    std::vector<std::uint32_t> hashes;
    entries.reserve(codes);
    hashes.reserve(codes);
    for (std::size_t r = 0; r < parts.size(); ++r) {
        Part& part = parts[r];
        for (std::uint32_t end : part.textEnd) m_textStart.push_back(textAt[r] + end);
        for (const Part::Code& c : part.codes) {
            entries.push_back(CodeSlot{itemAt[r] + c.item,
                                       (c.extra ? extraAt[r] : textAt[r]) + c.offset,
                                       static_cast<std::uint16_t>(c.length),
                                       {}});
            hashes.push_back(c.hash);
        }
        part = Part{};
    }
    buildCodeTable(entries, hashes);
}

bool CatalogIndex::holds(const CodeSlot& slot, std::string_view code) const {
    if (slot.length != code.size()) return false;
    const std::size_t head = std::min(code.size(), CodeSlot::kHead);
    if (std::memcmp(slot.head, code.data(), head) != 0) return false;
    return head == code.size() || std::memcmp(m_text.data() + slot.offset + head, code.data() + head, code.size() - head) == 0;
}

std::size_t CatalogIndex::slotOf(std::uint32_t hash) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * m_codes.size()) >> 32);
}

std::size_t CatalogIndex::slotFor(std::string_view code) const {
    return slotOf(hashCode(code));
}

void CatalogIndex::buildCodeTable(const std::vector<CodeSlot>& entries,
                                  const std::vector<std::uint32_t>& hashes) {
    m_codes.clear();
    if (entries.empty()) return;
    // At most two thirds full, so that probes stay short.
    m_codes.assign(entries.size() * 3 / 2 + 8, CodeSlot{kNoItem, 0, 0, {}});
    // Every home slot is known before the first entry is placed, so that the
    // slots a few entries ahead can be fetched into the cache while this one
    // is placed: the table is megabytes and each entry lands anywhere in it.
    std::vector<std::uint32_t> home(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        home[i] = static_cast<std::uint32_t>(slotOf(hashes[i]));
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size()) __builtin_prefetch(&m_codes[home[i + kAhead]], 1);
        CodeSlot entry = entries[i];
        const std::string_view code(m_text.data() + entry.offset, entry.length);
        std::memcpy(entry.head, code.data(), std::min(code.size(), CodeSlot::kHead));
        for (std::size_t slot = home[i];;) {
            CodeSlot& s = m_codes[slot];
            if (s.item == kNoItem) {
                s = entry;
                break;
            }
            if (holds(s, code)) {
                s.item = entry.item;  // a later entry with the same code wins
                break;
            }
            if (++slot == m_codes.size()) slot = 0;
        }
    }
}

std::optional<std::size_t> CatalogIndex::findNormalizedCode(std::string_view code) const {
    if (m_codes.empty() || code.empty() || code.size() > kLongestCode) return std::nullopt;
    for (std::size_t slot = slotFor(code);;) {
        const CodeSlot& s = m_codes[slot];
        if (s.item == kNoItem) return std::nullopt;
        if (holds(s, code)) return s.item;
        if (++slot == m_codes.size()) slot = 0;
    }
}

Json CatalogIndex::item(std::size_t position) const { return Json::parse(itemText(position)); }

std::string_view CatalogIndex::itemText(std::size_t position) const {
    const ItemSlice& slice = m_items.at(position);
    return std::string_view(m_pages[slice.page]).substr(slice.offset, slice.length);
}

std::string_view CatalogIndex::searchText(std::size_t position) const {
    const std::uint32_t start = m_textStart.at(position);
    const std::uint32_t end = m_textStart.at(position + 1) - 1;
    return std::string_view(m_text.data() + start, end - start);
}

std::optional<std::size_t> CatalogIndex::findCode(std::string_view code) const {
    return findNormalizedCode(catalog::normalize(code));
}

std::optional<std::size_t> CatalogIndex::findCode(const QString& code) const {
    const QByteArray utf8 = code.toUtf8();
    return findCode(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<Json> CatalogIndex::byBarcode(std::string_view code) const {
    const auto position = findCode(code);
    if (!position) return std::nullopt;
    return item(*position);
}

std::optional<Json> CatalogIndex::byBarcode(const QString& code) const {
    const auto position = findCode(code);
    if (!position) return std::nullopt;
    return item(*position);
}

std::vector<std::size_t> CatalogIndex::searchNormalized(std::string_view normalized, std::size_t limit) const {
    std::vector<std::size_t> found;
    if (limit == 0) return found;
    if (normalized.empty()) {
        const std::size_t n = std::min(limit, size());
        found.reserve(n);
        for (std::size_t i = 0; i < n; ++i) found.push_back(i);
        return found;
    }
    const std::optional<std::size_t> exact = findNormalizedCode(normalized);
    if (exact) found.push_back(*exact);
    if (found.size() >= limit) return found;

    std::vector<std::string_view> words = splitWords(normalized);
    if (words.empty() || empty()) return found;
    // The longest word drives the scan: it has the fewest false starts. Every
    // other word is then looked for only inside the candidate's own text.
    std::stable_sort(words.begin(), words.end(), [](std::string_view a, std::string_view b) { return a.size() > b.size(); });

    const char* base = m_text.data();
    const char* textsEnd = base + m_textStart.back();
    const char* p = base;
    while (p < textsEnd) {
        const char* hit = findBytes(p, textsEnd, words[0]);
        if (!hit) break;
        const auto offset = static_cast<std::uint32_t>(hit - base);
        const auto next = std::upper_bound(m_textStart.begin(), m_textStart.end(), offset);
        const auto position = static_cast<std::size_t>(next - m_textStart.begin()) - 1;
        const char* itemStart = base + m_textStart[position];
        const char* itemEnd = base + *next - 1;
        p = base + *next;
        if (exact && position == *exact) continue;
        bool all = true;
        for (std::size_t w = 1; w < words.size() && all; ++w) all = findBytes(itemStart, itemEnd, words[w]) != nullptr;
        if (!all) continue;
        found.push_back(position);
        if (found.size() >= limit) break;
    }
    return found;
}

std::vector<std::size_t> CatalogIndex::searchPositions(std::string_view text, std::size_t limit) const {
    return searchNormalized(catalog::normalize(text), limit);
}

std::vector<std::size_t> CatalogIndex::searchPositions(const QString& text, std::size_t limit) const {
    const QByteArray utf8 = text.toUtf8();
    return searchPositions(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), limit);
}

std::vector<Json> CatalogIndex::search(std::string_view text, std::size_t limit) const {
    std::vector<Json> items;
    for (std::size_t position : searchPositions(text, limit)) items.push_back(item(position));
    return items;
}

std::vector<Json> CatalogIndex::search(const QString& text, std::size_t limit) const {
    std::vector<Json> items;
    for (std::size_t position : searchPositions(text, limit)) items.push_back(item(position));
    return items;
}

std::size_t CatalogIndex::memoryBytes() const {
    std::size_t bytes = sizeof(*this);
    for (const auto& page : m_pages) bytes += page.capacity();
    bytes += m_pages.capacity() * sizeof(std::string);
    bytes += m_items.capacity() * sizeof(ItemSlice);
    bytes += m_text.capacity();
    bytes += m_textStart.capacity() * sizeof(std::uint32_t);
    bytes += m_codes.capacity() * sizeof(CodeSlot);
    return bytes;
}
