#include <algorithm>
#include <cstdint>
#include <cstring>

#include "launcher/launcher.hpp"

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

namespace {

constexpr std::size_t longest_tag() {
  std::size_t longest = 0;
  for (const FamilyEntry& entry : kFamilies) {
    longest = std::max(longest, entry.tag.size());
  }
  return longest;
}

constexpr std::size_t shortest_tag() {
  std::size_t shortest = longest_tag();
  for (const FamilyEntry& entry : kFamilies) {
    shortest = std::min(shortest, entry.tag.size());
  }
  return shortest;
}

// Every tag starts with these bytes; the block search looks for them and leaves the rest of
// the test to tag_at.
constexpr std::string_view kTagStart = "<cpu";

constexpr bool all_tags_start_alike() {
  for (const FamilyEntry& entry : kFamilies) {
    if (entry.tag.substr(0, kTagStart.size()) != kTagStart) {
      return false;
    }
  }
  return true;
}
static_assert(all_tags_start_alike());

// No tag is the start of another, so the first tag whose bytes are all there is the only one
// that can start at that place, and a start is settled once its bytes tell every tag apart.
constexpr bool no_tag_starts_another() {
  for (const FamilyEntry& a : kFamilies) {
    for (const FamilyEntry& b : kFamilies) {
      if (a.family != b.family && b.tag.substr(0, a.tag.size()) == a.tag) {
        return false;
      }
    }
  }
  return true;
}
static_assert(no_tag_starts_another());

constexpr std::size_t kLongestTag = longest_tag();
constexpr std::ptrdiff_t kShortestTag = shortest_tag();
// A piece starts at most this many bytes before a tag in it; those bytes are kept in the
// reader across refills so that a zero byte before the tag can still be seen.
constexpr std::size_t kLookBack = kProjectPieceLimit - 1;
static_assert(kLookBack + kLongestTag <= text::kCarryOver);
// A tag holds its '<' only at its start, so tags never overlap and one piece holds at most this
// many tag starts.
constexpr std::size_t kMostTagsInPiece = (kProjectPieceLimit - 1) / shortest_tag() + 1;

// What tag_at says of bytes that begin a tag but end before it could be told whole: more bytes
// decide, where more may come.
constexpr Family kUnsettled = static_cast<Family>(-1);

// Whether the `count` bytes at `at` are the start of `text`. (A loop, where memcmp of a count
// that is not a constant would be a call: it runs at the end of every block.)
bool starts(std::string_view text, const char* at, std::size_t count) {
  std::size_t same = 0;
  while (same < count && at[same] == text[same]) {
    ++same;
  }
  return same == count;
}

// The family whose tag starts at `at`, where `available` bytes can be read; kNoFamily if none,
// kUnsettled when the bytes are the start of a tag that needs more of them.
Family tag_at(const char* at, std::size_t available) {
  for (const FamilyEntry& entry : kFamilies) {
    if (available >= entry.tag.size() && std::memcmp(at, entry.tag.data(), entry.tag.size()) == 0) {
      return entry.family;
    }
  }
  // Fewer bytes than a tag's: they settle nothing while they are the start of one.
  for (const FamilyEntry& entry : kFamilies) {
    if (available < entry.tag.size() && starts(entry.tag, at, available)) {
      return kUnsettled;
    }
  }
  return kNoFamily;
}

// ---- The block search --------------------------------------------------------------------

// Each search has two parts. find_tag_start returns the first place in [from, to) where a tag
// may start (at least every place where one does), or `to`; where the search `finds_ctrl_z`,
// the first place of a Ctrl-Z too, if it comes first. It may read bytes up to `readable_end`
// beyond `to`, and from the 64-byte boundary at or before `from`, whatever they hold: the
// reader's buffer starts on such a boundary. find_last returns the last `byte` in
// [first, last), or nullptr.
//
// The vector searches find the Ctrl-Z in the same pass as the tag starts, one more compare of
// bytes they hold already, where the reader would look for it in a pass of its own. The
// portable search leaves it to the reader: its memchr stops at every '<', and a second call
// for the Ctrl-Z at each of them costs more than the reader's one pass.
using FindTagStart = const char* (*)(const char* from, const char* to, const char* readable_end);

struct BlockSearch {
  FindTagStart find_tag_start;
  const char* (*find_last)(const char* first, const char* last, char byte);
  bool finds_ctrl_z;
};

const char* find_tag_start_portable(const char* from, const char* to, const char*) {
  const void* const open = std::memchr(from, kTagStart[0], static_cast<std::size_t>(to - from));
  return open != nullptr ? static_cast<const char*>(open) : to;
}

const char* find_last_portable(const char* first, const char* last, char byte) {
  if (first == last ||
      std::memchr(first, byte, static_cast<std::size_t>(last - first)) == nullptr) {
    return nullptr;
  }
  while (*--last != byte) {
  }
  return last;
}

constexpr BlockSearch kPortableSearch = {find_tag_start_portable, find_last_portable, false};

// find_tag_start for the few bytes at the end of what was read, where a call of memchr would
// cost more than the loop.
const char* find_tag_start_bytewise(const char* from, const char* to, const char*) {
  while (from != to && *from != kTagStart[0] && *from != text::kCtrlZ) {
    ++from;
  }
  return from;
}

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
static_assert(kKeyAt == std::string_view("<cpu>").size());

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
static_assert(key_letters_differ_in_low_bits());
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

static_assert(text::kFreshAlignment % 64 == 0 && alignof(text::Reader) % 64 == 0);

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

// The search asked for; one that this build or processor lacks falls back to the portable one.
BlockSearch block_search(ScanSearch search) {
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

}  // namespace

bool has_scan_search(ScanSearch search) {
  switch (search) {
    case ScanSearch::fastest:
    case ScanSearch::portable:
      return true;
    case ScanSearch::sse2:
#if defined(ZERUDUD_SSE2_CODE)
      return has_sse2();
#else
      return false;
#endif
    case ScanSearch::avx2:
#if defined(ZERUDUD_WIDE_CODE)
      return wide_support().avx2;
#else
      return false;
#endif
    case ScanSearch::avx512vbmi:
#if defined(ZERUDUD_WIDE_CODE)
      return wide_support().avx512vbmi;
#else
      return false;
#endif
  }
  return false;
}

namespace {

// ---- The scan ----------------------------------------------------------------------------

// What a scan with a sink keeps besides the result: the line count, and the tags of the
// deciding piece, whose verdicts wait until the piece is over.
struct Report {
  const TagSink* sink = nullptr;
  bool reads_on = true;       // on to the end and past a Ctrl-Z; else only as far as the launcher
  std::uint64_t counted = 0;  // the line feeds before this offset are in `line_feeds`
  std::uint64_t line_feeds = 0;
  std::size_t handed = 0;  // sightings handed to the sink
  TagSighting waiting[kMostTagsInPiece];
  std::size_t waiting_count = 0;
  bool after_ctrl_z = false;  // the text has ended at a Ctrl-Z; the rest is read as stored
  std::uint64_t ctrl_z_offset = 0;
};

struct Scan {
  text::Reader& reader;
  BlockSearch search;
  std::uint64_t searched = 0;      // every possible tag start before this offset has been tried
  std::uint64_t line_start = 0;    // where the line holding offset `searched` begins
  ScanResult best;                 // the lowest family seen so far in the deciding piece
  std::uint64_t zeros_sought = 0;  // the bytes before this offset were looked at for a zero byte
};

const char* at_offset(const text::Reader& reader, std::uint64_t offset) {
  return reader.buffer + (offset - reader.base);
}

// Moves `line_start` to just after the last line feed in [searched, to), file offsets that lie
// in the reader's buffer.
void pass_lines(Scan& scan, std::uint64_t to) {
  const char* const first = at_offset(scan.reader, scan.searched);
  const char* const last = at_offset(scan.reader, to);
  if (const char* const line_feed = scan.search.find_last(first, last, '\n')) {
    scan.line_start =
        scan.reader.base + static_cast<std::uint64_t>(line_feed - scan.reader.buffer) + 1;
  }
}

// Counts the line feeds up to `to`, whose bytes since the last count are in the buffer.
void count_lines(Report& report, const text::Reader& reader, std::uint64_t to) {
  const char* first = at_offset(reader, report.counted);
  const char* const last = at_offset(reader, to);
  // memchr, the C library's own vector search, keeps this fast in every build.
  while (first < last) {
    first =
        static_cast<const char*>(std::memchr(first, '\n', static_cast<std::size_t>(last - first)));
    if (first == nullptr) {
      break;
    }
    ++report.line_feeds;
    ++first;
  }
  report.counted = to;
}

void hand_over(Report& report, ScanResult& result, const TagSighting& sighting) {
  if (report.handed < kMostReportedTags) {
    ++report.handed;
    report.sink->take(report.sink->context, sighting);
  } else {
    ++result.unreported_tags;
  }
}

// The deciding piece is over: its tags get their verdicts now that the lowest family is known.
void hand_over_waiting(Report& report, ScanResult& result) {
  for (std::size_t i = 0; i < report.waiting_count; ++i) {
    TagSighting& sighting = report.waiting[i];
    if (sighting.verdict != TagVerdict::hidden && sighting.tag_offset != result.tag_offset) {
      sighting.verdict = TagVerdict::loses;
      sighting.cause_offset = result.tag_offset;
    }
    hand_over(report, result, sighting);
  }
  report.waiting_count = 0;
}

// Judges the tag of `family` at `tag_start` for a scan with a sink; `piece` and `zero` (the
// first zero byte in the piece before the tag, or nullptr) as the scan found them.
void report_tag(Scan& scan, Report& report, Family family, std::uint64_t tag_start,
                std::uint64_t piece, const char* zero) {
  count_lines(report, scan.reader, tag_start);
  TagSighting sighting;
  sighting.family = family;
  sighting.tag_offset = tag_start;
  sighting.line_offset = scan.line_start;
  sighting.line_number = report.line_feeds + 1;
  sighting.piece_offset = piece;
  if (report.after_ctrl_z) {
    sighting.verdict = TagVerdict::after_ctrl_z;
    sighting.cause_offset = report.ctrl_z_offset;
  } else if (scan.best.family != kNoFamily && piece != scan.best.piece_offset) {
    hand_over_waiting(report, scan.best);
    sighting.verdict = TagVerdict::later_piece;
  } else if (zero != nullptr) {
    sighting.verdict = TagVerdict::hidden;
    sighting.cause_offset =
        scan.reader.base + static_cast<std::uint64_t>(zero - scan.reader.buffer);
  }
  // Tags of the deciding piece wait for its end; the others are judged already.
  if (sighting.verdict == TagVerdict::decides ||
      (sighting.verdict == TagVerdict::hidden && scan.best.family != kNoFamily)) {
    report.waiting[report.waiting_count++] = sighting;
  } else {
    hand_over(report, scan.best, sighting);
  }
}

// How far search_block got.
enum class Searched {
  all,        // every tag start before its limit was tried
  certain,    // the family is certain: a scan that stops where the launcher stops may stop
  unsettled,  // stopped at a tag start whose bytes end before they tell; `searched` is there
};

// Whether the scan stops as soon as the family is certain, as the launcher's does.
bool stops_early(const Report* report) {
  return report == nullptr || !report->reads_on;
}

// Tries the tag starts in [first, limit) with `find_tag_start` (a BlockSearch's, or one that
// stops at no Ctrl-Z once the text goes on past it); `searched` moves to each tag's start. A
// Ctrl-Z that it finds ends the reader's text there, and the search with it. A tag that tag_at
// finds in the bytes before a Ctrl-Z not yet found holds none in its own bytes, so no Ctrl-Z cuts
// it short.
Searched search_block(Scan& scan, Report* report, std::uint64_t first, std::uint64_t limit,
                      FindTagStart find_tag_start) {
  text::Reader& reader = scan.reader;
  const std::uint64_t data_end = reader.base + reader.end;
  const char* const readable_end = reader.buffer + sizeof reader.buffer;
  const char* const stop = at_offset(reader, limit);
  for (const char* from = at_offset(reader, first); from < stop;) {
    const char* const open = find_tag_start(from, stop, readable_end);
    if (open == stop) {
      break;
    }
    if (*open == text::kCtrlZ) {
      text::end_at_ctrl_z(reader, static_cast<std::size_t>(open - reader.buffer));
      break;
    }
    from = open + 1;
    const std::uint64_t tag_start = reader.base + static_cast<std::uint64_t>(open - reader.buffer);
    const Family family = tag_at(open, static_cast<std::size_t>(data_end - tag_start));
    if (family == kNoFamily || (family == kUnsettled && reader.at_end)) {
      continue;
    }
    pass_lines(scan, tag_start);
    scan.searched = tag_start;
    if (family == kUnsettled) {
      return Searched::unsettled;
    }
    const std::uint64_t piece =
        scan.line_start + (tag_start - scan.line_start) / kProjectPieceLimit * kProjectPieceLimit;
    ScanResult& best = scan.best;
    const bool later_piece = best.family != kNoFamily && piece != best.piece_offset;
    // The family was certain when the deciding piece ended, before this tag.
    if (stops_early(report) && later_piece) {
      return Searched::certain;
    }
    // A zero byte earlier in the piece hides the rest of it.
    const char* const piece_text = at_offset(reader, piece);
    const auto* const zero =
        static_cast<const char*>(std::memchr(piece_text, '\0', tag_start - piece));
    if (report != nullptr) {
      report_tag(scan, *report, family, tag_start, piece, zero);
      if (report->after_ctrl_z || later_piece) {
        continue;
      }
    }
    if (zero != nullptr) {
      continue;
    }
    if (best.family == kNoFamily || family < best.family) {
      best.family = family;
      best.tag_offset = tag_start;
      best.line_offset = scan.line_start;
      best.piece_offset = piece;
    }
    if (stops_early(report) && best.family == kFamilies[0].family) {
      return Searched::certain;
    }
  }
  return Searched::all;
}

// How far the block search may try tag starts in this round. It reads the bytes it compares in
// blocks without looking where the data ends, so it tries a tag start once all of the longest
// tag could be in the buffer (or at the end); never less than `searched`.
std::uint64_t search_limit(const text::Reader& reader, std::uint64_t searched) {
  const std::uint64_t data_end = reader.base + reader.end;
  std::uint64_t limit = data_end;
  if (!reader.at_end) {
    limit = data_end > kLongestTag - 1 ? data_end - (kLongestTag - 1) : 0;
  }
  return std::max(limit, searched);
}

// Whether the deciding piece is over, every tag start in it that could still count tried: a
// piece ends after its line feed, or kProjectPieceLimit characters after its start, and a zero
// byte after the deciding tag hides the rest of the piece, so no later byte can change the
// family. The bytes from `zeros_sought` to `searched` are looked at once, while they are held.
bool deciding_piece_over(Scan& scan) {
  const ScanResult& best = scan.best;
  if (best.family == kNoFamily) {
    return false;
  }
  if (scan.line_start > best.piece_offset ||
      scan.searched >= best.piece_offset + kProjectPieceLimit) {
    return true;
  }
  const std::uint64_t from = std::max(best.tag_offset, scan.zeros_sought);
  scan.zeros_sought = std::max(scan.zeros_sought, scan.searched);
  return from < scan.searched &&
         std::memchr(at_offset(scan.reader, from), '\0',
                     static_cast<std::size_t>(scan.searched - from)) != nullptr;
}

// The scan never copies pieces out. It searches each block for the start of a tag and works
// out the piece of a tag only where one starts. Pieces break after a line feed and every 254
// characters within a line; since the text-mode rules drop only the carriage return right
// before a line feed, offsets within a line are the same before and after them, so the raw
// bytes serve.
//
// A scan that stops as the launcher does asks for no more bytes once those read decide: the
// project may be a pipe or a terminal whose writer keeps it open, where the next read waits.
ScanResult scan(Scan& scan, Report* report) {
  text::Reader& reader = scan.reader;
  for (;;) {
    text::refill(reader);
    std::uint64_t limit = search_limit(reader, scan.searched);
    // The few bytes past the limit wait for the next round, but a Ctrl-Z among them ends the
    // text now, so that no read is asked for after it.
    if (text::end_at_first_ctrl_z(reader, static_cast<std::size_t>(limit - reader.base))) {
      limit = search_limit(reader, scan.searched);
    }
    // Past the Ctrl-Z it is a byte like any other.
    const FindTagStart find_tag_start =
        reader.ignores_ctrl_z ? find_tag_start_portable : scan.search.find_tag_start;
    Searched searched = search_block(scan, report, scan.searched, limit, find_tag_start);
    // A Ctrl-Z that the search found ends the text before the limit.
    const std::uint64_t data_end = reader.base + reader.end;
    limit = std::min(limit, data_end);
    if (searched == Searched::all) {
      pass_lines(scan, limit);
      scan.searched = limit;
    }
    // A scan that may stop early tries the few bytes after the limit too, a byte at a time, so
    // that a line feed just read ends the deciding piece at once, and a tag start there counts as
    // soon as its bytes settle it. Until a family is found only a whole tag there could decide
    // now, so the bytes wait for the next block unless one may start where it would fit: that
    // keeps the block search in step with the blocks on the common path.
    const char* const tail = at_offset(reader, limit);
    const char* const tail_end = at_offset(reader, data_end);
    const char* const whole_tag_end =
        tail_end - std::min<std::ptrdiff_t>(tail_end - tail, kShortestTag - 1);
    if (searched == Searched::all && stops_early(report) && tail != tail_end &&
        (scan.best.family != kNoFamily ||
         find_tag_start_bytewise(tail, whole_tag_end, tail_end) != whole_tag_end)) {
      searched = search_block(scan, report, limit, data_end, find_tag_start_bytewise);
      if (searched == Searched::all) {
        pass_lines(scan, data_end);
        scan.searched = data_end;
      }
    }
    if (report != nullptr) {
      count_lines(*report, reader, scan.searched);
    }
    if (stops_early(report)) {
      if (searched == Searched::certain || reader.at_end || deciding_piece_over(scan)) {
        if (report != nullptr) {
          hand_over_waiting(*report, scan.best);
        }
        return scan.best;
      }
    } else if (reader.at_end) {
      hand_over_waiting(*report, scan.best);
      if (!text::read_past_ctrl_z(reader)) {
        return scan.best;
      }
      report->after_ctrl_z = true;
      report->ctrl_z_offset = reader.ctrl_z_offset;
    }
    // Keep the look-back and the bytes not searched yet for the next round, of those held.
    const std::uint64_t keep =
        std::max(reader.base + reader.begin,
                 scan.searched - std::min<std::uint64_t>(scan.searched, kLookBack));
    reader.begin = static_cast<std::size_t>(keep - reader.base);
  }
}

}  // namespace

ScanResult scan_for_family(text::Reader& reader, const TagSink* sink, ScanSearch search,
                           ScanReach reach) {
  Scan state{reader, block_search(search), 0, 0, {}, 0};
  reader.caller_finds_ctrl_z = state.search.finds_ctrl_z;
  if (sink == nullptr) {
    return scan(state, nullptr);
  }
  // The report is as large as a piece's worth of sightings: it lives on the stack of
  // zerudud-check's scan only.
  Report report;
  report.sink = sink;
  report.reads_on = reach == ScanReach::to_the_end;
  return scan(state, &report);
}

}  // namespace zerudud
