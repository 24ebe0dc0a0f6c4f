/*
 * Packs items into large text chunks and rebuilds them on request. add() picks a shape for the
 * item's keys and writes the values into the chunk roomFor() gives, while two parallel vectors
 * note each record's start and shape. append() joins a later run by shifting its chunk numbers and
 * renumbering its shapes. item() and text() get the stored bytes from record() and put the keys
 * back. No length is stored, so records must stay in the order they were written.
 */
#include "catalog/item_records.h"

#include <algorithm>
#include <stdexcept>

namespace catalog {

std::string& ItemRecords::roomFor(std::size_t bytes) {
    // A record starts within the first kChunkBytes of its chunk; one larger
    // than a chunk has a chunk of its own, which nothing follows.
    if (m_chunks.empty() || m_chunks.back().size() + bytes > kChunkBytes) {
        // A start is packed into 32 bits, 20 for the offset and 12 for the chunk number, so 4096
        // chunks are the most that can be addressed.
        if (m_chunks.size() >= (std::size_t(1) << (32 - kChunkBits)))
            throw std::length_error("catalogue too large for its records");
        // A spare is sure of room for kChunkBytes and no more, so a larger record reserves its own
        // size instead.
        if (bytes <= kChunkBytes && !m_spares.empty()) {
            m_chunks.push_back(std::move(m_spares.back()));
            m_spares.pop_back();
        } else {
            m_chunks.emplace_back().reserve(std::max(bytes, kChunkBytes));
        }
    }
    return m_chunks.back();
}

std::string ItemRecords::preparedChunk() {
    std::string chunk;
    chunk.resize(kChunkBytes);  // writes every page of it once
    chunk.clear();              // and keeps them
    return chunk;
}

void ItemRecords::spareChunk(std::string chunk) {
    // roomFor() hands a spare out without reserving, so a smaller one is dropped here.
    if (chunk.capacity() >= kChunkBytes) m_spares.push_back(std::move(chunk));
}

// Finds or creates the id of a list of keys, which is its index in m_shapes. Ids stop at 0xfffe
// because 0xffff is kWholeText; once they run out, known lists are still found and new ones get
// kWholeText.
std::uint16_t ItemRecords::shapeOfJoined(const std::string& joined, const std::vector<std::string_view>& rawKeys) {
    std::uint16_t id = kWholeText;
    if (const auto found = m_shapeIds.find(joined); found != m_shapeIds.end()) {
        id = found->second;
    } else if (m_shapes.size() < kWholeText) {
        Shape shape;
        for (const std::string_view raw : rawKeys) {
            shape.rawKeys.emplace_back(raw);
            shape.keys.push_back(Json::parse(raw).get<std::string>());
        }
        id = static_cast<std::uint16_t>(m_shapes.size());
        m_shapes.push_back(std::move(shape));
        m_shapeIds.emplace(joined, id);
    } else {
        return kWholeText;  // so many shapes that keeping them would not pay
    }
    m_lastShape = id;
    return id;
}

std::uint16_t ItemRecords::shapeOf(const PageReader::Members& members) {
    // Nearly every item has the shape of the one before: that is checked key
    // by key, without joining anything.
    if (m_lastShape != kWholeText) {
        const std::vector<std::string>& last = m_shapes[m_lastShape].rawKeys;
        bool same = last.size() == members.list.size();
        for (std::size_t k = 0; same && k < last.size(); ++k) same = last[k] == members.list[k].key;
        if (same) return m_lastShape;
    }
    // Quoted keys hold no bare control character, so a 0x01 byte cannot
    // make two lists of keys join alike.
    m_joined.clear();
    m_rawKeys.clear();
    for (const PageReader::Member& m : members.list) {
        m_joined.append(m.key).push_back('\x01');
        m_rawKeys.push_back(m.key);
    }
    return shapeOfJoined(m_joined, m_rawKeys);
}

void ItemRecords::add(const PageReader::Members& members, std::string_view text) {
    const std::uint16_t shape = members.object ? shapeOf(members) : kWholeText;
    // Two brackets, and a comma per value, one more than is written: the values 12 and "a" count 2
    // + 3 + 4 = 9 bytes for the 8 of [12,"a"].
    std::size_t bytes = 2;
    if (shape == kWholeText) {
        bytes = text.size();
    } else {
        for (const PageReader::Member& m : members.list) bytes += m.value.size() + 1;
    }
    std::string& chunk = roomFor(bytes);
    // Taken before anything is written, while the chunk's size is still the record's start: offset
    // 5 in the third chunk gives 2 << 20 | 5 = 2097157.
    const auto at = static_cast<std::uint32_t>(((m_chunks.size() - 1) << kChunkBits) | chunk.size());
    if (shape == kWholeText) {
        chunk.append(text);
    } else {
        chunk.push_back('[');
        bool first = true;
        for (const PageReader::Member& m : members.list) {
            if (!first) chunk.push_back(',');
            chunk.append(m.value);
            first = false;
        }
        chunk.push_back(']');
    }
    m_at.push_back(at);
    m_shape.push_back(shape);
}

void ItemRecords::append(ItemRecords&& later) {
    if (later.m_at.empty()) return;
    if (m_at.empty() && m_chunks.empty()) {  // a single run is taken over whole
        // Set aside first, since the assignment below replaces the spares too.
        std::vector<std::string> spares = std::move(m_spares);
        *this = std::move(later);
        for (std::string& chunk : spares) m_spares.push_back(std::move(chunk));
        return;
    }
    const std::size_t base = m_chunks.size();
    if (base + later.m_chunks.size() > (std::size_t(1) << (32 - kChunkBits)))
        throw std::length_error("catalogue too large for its records");
    // The later run's shapes, renumbered into these.
    std::vector<std::uint16_t> renumber(later.m_shapes.size());
    std::vector<std::string_view> raw;
    std::string joined;
    for (std::size_t s = 0; s < later.m_shapes.size(); ++s) {
        raw.clear();
        joined.clear();
        // Joined exactly as in shapeOf(), or a list of keys already known here would not be found
        // and would get a second id.
        for (const std::string& key : later.m_shapes[s].rawKeys) {
            joined.append(key).push_back('\x01');
            raw.push_back(key);
        }
        renumber[s] = shapeOfJoined(joined, raw);
    }
    m_at.reserve(m_at.size() + later.m_at.size());
    m_shape.reserve(m_shape.size() + later.m_shape.size());
    for (std::size_t i = 0; i < later.m_at.size(); ++i) {
        // Adding to the chunk bits leaves the offset alone: with 3 chunks here, chunk 1 offset 7
        // becomes chunk 4 offset 7.
        m_at.push_back(static_cast<std::uint32_t>(later.m_at[i] + (base << kChunkBits)));
        const std::uint16_t shape = later.m_shape[i];
        // A shape that found no room here leaves its items as their own texts.
        if (shape != kWholeText && renumber[shape] == kWholeText)
            throw std::length_error("catalogue with too many kinds of item");
        m_shape.push_back(shape == kWholeText ? kWholeText : renumber[shape]);
    }
    for (std::string& chunk : later.m_chunks) m_chunks.push_back(std::move(chunk));
    later = ItemRecords{};
}

void ItemRecords::shrink() {
    m_spares.clear();
    m_spares.shrink_to_fit();
    // This may move the chunk's bytes, so a view from record() must not be kept across it; the
    // starts are offsets and stay right.
    if (!m_chunks.empty()) m_chunks.back().shrink_to_fit();
    m_chunks.shrink_to_fit();
    m_at.shrink_to_fit();
    m_shape.shrink_to_fit();
}

std::string_view ItemRecords::record(std::size_t position) const {
    // A position past the end throws std::out_of_range here; item() and text() rely on that, as
    // they index m_shape unchecked afterwards.
    const std::uint32_t at = m_at.at(position);
    const std::string& chunk = m_chunks[at >> kChunkBits];
    const std::size_t start = at & (kChunkBytes - 1);
    std::size_t end = chunk.size();
    // The record ends where the next begins if both share a chunk, else at the chunk's end: starts
    // 0 and 40 in one chunk give bytes 0 to 39.
    if (position + 1 < m_at.size() && (m_at[position + 1] >> kChunkBits) == (at >> kChunkBits))
        end = m_at[position + 1] & (kChunkBytes - 1);
    return std::string_view(chunk).substr(start, end - start);
}

Json ItemRecords::item(std::size_t position) const {
    const std::string_view rec = record(position);
    const std::uint16_t shape = m_shape[position];
    if (shape == kWholeText) return Json::parse(rec);
    Json values = Json::parse(rec);
    Json object = Json::object();
    const std::vector<std::string>& keys = m_shapes[shape].keys;
    // Assigned one by one, a repeated key keeps its first place and its last
    // value, as when the object's text is parsed.
    for (std::size_t k = 0; k < keys.size(); ++k) object[keys[k]] = std::move(values[k]);
    return object;
}

// Copies each value's bytes unparsed, so numbers and escapes keep their received spelling. Unlike
// in item(), a repeated key is written each time: keys "a" and "a" with [1,2] give {"a":1,"a":2}.
std::string ItemRecords::text(std::size_t position) const {
    const std::string_view rec = record(position);
    const std::uint16_t shape = m_shape[position];
    if (shape == kWholeText) return std::string(rec);
    const std::vector<std::string>& rawKeys = m_shapes[shape].rawKeys;
    std::string out;
    out.reserve(rec.size() + rawKeys.size() * 16);
    out.push_back('{');
    PageReader values(rec, 0);
    values.arrayStart();
    std::size_t k = 0;
    for (bool first = true; values.nextItem(first); first = false, ++k) {
        const std::size_t start = values.offset();
        values.skipValue();
        if (!first) out.push_back(',');
        out.append(rawKeys[k]).push_back(':');
        out.append(rec.substr(start, values.offset() - start));
    }
    out.push_back('}');
    return out;
}

// Counts capacities, not sizes. The buffers of spare chunks, the shape id table and the scratch
// space are left out.
std::size_t ItemRecords::memoryBytes() const {
    std::size_t bytes = sizeof(*this);
    for (const std::string& chunk : m_chunks) bytes += chunk.capacity();
    bytes += m_chunks.capacity() * sizeof(std::string);
    bytes += m_at.capacity() * sizeof(std::uint32_t) + m_shape.capacity() * sizeof(std::uint16_t);
    for (const Shape& shape : m_shapes) {
        for (const std::string& key : shape.rawKeys) bytes += sizeof(std::string) + key.capacity();
        for (const std::string& key : shape.keys) bytes += sizeof(std::string) + key.capacity();
    }
    return bytes;
}

}  // namespace catalog
