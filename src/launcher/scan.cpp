#include <algorithm>
#include <cstdint>
#include <cstring>

#include "launcher/launcher.hpp"
#include "launcher/scan_search.hpp"
#include "text/pieces.hpp"

namespace zerudud {

namespace {

using search::BlockSearch;
using search::FindTagStart;
using search::kTagStart;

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

constexpr bool all_tags_start_alike() {
  for (const FamilyEntry& entry : kFamilies) {
    if (entry.tag.substr(0, kTagStart.size()) != kTagStart) {
      return false;
    }
  }
  return true;
}
static_assert(
    all_tags_start_alike(),
    "every tag in kFamilies must begin with kTagStart, which the block searches look for");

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
static_assert(no_tag_starts_another(),
              "no tag in kFamilies may be the start of another: give the new tag a key that "
              "neither begins nor is the beginning of another key");

constexpr std::size_t kLongestTag = longest_tag();
constexpr std::ptrdiff_t kShortestTag = shortest_tag();
// A piece starts at most this many bytes before a tag in it; those bytes are kept in the
// reader across refills so that a zero byte before the tag can still be seen.
constexpr std::size_t kLookBack = kProjectPieceLimit - 1;
static_assert(kLookBack + kLongestTag <= text::kCarryOver,
              "a piece's length before the search point and the longest tag after it must fit the "
              "reader's carry-over: raise text::kCarryOver (a multiple of text::kFreshAlignment)");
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
    const std::uint64_t piece = text::piece_start(scan.line_start, tag_start, kProjectPieceLimit);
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

// A scan that may stop early tries the few bytes after `limit` too, a byte at a time, so that a
// line feed just read ends the deciding piece at once, and a tag start there counts as soon as
// its bytes settle it. Until a family is found only a whole tag there could decide now, so the
// bytes wait for the next block unless one may start where it would fit: that keeps the block
// search in step with the blocks on the common path. Called once every tag start before `limit`
// was tried.
Searched search_tail(Scan& scan, Report* report, std::uint64_t limit) {
  const text::Reader& reader = scan.reader;
  const std::uint64_t data_end = reader.base + reader.end;
  const char* const tail = at_offset(reader, limit);
  const char* const tail_end = at_offset(reader, data_end);
  const char* const whole_tag_end =
      tail_end - std::min<std::ptrdiff_t>(tail_end - tail, kShortestTag - 1);
  if (!stops_early(report) || tail == tail_end ||
      (scan.best.family == kNoFamily &&
       search::find_tag_start_bytewise(tail, whole_tag_end, tail_end) == whole_tag_end)) {
    return Searched::all;
  }
  const Searched searched =
      search_block(scan, report, limit, data_end, search::find_tag_start_bytewise);
  if (searched == Searched::all) {
    pass_lines(scan, data_end);
    scan.searched = data_end;
  }
  return searched;
}

// Whether the scan is over after a round, every tag of the deciding piece handed over; a scan
// that reads on to the end goes on past a Ctrl-Z that ended the text.
bool scan_over(Scan& scan, Report* report, Searched searched) {
  text::Reader& reader = scan.reader;
  if (stops_early(report)) {
    if (searched != Searched::certain && !reader.at_end && !deciding_piece_over(scan)) {
      return false;
    }
    if (report != nullptr) {
      hand_over_waiting(*report, scan.best);
    }
    return true;
  }
  if (!reader.at_end) {
    return false;
  }
  hand_over_waiting(*report, scan.best);
  if (!text::read_past_ctrl_z(reader)) {
    return true;
  }
  report->after_ctrl_z = true;
  report->ctrl_z_offset = reader.ctrl_z_offset;
  return false;
}

// The scan never copies pieces out. It searches each block for the start of a tag and works
// out the piece of a tag only where one starts (text::piece_start); since the text-mode rules
// drop only the carriage return right before a line feed, offsets within a line are the same
// before and after them, so the raw bytes serve.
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
        reader.ignores_ctrl_z ? search::find_tag_start_portable : scan.search.find_tag_start;
    Searched searched = search_block(scan, report, scan.searched, limit, find_tag_start);
    // A Ctrl-Z that the search found ends the text before the limit.
    limit = std::min(limit, reader.base + reader.end);
    if (searched == Searched::all) {
      pass_lines(scan, limit);
      scan.searched = limit;
      searched = search_tail(scan, report, limit);
    }
    if (report != nullptr) {
      count_lines(*report, reader, scan.searched);
    }
    if (scan_over(scan, report, searched)) {
      return scan.best;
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
  Scan state{reader, search::choose(search), 0, 0, {}, 0};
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
