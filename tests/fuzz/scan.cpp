// Fuzz target: arbitrary bytes as a project file. The first byte picks the reader's block size
// (fuzz_support.hpp), the rest is the project. The scan must find the family that the plain
// model in scan_model.hpp finds, with that block size and again with full blocks, with every
// block search the processor has (portable, SSE2, AVX2, AVX-512 VBMI); and with a sink, the same
// result and the tags with the model's verdicts. A scan that stops before the end of its source
// must have read enough to be sure: the bytes it read and then a TOLV tag make a project of the
// same family. Nor may it ask for more after the read that brought a Ctrl-Z. A sink that reads
// as the launcher does reads exactly as much as the scan without one, and hears of the first of
// the model's tags.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "launcher/launcher.hpp"
#include "scan_model.hpp"
#include "text/text_reader.hpp"

namespace {

zerudud::text::Reader reader;

// Bytes that the scan reads but no refill wrote are left over from before it: tags in the first
// round and zero bytes in the second, so that a stray read finds a family or hides one and the
// result goes wrong. Only the part of the buffer that a scan of `size` bytes can reach is filled.
void fill_buffer(bool with_tags, std::size_t size) {
  static char tags[sizeof reader.buffer];
  if (tags[0] == '\0') {
    constexpr std::string_view kTag = "<cpu>TOLV";
    for (std::size_t at = 0; at < sizeof tags; ++at) {
      tags[at] = kTag[at % kTag.size()];
    }
  }
  const std::size_t reach = std::min(size + 2 * zerudud::text::kCarryOver, sizeof reader.buffer);
  if (with_tags) {
    std::memcpy(reader.buffer, tags, reach);
  } else {
    std::memset(reader.buffer, 0, reach);
  }
}

// The sightings a scan hands over, as the model writes them.
void take(void* context, const zerudud::TagSighting& s) {
  static_cast<std::vector<scan_model::Sighting>*>(context)->push_back(
      {static_cast<scan_model::Verdict>(s.verdict), s.family, s.tag_offset, s.line_offset,
       s.line_number, s.piece_offset, s.cause_offset});
}

// A memory source that counts what it handed over, and whether it was asked past its end.
struct Counted {
  std::string_view rest;
  std::size_t handed = 0;
  std::size_t reads = 0;
  std::size_t last_read_from = 0;  // what had been handed before the last read
  bool asked_past_end = false;
};

// Whether the scan asked for nothing after the read that brought the first Ctrl-Z, if one came:
// the text ends there, and a stream's next read may never return.
bool stopped_at_ctrl_z(std::string_view project, const Counted& counted) {
  const std::size_t ctrl_z = project.substr(0, counted.handed).find('\x1a');
  return ctrl_z == std::string_view::npos || ctrl_z >= counted.last_read_from;
}

long read_counted(void* context, char* buffer, std::size_t size) {
  Counted& counted = *static_cast<Counted*>(context);
  ++counted.reads;
  counted.last_read_from = counted.handed;
  counted.asked_past_end = counted.rest.empty();
  const std::size_t count = std::min(size, counted.rest.size());
  std::memcpy(buffer, counted.rest.data(), count);
  counted.rest.remove_prefix(count);
  counted.handed += count;
  return static_cast<long>(count);
}

bool same(const scan_model::Sighting& a, const scan_model::Sighting& b) {
  return a.verdict == b.verdict && a.family == b.family && a.tag == b.tag &&
         a.line_start == b.line_start && a.line == b.line && a.piece == b.piece &&
         a.cause == b.cause;
}

void check_sightings(std::string_view project, const std::vector<scan_model::Sighting>& want,
                     std::size_t block_size, zerudud::ScanSearch search,
                     const zerudud::ScanResult& without_sink) {
  std::vector<scan_model::Sighting> got;
  const zerudud::TagSink sink = {take, &got};
  zerudud::text::open_memory(reader, project, block_size);
  const zerudud::ScanResult result = zerudud::scan_for_family(reader, &sink, search);
  fuzz::expect(result.family == without_sink.family &&
                   result.tag_offset == without_sink.tag_offset &&
                   result.line_offset == without_sink.line_offset &&
                   result.piece_offset == without_sink.piece_offset,
               "a scan with a sink returns what the scan without one returns");
  const std::size_t handed = std::min(want.size(), zerudud::kMostReportedTags);
  fuzz::expect(result.unreported_tags == want.size() - handed,
               "the sink hears of the first tags and the rest are counted");
  fuzz::expect(got.size() == handed, "the sink hears of as many tags as the model sees");
  for (std::size_t i = 0; i < handed; ++i) {
    if (!same(got[i], want[i])) {
      std::fprintf(stderr,
                   "sighting %zu: verdict %d family %d at %llu, the model: verdict %d family %d "
                   "at %llu\n",
                   i, static_cast<int>(got[i].verdict), got[i].family,
                   static_cast<unsigned long long>(got[i].tag), static_cast<int>(want[i].verdict),
                   want[i].family, static_cast<unsigned long long>(want[i].tag));
      fuzz::expect(false, "the sink hears of each tag what the model says of it");
    }
  }
}

// A sink that reads as the launcher does: the same result from the same reads, and the first
// of the model's tags.
void check_launcher_reach(std::string_view project, const std::vector<scan_model::Sighting>& want,
                          std::size_t block_size, zerudud::ScanSearch search,
                          const zerudud::ScanResult& without_sink,
                          const Counted& without_sink_read) {
  std::vector<scan_model::Sighting> got;
  const zerudud::TagSink sink = {take, &got};
  Counted counted{project};
  zerudud::text::open_source(reader, {read_counted, &counted}, block_size);
  const zerudud::ScanResult result =
      zerudud::scan_for_family(reader, &sink, search, zerudud::ScanReach::as_the_launcher);
  fuzz::expect(result.family == without_sink.family &&
                   result.tag_offset == without_sink.tag_offset &&
                   result.line_offset == without_sink.line_offset &&
                   result.piece_offset == without_sink.piece_offset,
               "a sink that reads as the launcher does gets the launcher's result");
  fuzz::expect(
      counted.reads == without_sink_read.reads && counted.handed == without_sink_read.handed,
      "a sink that reads as the launcher does reads as much as the launcher");
  fuzz::expect(stopped_at_ctrl_z(project, counted),
               "a sink that reads as the launcher does reads nothing after a Ctrl-Z");
  fuzz::expect(got.size() <= want.size(), "the sink hears of no more tags than the model sees");
  for (std::size_t i = 0; i < got.size(); ++i) {
    fuzz::expect(same(got[i], want[i]), "the sink hears of the first tags as the model sees them");
  }
}

// Every block search that this processor has.
const std::vector<zerudud::ScanSearch>& searches() {
  static const std::vector<zerudud::ScanSearch> all = [] {
    std::vector<zerudud::ScanSearch> found;
    for (const zerudud::ScanSearch search : zerudud::kScanSearches) {
      if (zerudud::has_scan_search(search)) {
        found.push_back(search);
      }
    }
    return found;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view project(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int want = scan_model::family_of(project);
  const std::vector<scan_model::Sighting> want_sightings = scan_model::sightings(project);
  const std::size_t block_sizes[] = {fuzz::block_size(data[0]), zerudud::text::kBlockSize};
  for (const std::size_t block_size : block_sizes) {
    for (const zerudud::ScanSearch search : searches()) {
      fill_buffer(block_size == block_sizes[0], project.size());
      Counted counted{project};
      zerudud::text::open_source(reader, {read_counted, &counted}, block_size);
      const zerudud::ScanResult result = zerudud::scan_for_family(reader, nullptr, search);
      if (result.family != want) {
        std::fprintf(stderr, "scan: family %d with blocks of %zu bytes, the model finds %d\n",
                     result.family, block_size, want);
        fuzz::expect(false, "the scan finds the family that the model finds");
      }
      const std::string_view read = project.substr(0, counted.handed);
      if (!counted.asked_past_end && read.find('\x1a') == std::string_view::npos) {
        fuzz::expect(scan_model::family_of(std::string(read) + "<cpu>TOLV") == want,
                     "a scan that stops early has read enough to be sure of the family");
      }
      fuzz::expect(stopped_at_ctrl_z(project, counted), "the scan reads nothing after a Ctrl-Z");
      fill_buffer(block_size != block_sizes[0], project.size());
      check_sightings(project, want_sightings, block_size, search, result);
      check_launcher_reach(project, want_sightings, block_size, search, result, counted);
    }
  }
  return 0;
}
