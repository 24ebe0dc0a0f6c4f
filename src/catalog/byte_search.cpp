/*
 * Looks for a needle by testing its first and last bytes at every start position and comparing the
 * rest only where both agree. findBytes settles empty, one-byte and too long needles itself, so
 * the helpers can count on two bytes or more and a range that holds them. The vector versions test
 * 16 or 32 starts per step and leave the remaining starts to the scalar loop.
 */
#include "catalog/byte_search.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUELVO_CATALOG_X86 1
#endif

namespace catalog {

namespace {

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
    // With 16 starts left, p + m + 15 is at most `end`, so the second load, which ends just before
    // that address, stays inside the range.
    while (stop - p >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            // The lowest set bit is the earliest start, which keeps the result the first
            // occurrence: a mask of binary 10100 tries p + 2, then p + 4.
            const int bit = __builtin_ctz(mask);
            // Both outer bytes already agree. For a two-byte needle this compares zero bytes and
            // so succeeds.
            if (std::memcmp(p + bit + 1, needle.data() + 1, m - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
        p += 16;
    }
    return findBytesScalar(p, end, needle);
}

// Only this function is compiled for AVX2, so it may run only where kHaveAvx2 is true.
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

}  // namespace

const char* findBytes(const char* hay, const char* end, std::string_view needle) {
    const std::size_t m = needle.size();
    // An empty needle matches at the start, even in an empty range.
    if (m == 0) return hay;
    if (static_cast<std::size_t>(end - hay) < m) return nullptr;
    if (m == 1) return static_cast<const char*>(std::memchr(hay, needle[0], static_cast<std::size_t>(end - hay)));
#ifdef QUELVO_CATALOG_X86
    return kHaveAvx2 ? findBytesAvx2(hay, end, needle) : findBytesSse2(hay, end, needle);
#else
    return findBytesScalar(hay, end, needle);
#endif
}

}  // namespace catalog
