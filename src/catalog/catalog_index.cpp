#include "catalog/catalog_index.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "catalog/byte_search.h"

// The leading 0 lets item i's text lie between entries i and i + 1; join only appends the ends.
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
    catalog::ItemRecords records;
    std::string text;
    std::vector<std::uint32_t> textEnd;  // one past each item's separator
    std::vector<catalog::TextSketch> sketches;
    std::vector<Code> codes;             // ean then sku of each item, in order
    std::string extra;                   // codes not found verbatim in their text
    // Scratch space of the reading, kept from page to page.
    catalog::PageReader::Fields fields;
    catalog::PageReader::Members members;
    std::string joined;
    std::string code;
};

void CatalogIndex::readPage(Part& part, std::string_view page, std::size_t k) {
    catalog::PageReader::Fields& fields = part.fields;
    std::string& joined = part.joined;
    std::string& code = part.code;
    {
        catalog::PageReader reader(page, k);
        reader.arrayStart();
        for (bool first = true; reader.nextItem(first); first = false) {
            const std::size_t start = reader.offset();
            reader.item(fields, &part.members);
            const std::size_t end = reader.offset();
            const auto position = static_cast<std::uint32_t>(part.records.size());
            part.records.add(part.members, page.substr(start, end - start));

            joined.clear();
            joined.append(fields.title.text)
                .append(1, ' ')
                .append(fields.sku.text)
                .append(1, ' ')
                .append(fields.ean.text);
            const std::size_t textStart = part.text.size();
            catalog::appendNormalized(joined, part.text);
            const std::string_view text(part.text.data() + textStart, part.text.size() - textStart);
            catalog::TextSketch& sketch = part.sketches.emplace_back();
            catalog::addToSketch(text, sketch);

            // The ean first, then the sku: a later code replaces an earlier one.
            // A code found verbatim in the search text points there; it is
            // nearly always where the text was joined, so that place is tried
            // first (any place with the same bytes would do).
            std::size_t before = text.size();
            for (const std::string_view raw : {fields.ean.text, fields.sku.text}) {
                if (raw.empty()) continue;
                code.clear();
                catalog::appendNormalized(raw, code);
                if (code.empty() || code.size() > catalog::CodeTable::kLongestCode) continue;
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
                                                catalog::hashCode(code), extra});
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
    const std::size_t pageCount = pages.size();

    // Large catalogues are read in a few runs of pages at once, one per core.
    std::size_t runs = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    runs = std::min(runs, std::max<std::size_t>(1, pageCount / 8));
    std::vector<Part> parts(runs);
    std::vector<std::exception_ptr> failures(runs);
    auto read = [&](std::size_t r) {
        try {
            parts[r] = readPages(pages, pageCount * r / runs, pageCount * (r + 1) / runs);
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
    // Everything the index keeps has been taken out of the pages.
    std::vector<std::string>().swap(pages);
    index.join(parts);
    return index;
}

struct CatalogIndex::Builder::Reading {
    // At most this many pages wait for the reader: the giver is held back
    // rather than the pages piling up, so that the few pages' worth of memory
    // they go through is used again and again instead of a catalogue's worth
    // that the allocator would keep after they are read.
    static constexpr std::size_t kMostWaiting = 8;
    std::mutex mutex;
    std::condition_variable arrived;
    std::condition_variable room;
    std::deque<std::string> inbox;  // given, not yet taken by the reader
    std::vector<std::string> spares;  // record chunks made ready by the giver
    bool closed = false;            // finish() was called
    bool dropped = false;           // the builder goes away unfinished
    // The reader thread's own, until it has ended.
    std::size_t pages = 0;  // read so far
    Part part;
    std::exception_ptr failure;  // the first page that could not be read
    std::thread reader;

    void read() {
        for (;;) {
            std::string page;
            std::vector<std::string> chunks;
            {
                std::unique_lock lock(mutex);
                arrived.wait(lock, [this] { return dropped || closed || !inbox.empty(); });
                if (dropped || inbox.empty()) return;
                page = std::move(inbox.front());
                inbox.pop_front();
                if (!part.records.hasSpareChunk()) chunks.swap(spares);
            }
            room.notify_one();
            for (std::string& chunk : chunks) part.records.spareChunk(std::move(chunk));
            const std::size_t k = pages++;
            if (failure) continue;  // the rest is only dropped
            try {
                readPage(part, page, k);
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
};

// The thread holds the address of the Reading, so the Reading must outlive it; the destructor
// joins the thread before freeing it. The text buffer is reserved before the start because it is
// the reader's afterwards.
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
    m_reading->room.notify_all();
    m_reading->reader.join();
}

void CatalogIndex::Builder::add(std::string_view page) {
    std::string copy(page);
    bool wantsChunk = false;
    {
        std::unique_lock lock(m_reading->mutex);
        m_reading->room.wait(lock, [this] {
            return m_reading->dropped || m_reading->inbox.size() < Reading::kMostWaiting;
        });
        m_reading->inbox.push_back(std::move(copy));
        wantsChunk = m_reading->spares.empty();
    }
    m_reading->arrived.notify_one();
    // The reader's record chunks are made here, where the pages' memory is
    // already being touched, and not on the reader, which has the most to do.
    // A page's records fill about a tenth of a chunk, so one chunk kept
    // ready ahead is enough.
    if (wantsChunk) {
        std::string chunk = catalog::ItemRecords::preparedChunk();
        std::lock_guard lock(m_reading->mutex);
        m_reading->spares.push_back(std::move(chunk));
    }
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
        items += part.records.size();
        textBytes += part.text.size();
        extraBytes += part.extra.size();
        codes += part.codes.size();
    }
    for (Part& part : parts) m_records.append(std::move(part.records));
    m_records.shrink();
    if (parts.size() == 1) {
        m_text = std::move(parts[0].text);
        m_text.reserve(textBytes + extraBytes);
        m_sketches = std::move(parts[0].sketches);
    } else {
        m_text.reserve(textBytes + extraBytes);
        m_sketches.reserve(items);
        for (const Part& part : parts) {
            m_text += part.text;
            m_sketches.insert(m_sketches.end(), part.sketches.begin(), part.sketches.end());
        }
    }
    m_sketches.shrink_to_fit();
    for (const Part& part : parts) {
        extraAt.push_back(static_cast<std::uint32_t>(m_text.size()));
        m_text += part.extra;
    }
    m_textStart.reserve(items + 1);
    std::vector<catalog::CodeTable::Slot> entries;
    std::vector<std::uint32_t> hashes;
    entries.reserve(codes);
    hashes.reserve(codes);
    for (std::size_t r = 0; r < parts.size(); ++r) {
        Part& part = parts[r];
        for (std::uint32_t end : part.textEnd) m_textStart.push_back(textAt[r] + end);
        for (const Part::Code& c : part.codes) {
            entries.push_back(
                catalog::CodeTable::Slot{itemAt[r] + c.item,
                                         (c.extra ? extraAt[r] : textAt[r]) + c.offset,
                                         static_cast<std::uint16_t>(c.length),
                                         {}});
            hashes.push_back(c.hash);
        }
        part = Part{};
    }
    m_codes.build(entries, hashes, m_text);
}

// `code` must already be normalized as in readPage, because the table holds only normalized codes.
std::optional<std::size_t> CatalogIndex::findNormalizedCode(std::string_view code) const {
    return m_codes.find(code, m_text);
}

Json CatalogIndex::item(std::size_t position) const { return m_records.item(position); }

std::string CatalogIndex::itemText(std::size_t position) const { return m_records.text(position); }

std::string_view CatalogIndex::searchText(std::size_t position) const {
    const std::uint32_t start = m_textStart.at(position);
    // Leaves out the separator: with starts 0 and 11, item 0 has the 10 bytes from 0 to 9.
    const std::uint32_t end = m_textStart.at(position + 1) - 1;
    return std::string_view(m_text.data() + start, end - start);
}

std::optional<std::size_t> CatalogIndex::findCode(std::string_view code) const {
    return findNormalizedCode(catalog::normalize(code));
}

std::optional<std::size_t> CatalogIndex::findCode(const QString& code) const {
    // Kept in a named variable because the view passed on points into its bytes.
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

namespace {

// Whether [start, end) holds every word from `from` on.
bool holdsEvery(const std::vector<std::string_view>& words, std::size_t from, const char* start,
                const char* end) {
    for (std::size_t w = from; w < words.size(); ++w) {
        if (!catalog::findBytes(start, end, words[w])) return false;
    }
    return true;
}

}  // namespace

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

    std::vector<std::string_view> words = catalog::splitWords(normalized);
    if (words.empty() || empty()) return found;
    // The longest word drives the scan: it has the fewest false starts. Every
    // other word is then looked for only inside the candidate's own text.
    std::stable_sort(words.begin(), words.end(), [](std::string_view a, std::string_view b) { return a.size() > b.size(); });

    const char* base = m_text.data();
    catalog::TextSketch query;
    for (const std::string_view word : words) catalog::addToSketch(word, query);
    if (!query.empty()) {
        // Only the texts whose sketch covers the query's are read, in
        // catalogue order: most are passed over without a byte of them read.
        const std::size_t n = size();
        for (std::size_t position = 0; position < n; ++position) {
            if (!m_sketches[position].covers(query)) continue;
            if (exact && position == *exact) continue;
            if (!holdsEvery(words, 0, base + m_textStart[position],
                            base + m_textStart[position + 1] - 1)) {
                continue;
            }
            found.push_back(position);
            if (found.size() >= limit) break;
        }
        return found;
    }
    // Words of one byte each, which a sketch does not hold: one scan of the
    // texts for the longest.
    const char* textsEnd = base + m_textStart.back();
    const char* p = base;
    while (p < textsEnd) {
        const char* hit = catalog::findBytes(p, textsEnd, words[0]);
        if (!hit) break;
        const auto offset = static_cast<std::uint32_t>(hit - base);
        const auto next = std::upper_bound(m_textStart.begin(), m_textStart.end(), offset);
        const auto position = static_cast<std::size_t>(next - m_textStart.begin()) - 1;
        p = base + *next;
        if (exact && position == *exact) continue;
        if (!holdsEvery(words, 1, base + m_textStart[position], base + *next - 1)) continue;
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

// Parses each hit's JSON, so the cost grows with the number of results; searchPositions gives the
// same hits without parsing.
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
    std::size_t bytes = sizeof(*this) - sizeof(m_records) + m_records.memoryBytes();
    bytes += m_text.capacity();
    bytes += m_textStart.capacity() * sizeof(std::uint32_t);
    bytes += m_sketches.capacity() * sizeof(catalog::TextSketch);
    bytes += m_codes.memoryBytes();
    return bytes;
}
