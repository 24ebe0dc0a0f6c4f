#include "catalog/normalize.h"

#include <QChar>
#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstring>

namespace catalog {

namespace {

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

// Decodes one UTF-8 sequence of normalised (hence valid) text.
char32_t decodeUtf8(const char*& p, const char* end) {
    const auto b = static_cast<unsigned char>(*p++);
    if (b < 0x80) return b;
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : 1;
    char32_t cp = b & (0x3f >> extra);
    while (extra-- > 0 && p < end) cp = (cp << 6) | (static_cast<unsigned char>(*p++) & 0x3f);
    return cp;
}

}  // namespace

void appendNormalized(std::string_view in, std::string& out) {
    if (appendNormalizedLatin1(in, out)) return;
    const QByteArray slow = normalizeSlow(QString::fromUtf8(in.data(), static_cast<qsizetype>(in.size()))).toUtf8();
    out.append(slow.constData(), static_cast<std::size_t>(slow.size()));
}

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
