// The x86 block searches of the project scan (scan_search.hpp): SSE2, AVX2 and AVX-512 VBMI,
// each compiled where the target allows and used only where the processor and the system report
// it; the choice among them; and what a test or the fuzz target may ask of it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "launcher/launcher.hpp"
#include "launcher/scan_search.hpp"

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
// The wider searches are compiled for 64-bit ELF targets only: there the stack keeps the
// 32-byte and 64-byte alignment that their spills may ask for, which GCC does not give on
// 32-bit or PE targets. They run only where the processor and the system report them.
#include <cpuid.h>
#include <immintrin.h>
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// glibc writes the header for C, whose _Bool GCC's C++ knows and clang's does not.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif
#define ZERUDUD_WIDE_CODE 1
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZERUDUD_SSE2_CODE 1
// Every processor this build runs on has SSE2.
#define ZERUDUD_SSE2_FUNCTION
#elif defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
// A 32-bit x86 build without SSE2 (the 32-bit Windows program): the vector search is compiled
// for SSE2 all the same and used only where the processor reports it.
#include <cpuid.h>
#include <emmintrin.h>
#define ZERUDUD_SSE2_CODE 1
#define ZERUDUD_SSE2_FUNCTION __attribute__((target("sse2")))
#endif

namespace zerudud {

namespace search {

namespace {

#if defined(ZERUDUD_SSE2_CODE)

// The positions in the 16 bytes at `at` where a '<' has the 'u' of "<cpu" three bytes after it
// (the block compared with '<' and the block shifted by three compared with 'u'), and those of
// a Ctrl-Z. A lone '<', so common in XML, costs nothing more, and so few others pass that
// tag_at tests the rest of the tag only there.
ZERUDUD_SSE2_FUNCTION inline __m128i stops_in_16(const char* at) {
  constexpr std::size_t kLast = kTagStart.size() - 1;
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i open = _mm_cmpeq_epi8(block, _mm_set1_epi8(kTagStart[0]));
  const __m128i last = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + kLast)),
                                      _mm_set1_epi8(kTagStart[kLast]));
  const __m128i ctrl_z = _mm_cmpeq_epi8(block, _mm_set1_epi8(text::kCtrlZ));
  return _mm_or_si128(_mm_and_si128(open, last), ctrl_z);
}

ZERUDUD_SSE2_FUNCTION inline unsigned mask_of(__m128i found) {
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}

ZERUDUD_SSE2_FUNCTION const char* find_tag_start_sse2(const char* from, const char* to,
                                                      const char* readable_end) {
  // The shifted loads read this far past a block of 16.
  constexpr std::ptrdiff_t kReach = kTagStart.size() - 1;
  const char* at = from;
  // 64 bytes a round, tested at once; which of them holds the start is worked out only then.
  while (to - at >= 64 && readable_end - at >= 64 + kReach) {
    const __m128i a = stops_in_16(at);
    const __m128i b = stops_in_16(at + 16);
    const __m128i c = stops_in_16(at + 32);
    const __m128i d = stops_in_16(at + 48);
    if (mask_of(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      const unsigned long long found = mask_of(a) | mask_of(b) << 16 |
                                       static_cast<unsigned long long>(mask_of(c)) << 32 |
                                       static_cast<unsigned long long>(mask_of(d)) << 48;
      return at + __builtin_ctzll(found);
    }
    at += 64;
  }
  while (to - at >= 16 && readable_end - at >= 16 + kReach) {
    if (const unsigned found = mask_of(stops_in_16(at))) {
      return at + __builtin_ctz(found);
    }
    at += 16;
  }
  return find_tag_start_bytewise(at, to, readable_end);
}

ZERUDUD_SSE2_FUNCTION const char* find_last_sse2(const char* first, const char* last, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  while (last - first >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 16));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
    if (found != 0) {
      return last - 16 + (31 - __builtin_clz(found));
    }
    last -= 16;
  }
  while (last != first) {
    if (*--last == byte) {
      return last;
    }
  }
  return nullptr;
}

constexpr BlockSearch kSse2Search = {find_tag_start_sse2, find_last_sse2, true};

bool has_sse2() {
#if defined(__SSE2__)
  return true;
#else
  // CPUID leaf 1 reports SSE2 in bit 26 of EDX. (__builtin_cpu_supports would link GCC's whole
  // processor model, several KiB of the Windows program.)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
#endif
}

#endif

#if defined(ZERUDUD_WIDE_CODE)

// The wider searches test one byte more: the first letter of a key, right after "<cpu>". A
// project without a tag may still hold "<cpu>" on every line (a processor of another kind), and
// each place that passes costs a call and a tag test. The letter is told by a table look-up on
// its low four bits (vpshufb): the keys' first letters differ there. The look-up gives 0 for a
// byte with its high bit set, and no key letter is 0 or has that bit.
constexpr std::size_t kKeyAt = kTagStart.size() + 1;
static_assert(kKeyAt == std::string_view("<cpu>").size(),
              "the wider searches test the byte right after \"<cpu>\"");

// The table four times over, one copy for each 16-byte lane of the widest register.
struct KeyLetters {
  char by_low_bits[64];
};

constexpr KeyLetters key_letters() {
  KeyLetters letters{};
  // An entry that no key uses holds a byte whose low bits differ from its index, so that no byte
  // matches it.
  for (int i = 0; i < 64; ++i) {
    letters.by_low_bits[i] = static_cast<char>((i & 15) ^ 1);
  }
  for (const FamilyEntry& entry : kFamilies) {
    for (int lane = 0; lane < 64; lane += 16) {
      letters.by_low_bits[lane + (entry.tag[kKeyAt] & 15)] = entry.tag[kKeyAt];
    }
  }
  return letters;
}

constexpr bool key_letters_differ_in_low_bits() {
  const KeyLetters letters = key_letters();
  for (const FamilyEntry& entry : kFamilies) {
    const char letter = entry.tag[kKeyAt];
    if (letter == 0 || (letter & 0x80) != 0 || letters.by_low_bits[letter & 15] != letter ||
        entry.tag.substr(0, kKeyAt) != std::string_view("<cpu>")) {
      return false;
    }
  }
  // Two families whose keys share a first letter share its entry, which is still right.
  return true;
}
static_assert(key_letters_differ_in_low_bits(),
              "the wider searches look a key's first letter up by its low four bits: each key in "
              "kFamilies must begin with an ASCII letter that is another key's first letter or "
              "differs from every other one in those bits; choose another key");
constexpr KeyLetters kKeyLetters = key_letters();

// The AVX2 search: 128 bytes a round in four blocks of 32, tested at once, as the SSE2 search
// tests 64: a '<' with a key's first letter five bytes on, or a Ctrl-Z. What is left of the
// range goes to the SSE2 search.
__attribute__((target("avx2"))) inline __m256i stops_in_32(const char* at, __m256i letters) {
  const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i open = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(kTagStart[0]));
  const __m256i key = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kKeyAt));
  const __m256i wanted = _mm256_shuffle_epi8(letters, key);
  const __m256i ctrl_z = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(text::kCtrlZ));
  return _mm256_or_si256(_mm256_and_si256(open, _mm256_cmpeq_epi8(key, wanted)), ctrl_z);
}

__attribute__((target("avx2"))) inline std::uint64_t mask_of_32(__m256i found) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
}

__attribute__((target("avx2"))) const char* find_tag_start_avx2(const char* from, const char* to,
                                                                const char* readable_end) {
  constexpr std::ptrdiff_t kReach = kKeyAt;
  const __m256i letters =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeyLetters.by_low_bits));
  const char* at = from;
  while (to - at >= 128 && readable_end - at >= 128 + kReach) {
    const __m256i a = stops_in_32(at, letters);
    const __m256i b = stops_in_32(at + 32, letters);
    const __m256i c = stops_in_32(at + 64, letters);
    const __m256i d = stops_in_32(at + 96, letters);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (!_mm256_testz_si256(any, any)) {
      const std::uint64_t low = mask_of_32(a) | mask_of_32(b) << 32;
      if (low != 0) {
        return at + __builtin_ctzll(low);
      }
      return at + 64 + __builtin_ctzll(mask_of_32(c) | mask_of_32(d) << 32);
    }
    at += 128;
  }
  return find_tag_start_sse2(at, to, readable_end);
}

constexpr BlockSearch kAvx2Search = {find_tag_start_avx2, find_last_sse2, true};

// The AVX-512 search (BW for the byte compares, VBMI for vpermt2b): the same test as the AVX2
// search's, 64 bytes at a time, whose compares give bit masks directly. Its loads are aligned,
// each 64 bytes read once: the bytes five on are picked from the registers already loaded,
// where a second, unaligned load would cross two cache lines and, on bytes the system has just
// copied in, cost as much as the rest of the search.
struct KeyIndex {
  char of[64];  // the byte of block:next that lies kKeyAt places after each place of block
};

constexpr KeyIndex key_index() {
  KeyIndex index{};
  for (std::size_t at = 0; at < 64; ++at) {
    index.of[at] = static_cast<char>(at + kKeyAt);
  }
  return index;
}
constexpr KeyIndex kKeyIndex = key_index();

__attribute__((target("avx512bw,avx512vbmi"))) inline __mmask64 stops_in_64(__m512i block,
                                                                            __m512i next,
                                                                            __m512i key_index,
                                                                            __m512i letters) {
  const __m512i key = _mm512_permutex2var_epi8(block, key_index, next);
  const __mmask64 key_letter = _mm512_cmpeq_epi8_mask(key, _mm512_shuffle_epi8(letters, key));
  return _mm512_mask_cmpeq_epi8_mask(key_letter, block, _mm512_set1_epi8(kTagStart[0])) |
         _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8(text::kCtrlZ));
}

static_assert(text::kFreshAlignment % 64 == 0 && alignof(text::Reader) % 64 == 0,
              "the AVX-512 search loads aligned blocks of 64 bytes: keep text::kFreshAlignment a "
              "multiple of 64");

__attribute__((target("avx512bw,avx512vbmi"))) const char* find_tag_start_avx512(
    const char* from, const char* to, const char* readable_end) {
  const __m512i letters = _mm512_loadu_si512(kKeyLetters.by_low_bits);
  const __m512i key_index = _mm512_loadu_si512(kKeyIndex.of);
  // From the 64-byte boundary at or before `from`, the places before it left out.
  const char* at = from - reinterpret_cast<std::uintptr_t>(from) % 64;
  std::uint64_t wanted = ~std::uint64_t{0} << (from - at);
  if (to - at >= 128) {
    __m512i block = _mm512_load_si512(at);
    do {
      const __m512i next = _mm512_load_si512(at + 64);
      if (const std::uint64_t found = stops_in_64(block, next, key_index, letters) & wanted) {
        return at + __builtin_ctzll(found);
      }
      wanted = ~std::uint64_t{0};
      block = next;
      at += 64;
    } while (to - at >= 128);
  }
  // The SSE2 search's legacy instructions run slowly on some processors while the upper halves
  // of the wide registers hold data; GCC clears them before a return, but not before this tail
  // call.
  _mm256_zeroupper();
  return find_tag_start_sse2(std::max(at, from), to, readable_end);
}

constexpr BlockSearch kAvx512Search = {find_tag_start_avx512, find_last_sse2, true};

// What the processor has and the system keeps across a switch (the registers' state, XCR0).
// glibc asked the processor when the program started and keeps the answers: reading them costs
// nothing, while a CPUID instruction costs microseconds in a virtual machine, where it traps.
// Elsewhere the instructions themselves are asked: CPUID leaf 7 for the instructions, leaf 1's
// OSXSAVE and XCR0 for the state (the YMM halves for AVX2; the opmask and ZMM state too for
// AVX-512). __builtin_cpu_supports would add a constructor to every start of the launcher.
struct WideSupport {
  bool avx2 = false;
  bool avx512vbmi = false;  // and AVX-512F and BW
};

#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)

WideSupport wide_support() {
  return {CPU_FEATURE_ACTIVE(AVX2),
          CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI)};
}

#else

WideSupport wide_support() {
  WideSupport support;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) {
    return support;
  }
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned kYmmState = 0x6;   // SSE and AVX state
  constexpr unsigned kZmmState = 0xE6;  // and the opmask, ZMM0-15 upper halves, ZMM16-31
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
    return support;
  }
  support.avx2 = (ebx & bit_AVX2) != 0 && (xcr0_low & kYmmState) == kYmmState;
  support.avx512vbmi = (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0 &&
                       (ecx & bit_AVX512VBMI) != 0 && (xcr0_low & kZmmState) == kZmmState;
  return support;
}

#endif

#endif

}  // namespace

BlockSearch choose(ScanSearch search) {
#if defined(ZERUDUD_WIDE_CODE)
  if (search == ScanSearch::fastest || search == ScanSearch::avx512vbmi ||
      search == ScanSearch::avx2) {
    const WideSupport wide = wide_support();
    if (wide.avx512vbmi && search != ScanSearch::avx2) {
      return kAvx512Search;
    }
    if (wide.avx2 && search != ScanSearch::avx512vbmi) {
      return kAvx2Search;
    }
  }
#endif
#if defined(ZERUDUD_SSE2_CODE)
  if ((search == ScanSearch::fastest || search == ScanSearch::sse2) && has_sse2()) {
    return kSse2Search;
  }
#endif
  return kPortableSearch;
}

}  // namespace search

bool has_scan_search(ScanSearch search) {
  switch (search) {
    case ScanSearch::fastest:
    case ScanSearch::portable:
      return true;
    case ScanSearch::sse2:
#if defined(ZERUDUD_SSE2_CODE)
      return search::has_sse2();
#else
      return false;
#endif
    case ScanSearch::avx2:
#if defined(ZERUDUD_WIDE_CODE)
      return search::wide_support().avx2;
#else
      return false;
#endif
    case ScanSearch::avx512vbmi:
#if defined(ZERUDUD_WIDE_CODE)
      return search::wide_support().avx512vbmi;
#else
      return false;
#endif
  }
  return false;
}

}  // namespace zerudud
