#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher.hpp"

namespace zerudud {
namespace {

using namespace std::string_literals;

// The figures below follow from the piece's length, so that a case keeps its point when it
// changes: a tag that starts a piece starts kPiece characters into its line, one that straddles
// two pieces starts a few characters before.
constexpr std::size_t kPiece = kProjectPieceLimit;

// The tags, whose lengths place a case's text around a piece's end.
const std::string kTolvTag = "<cpu>TOLV";
const std::string kMukTag = "<cpu>MUK";
const std::string kPexoTag = "<cpu>PEXO";

// Refills of these sizes put block boundaries everywhere, at and around a piece's length, and
// at the reader's own block size.
constexpr std::size_t kBlockSizes[] = {1, 7, kPiece, kPiece + 1, 4096, text::kBlockSize};

std::string search_name(ScanSearch search) {
  const char* const names[] = {"fastest", "portable", "SSE2", "AVX2", "AVX-512 VBMI"};
  return names[static_cast<int>(search)];
}

// The block searches that this processor has.
std::vector<ScanSearch> searches() {
  std::vector<ScanSearch> all;
  for (const ScanSearch search : kScanSearches) {
    if (has_scan_search(search)) {
      all.push_back(search);
    }
  }
  return all;
}

// Every block search, and each with a sink, which reads on to the end or stops where the
// launcher stops: each must give the same result.
struct Way {
  std::string name;
  ScanSearch search;
  bool with_sink;
  ScanReach reach;
};

std::vector<Way> ways() {
  std::vector<Way> all;
  for (const ScanSearch search : searches()) {
    const std::string name = search_name(search) + " search";
    all.push_back({name, search, false, ScanReach::to_the_end});
    all.push_back({name + " with a sink", search, true, ScanReach::to_the_end});
    all.push_back(
        {name + " with a sink, as the launcher reads", search, true, ScanReach::as_the_launcher});
  }
  return all;
}

std::vector<TagSighting> sightings_of(const std::string& text, std::size_t block_size,
                                      ScanSearch search, ScanResult* result = nullptr,
                                      ScanReach reach = ScanReach::to_the_end);

ScanResult scan_result(text::Reader& reader, const std::string& text, std::size_t block_size,
                       const Way& way) {
  if (way.with_sink) {
    ScanResult result;
    sightings_of(text, block_size, way.search, &result, way.reach);
    return result;
  }
  text::open_memory(reader, text, block_size);
  return scan_for_family(reader, nullptr, way.search);
}

Family scan(text::Reader& reader, const std::string& text, std::size_t block_size) {
  Family family = kNoFamily;
  bool first = true;
  for (const Way& way : ways()) {
    SCOPED_TRACE(way.name);
    const Family got = scan_result(reader, text, block_size, way).family;
    if (!first) {
      EXPECT_EQ(got, family);
    }
    family = got;
    first = false;
  }
  return family;
}

std::string xs(std::size_t count) {
  return std::string(count, 'x');
}

// `length` bytes of lines without tags, ending with a line feed.
std::string padding(std::size_t length) {
  std::string text;
  while (text.size() < length) {
    const std::size_t line = std::min<std::size_t>(99, length - text.size() - 1);
    text += std::string(line, 'y') + "\n";
  }
  return text;
}

struct ScanCase {
  const char* name;
  std::string text;
  Family want;
};

void run_cases(const ScanCase* begin, const ScanCase* end) {
  const auto reader = std::make_unique<text::Reader>();
  for (const ScanCase* c = begin; c != end; ++c) {
    for (const std::size_t block_size : kBlockSizes) {
      SCOPED_TRACE(std::string(c->name) + ", block size " + std::to_string(block_size));
      EXPECT_EQ(scan(*reader, c->text, block_size), c->want);
    }
  }
}

template <std::size_t N>
void run_cases(const ScanCase (&cases)[N]) {
  run_cases(cases, cases + N);
}

TEST(ScanForFamily, TagsAndWhatIsNoTag) {
  const ScanCase cases[] = {
      {"TOLV", "<proj>\n  <cpu>TOLV</cpu>\n</proj>\n", kTolv},
      {"MUK", "<proj>\n  <cpu>MUK</cpu>\n</proj>\n", kMuk},
      {"PEXO", "<proj>\n  <cpu>PEXO</cpu>\n</proj>\n", kPexo},
      {"a longer processor name still matches", "<cpu>PEXO2000X", kPexo},
      {"a tag after a stray '<'", "<<cpu<cpu>MUK", kMuk},
      {"empty text", "", kNoFamily},
      {"no tag", "<proj>\n<cpu></cpu>\n</proj>\n", kNoFamily},
      {"other letter case", "<cpu>tolv\n<CPU>MUK\n<cpu>Pexo\n", kNoFamily},
      {"a blank after <cpu>", "<cpu> TOLV\n<cpu>\tMUK\n", kNoFamily},
      {"a blank inside <cpu>", "< cpu>TOLV\n<cpu >MUK\n", kNoFamily},
      {"a key cut short", "<cpu>TOL\n<cpu>MU\n<cpu>PEX", kNoFamily},
      {"a line feed inside the tag", "<cpu>\nTOLV\n<cpu>MU\nK\n", kNoFamily},
      {"a tag in the last bytes of the text", xs(500) + "<cpu>MUK", kMuk},
      {"a cut tag in the last bytes of the text", xs(500) + "<cpu>MU", kNoFamily},
      {"a tag as the whole text", "<cpu>TOLV", kTolv},
  };
  run_cases(cases);
}

TEST(ScanForFamily, TheFirstPieceWithATagDecides) {
  const ScanCase cases[] = {
      {"within a piece TOLV beats PEXO", "<cpu>PEXO and <cpu>TOLV\n", kTolv},
      {"within a piece MUK beats PEXO", "<cpu>PEXO <cpu>MUK\n", kMuk},
      {"within a piece TOLV beats MUK", "<cpu>MUK <cpu>PEXO <cpu>TOLV", kTolv},
      {"a later line does not count", "<cpu>PEXO\n<cpu>TOLV\n", kPexo},
      {"a later line after lines without tags", padding(1000) + "<cpu>MUK\n<cpu>TOLV\n", kMuk},
      {"a lone CR does not end the piece", "<cpu>PEXO\r<cpu>TOLV\n", kTolv},
      {"CR LF ends the line", "<cpu>PEXO\r\n<cpu>TOLV\r\n", kPexo},
      {"a tag in the second piece of a long line", xs(kPiece + 46) + "<cpu>PEXO\n", kPexo},
      {"a lower family in the next piece of the same line does not win",
       xs(kPiece) + kPexoTag + xs(kPiece - kPexoTag.size()) + kTolvTag + "\n", kPexo},
      {"a lower family later in the same piece wins",
       xs(kPiece) + kPexoTag + xs(kPiece - kPexoTag.size() - kTolvTag.size()) + kTolvTag, kTolv},
      {"a tag that ends the first piece", xs(kPiece - kPexoTag.size()) + "<cpu>PEXO<cpu>TOLV\n",
       kPexo},
      {"a tag that starts the second piece", xs(kPiece) + kMukTag + xs(kPiece) + kTolvTag, kMuk},
      {"a tag in the third piece of a line", xs(2 * kPiece) + "<cpu>MUK\n<cpu>TOLV", kMuk},
      {"pieces restart after each line feed",
       xs(100) + "\n" + xs(kPiece - kPexoTag.size()) + "<cpu>PEXO<cpu>TOLV", kPexo},
      {"a full piece's characters but one and CR LF make one piece",
       xs(kPiece - 1) + "\r\n<cpu>PEXO <cpu>MUK\r\n", kMuk},
      {"pieces after a CR LF line",
       xs(kPiece - 1) + "\r\n" + xs(kPiece) + kPexoTag + xs(kPiece - kPexoTag.size()) + kTolvTag,
       kPexo},
  };
  run_cases(cases);
}

// A tag counts only where all of it lies within one piece.
TEST(ScanForFamily, TagsAcrossPieceBoundaries) {
  // A tag belongs to the piece in which it starts, even when it runs on into the next one.
  const ScanCase cases[] = {
      {"a tag that straddles two pieces is found", xs(kPiece - 4) + "<cpu>MUK\n", kMuk},
      {"every straddling start is found",
       xs(kPiece - kTolvTag.size() + 1) + "<cpu>TOLV\n" + xs(kPiece - kTolvTag.size() + 2) +
           "<cpu>TOLV\n" + xs(kPiece - 1) + "<cpu>TOLV\n",
       kTolv},
      {"the straddling tag beats a lower family in the next piece",
       xs(kPiece - 4) + "<cpu>PEXO" + "<cpu>MUK\n", kPexo},
      {"the straddling tag beats a later line", xs(kPiece - 4) + "<cpu>PEXO\n<cpu>TOLV\n", kPexo},
      {"a tag straddling the second boundary", xs(2 * kPiece - 3) + "<cpu>MUK\n<cpu>TOLV", kMuk},
      {"a tag starting right at the boundary is the next piece's", xs(kPiece) + "<cpu>PEXO", kPexo},
      {"within its own piece a lower family still wins",
       xs(kPiece - 4 - 41 - kPexoTag.size()) + kPexoTag + xs(41) + "<cpu>MUK\n", kMuk},
      {"a zero byte before the straddling tag hides it",
       "\0"s + xs(kPiece - 5) + "<cpu>TOLV" + "<cpu>MUK\n", kMuk},
  };
  run_cases(cases);
}

TEST(ScanForFamily, ZeroBytesAndCtrlZ) {
  const ScanCase cases[] = {
      {"a zero byte hides the rest of its piece", "ab\0<cpu>TOLV\n<cpu>PEXO\n"s, kPexo},
      {"a tag before the zero byte counts", "<cpu>PEXO\0<cpu>TOLV\n<cpu>MUK\n"s, kPexo},
      {"a zero byte after the tag does not matter", "<cpu>MUK\0\n"s, kMuk},
      {"the next piece of the same line is seen", "\0"s + xs(kPiece - 1) + "<cpu>MUK\n", kMuk},
      {"a zero byte at the start of a long piece",
       "\0"s + xs(kPiece - 1 - kTolvTag.size()) + "<cpu>TOLV\n<cpu>PEXO"s, kPexo},
      {"a zero byte in the second piece", xs(kPiece) + "\0<cpu>TOLV"s + xs(kPiece) + "<cpu>MUK",
       kMuk},
      {"Ctrl-Z ends the text", "ab\x1a<cpu>TOLV\n", kNoFamily},
      {"Ctrl-Z first", "\x1a<cpu>TOLV", kNoFamily},
      {"Ctrl-Z inside a tag", "<cpu>TO\x1aLV", kNoFamily},
      {"Ctrl-Z after a tag", "<cpu>PEXO\x1a<cpu>TOLV", kPexo},
      {"Ctrl-Z far into the text", padding(5000) + "\x1a<cpu>MUK", kNoFamily},
  };
  run_cases(cases);
}

// Slides a line across a block boundary so that the boundary falls at every offset within it:
// the tag must be found wherever it lies, and a zero byte at the start of its piece, carried
// over from an earlier block, must still hide it.
TEST(ScanForFamily, LinesAcrossBlockBoundaries) {
  // The TOLV tag ends the line's first piece.
  const std::string tag_line = xs(kPiece - kTolvTag.size()) + "<cpu>TOLV\n<cpu>PEXO\n";
  const std::string hidden_line =
      "\0"s + xs(kPiece - kTolvTag.size() - 1) + "<cpu>TOLV\n<cpu>PEXO\n";
  const auto reader = std::make_unique<text::Reader>();
  for (const std::size_t block_size :
       {std::size_t{7}, kPiece, kPiece + 1, std::size_t{4096}, text::kBlockSize}) {
    // A boundary with room for a full line of padding before it.
    const std::size_t boundary = ((2 * kPiece + 100) / block_size + 1) * block_size;
    for (std::size_t before = 0; before <= kPiece + 2; ++before) {
      SCOPED_TRACE("block size " + std::to_string(block_size) + ", line starts " +
                   std::to_string(before) + " bytes before a boundary");
      const std::string pad = padding(boundary - before);
      EXPECT_EQ(scan(*reader, pad + tag_line, block_size), kTolv);
      EXPECT_EQ(scan(*reader, pad + hidden_line, block_size), kPexo);
    }
  }
}

// Each block search tests 16, 32 or 64 bytes at once, in rounds of up to 128: a tag at every
// offset of the first rounds, after look-alikes that pass the quick tests ('<' with a 'u' three
// bytes on, or with a key's first letter five on) and must still be told apart, is found where
// it is by every search; a Ctrl-Z in its place, which the same compares find, ends the text.
TEST(ScanForFamily, TagsAtEveryPlaceOfARound) {
  const std::string decoys = "<abu <<cpx<ZZu < u<cpU<abcdT<cpu>TOL <cpu>MU <cpu>PEX.<cpu>none";
  const auto reader = std::make_unique<text::Reader>();
  for (const std::string& filler : {decoys, std::string("x")}) {
    for (std::size_t at = 0; at <= 300; ++at) {
      std::string text;
      while (text.size() < at) {
        text += filler;
      }
      text.resize(at);
      text += "<cpu>MUK\n" + decoys + "\n";
      for (const Way& way : ways()) {
        SCOPED_TRACE("tag at " + std::to_string(at) + " after \"" + filler + "\", " + way.name);
        const ScanResult got = scan_result(*reader, text, text::kBlockSize, way);
        EXPECT_EQ(got.family, kMuk);
        EXPECT_EQ(got.tag_offset, at);
        // A Ctrl-Z in the same place ends the text before the tag.
        std::string cut = text;
        cut[at] = '\x1a';
        EXPECT_EQ(scan_result(*reader, cut, text::kBlockSize, way).family, kNoFamily);
      }
    }
  }
}

// Where the deciding tag is: its offset, its line's and its piece's, as stored in the file
// (a CR LF counts two bytes), at every block size.
TEST(ScanForFamily, WhereTheDecidingTagIs) {
  struct Case {
    const char* name;
    std::string text;
    ScanResult want;
  };
  const Case cases[] = {
      {"no tag", "x\n<cpu>tolv\n", {kNoFamily, 0, 0, 0}},
      {"first line", "  <cpu>MUK\n", {kMuk, 2, 0, 0}},
      {"after CR LF lines", "ab\r\ncd\r\nx<cpu>PEXO\r\n", {kPexo, 9, 8, 8}},
      {"a lower family later in the same piece wins",
       "y\n<cpu>PEXO <cpu>TOLV\n",
       {kTolv, 12, 2, 2}},
      {"in the second piece of a long line",
       "q\n" + xs(kPiece + 46) + "<cpu>MUK\n",
       {kMuk, 2 + kPiece + 46, 2, 2 + kPiece}},
  };
  const auto reader = std::make_unique<text::Reader>();
  for (const Case& c : cases) {
    for (const std::size_t block_size : kBlockSizes) {
      for (const Way& way : ways()) {
        SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(block_size) + ", " +
                     way.name);
        const ScanResult got = scan_result(*reader, c.text, block_size, way);
        EXPECT_EQ(got.family, c.want.family);
        if (c.want.family != kNoFamily) {
          EXPECT_EQ(got.tag_offset, c.want.tag_offset);
          EXPECT_EQ(got.line_offset, c.want.line_offset);
          EXPECT_EQ(got.piece_offset, c.want.piece_offset);
        }
      }
    }
  }
}

void keep_sighting(void* context, const TagSighting& sighting) {
  static_cast<std::vector<TagSighting>*>(context)->push_back(sighting);
}

std::vector<TagSighting> sightings_of(const std::string& text, std::size_t block_size,
                                      ScanSearch search, ScanResult* result, ScanReach reach) {
  const auto reader = std::make_unique<text::Reader>();
  std::vector<TagSighting> sightings;
  const TagSink sink = {keep_sighting, &sightings};
  text::open_memory(*reader, text, block_size);
  const ScanResult got = scan_for_family(*reader, &sink, search, reach);
  if (result != nullptr) {
    *result = got;
  }
  return sightings;
}

std::string describe(const TagSighting& s) {
  const char* const verdicts[] = {"decides", "loses", "hidden", "later piece", "after Ctrl-Z"};
  return std::string(verdicts[static_cast<int>(s.verdict)]) + " family " +
         std::to_string(s.family) + " at " + std::to_string(s.tag_offset) + ", line " +
         std::to_string(s.line_number) + " from " + std::to_string(s.line_offset) + ", piece " +
         std::to_string(s.piece_offset) + ", cause " + std::to_string(s.cause_offset);
}

// Every tag the scan sees, with its verdict and place, wherever the blocks end.
// Tags in a text, and what a sink hears of each.
struct SightingCase {
  const char* name;
  std::string text;
  std::vector<TagSighting> want;
};

// Each case at every block size and with every search, with a sink that reads as `reach` says.
template <std::size_t N>
void expect_sightings(const SightingCase (&cases)[N], ScanReach reach) {
  for (const SightingCase& c : cases) {
    std::vector<std::string> want;
    for (const TagSighting& w : c.want) {
      want.push_back(describe(w));
    }
    for (const std::size_t block_size : kBlockSizes) {
      for (const ScanSearch search : searches()) {
        SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(block_size));
        std::vector<std::string> got;
        for (const TagSighting& sighting :
             sightings_of(c.text, block_size, search, nullptr, reach)) {
          got.push_back(describe(sighting));
        }
        EXPECT_EQ(got, want);
      }
    }
  }
}

TEST(ScanForFamily, ASinkHearsOfEveryTag) {
  using V = TagVerdict;
  // Each sighting: verdict, family, tag, line start, line, piece, cause.
  const SightingCase cases[] = {
      {"the lowest family decides, the rest of its piece loses, later pieces are not read",
       "<cpu>PEXO <cpu>TOLV <cpu>TOLV\n<cpu>MUK\n",
       {{V::loses, kPexo, 0, 0, 1, 0, 10},
        {V::decides, kTolv, 10, 0, 1, 0, 0},
        {V::loses, kTolv, 20, 0, 1, 0, 10},
        {V::later_piece, kMuk, 30, 30, 2, 30, 0}}},
      {"a zero byte hides the rest of its piece, before and in the deciding piece",
       "ab\0<cpu>TOLV\n<cpu>PEXO\0<cpu>MUK\n"s,
       {{V::hidden, kTolv, 3, 0, 1, 0, 2},
        {V::decides, kPexo, 13, 13, 2, 13, 0},
        {V::hidden, kMuk, 23, 13, 2, 13, 22}}},
      {"a zero byte at the start of the piece of a tag that straddles two pieces",
       "\0"s + xs(kPiece - 5) + "<cpu>TOLV\n",
       {{V::hidden, kTolv, kPiece - 4, 0, 1, 0, 0}}},
      {"the next piece of a long line is a later piece",
       xs(kPiece + 46) + kPexoTag + xs(kPiece - 45 - kPexoTag.size()) + "<cpu>TOLV\n",
       {{V::decides, kPexo, kPiece + 46, 0, 1, kPiece, 0},
        {V::later_piece, kTolv, 2 * kPiece + 1, 0, 1, 2 * kPiece, 0}}},
      {"tags after a Ctrl-Z, in lines counted on",
       "<cpu>MUK\r\n\x1a<cpu>TOLV\n<cpu>PEXO",
       {{V::decides, kMuk, 0, 0, 1, 0, 0},
        {V::after_ctrl_z, kTolv, 11, 10, 2, 10, 10},
        {V::after_ctrl_z, kPexo, 21, 21, 3, 21, 10}}},
      {"no tag before the Ctrl-Z", "x\x1a<cpu>TOLV", {{V::after_ctrl_z, kTolv, 2, 0, 1, 0, 1}}},
  };
  expect_sightings(cases, ScanReach::to_the_end);
}

// A sink that reads as the launcher does hears of the tags up to where the family is certain,
// whatever the launcher's reads hold beyond, and of nothing after a Ctrl-Z.
TEST(ScanForFamily, ASinkThatReadsAsTheLauncherHearsOfTheTagsUpToItsStop) {
  using V = TagVerdict;
  const SightingCase cases[] = {
      {"TOLV ends the scan",
       "<cpu>PEXO <cpu>TOLV <cpu>MUK\n<cpu>MUK\n",
       {{V::loses, kPexo, 0, 0, 1, 0, 10}, {V::decides, kTolv, 10, 0, 1, 0, 0}}},
      {"the end of the deciding piece ends the scan",
       "<cpu>PEXO <cpu>MUK\n<cpu>TOLV\n",
       {{V::loses, kPexo, 0, 0, 1, 0, 10}, {V::decides, kMuk, 10, 0, 1, 0, 0}}},
      {"the end of the text ends the scan",
       "x\n\0<cpu>TOLV <cpu>PEXO"s,
       {{V::hidden, kTolv, 3, 2, 2, 2, 2}, {V::hidden, kPexo, 13, 2, 2, 2, 2}}},
      {"nothing after a Ctrl-Z", "<cpu>MUK\x1a<cpu>TOLV\n", {{V::decides, kMuk, 0, 0, 1, 0, 0}}},
  };
  expect_sightings(cases, ScanReach::as_the_launcher);
}

// A stream that hands over its text in the chunks given, at most one a read, as a pipe does whose
// writer writes them one by one and then holds it open: a read after the last chunk is where
// such a pipe waits, so it is noted and ends the text.
struct Stream {
  std::vector<std::string> chunks;
  std::size_t next = 0;  // the chunk the next read takes from
  std::size_t at = 0;    // how much of it was read
  bool waited = false;
};

long read_stream(void* context, char* buffer, std::size_t size) {
  Stream& stream = *static_cast<Stream*>(context);
  if (stream.next == stream.chunks.size()) {
    stream.waited = true;
    return 0;
  }
  const std::string& chunk = stream.chunks[stream.next];
  const std::size_t count = std::min(size, chunk.size() - stream.at);
  std::memcpy(buffer, chunk.data() + stream.at, count);
  stream.at += count;
  if (stream.at == chunk.size()) {
    ++stream.next;
    stream.at = 0;
  }
  return static_cast<long>(count);
}

// The scan asks for more only while the bytes read leave the family open: a line feed ends the
// deciding piece (a tag that ends right before it is whole, a tag start that it cuts is none),
// and a tag start counts as soon as its bytes tell the tags apart.
TEST(ScanForFamily, DecidesAsSoonAsTheBytesReadSettleIt) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    Family want;
    bool waits;  // the scan must read past the chunks to decide
  };
  const Case cases[] = {
      {"a line feed ends a MUK line", {"x <cpu>MUK\n"}, kMuk, false},
      {"a CR LF ends a PEXO line", {"x <cpu>PEXO\r\n"}, kPexo, false},
      {"TOLV beats every other tag at once", {"x <cpu>TOLV"}, kTolv, false},
      {"without its line feed a MUK line may still hold TOLV", {"x <cpu>MUK"}, kMuk, true},
      {"a lone CR does not end the piece", {"<cpu>PEXO\r"}, kPexo, true},
      {"a tag read in two parts", {"x <cpu>M", "UK\n"}, kMuk, false},
      {"TOLV read in two parts", {"<cpu>PEXO <cpu>TO", "LV"}, kTolv, false},
      {"a tag start cut by the line feed is none", {"<cpu>PEXO <cpu>MU\n"}, kPexo, false},
      {"a tag that ends right before the line feed", {"<cpu>PEXO <cpu>MUK\n"}, kMuk, false},
      {"a tag start at the end of the bytes read waits", {"<cpu>PEXO <cpu>"}, kPexo, true},
      {"a full piece", {kPexoTag + xs(kPiece - kPexoTag.size())}, kPexo, false},
      {"a piece one character short of full",
       {kPexoTag + xs(kPiece - kPexoTag.size() - 1)},
       kPexo,
       true},
      {"a whole tag that ends its piece, read last",
       {xs(kPiece - kMukTag.size()) + kMukTag},
       kMuk,
       false},
      {"the next piece begun", {"<cpu>PEXO\n<"}, kPexo, false},
      {"a lower family in a later read of the piece", {"<cpu>PEXO ", "<cpu>MUK\n"}, kMuk, false},
      {"after lines without tags", {padding(1000), "<cpu>MUK\n"}, kMuk, false},
      {"a Ctrl-Z ends the text", {"x\x1a<cpu>TOLV"}, kNoFamily, false},
      {"a Ctrl-Z as the last byte read", {"<cpu>PEXO x\x1a"}, kPexo, false},
      {"a Ctrl-Z among the last bytes of a long read",
       {padding(1000) + "ab\x1a<cp"},
       kNoFamily,
       false},
      {"a Ctrl-Z before a long read's bytes", {"\x1a" + padding(1000)}, kNoFamily, false},
      {"no tag: read to the end", {"<cpu>MU\n"}, kNoFamily, true},
      {"a zero byte after MUK hides the rest of its piece", {"<cpu>MUK\0"s}, kMuk, false},
      {"a zero byte after PEXO, and more of the piece", {"<cpu>PEXO\0abc"s}, kPexo, false},
      {"a zero byte read after PEXO hides a later TOLV",
       {"<cpu>PEXO x", "\0<cpu>TOLV"s},
       kPexo,
       false},
      {"a zero byte before the tag hides it", {"\0<cpu>MUK"s}, kNoFamily, true},
  };
  const auto reader = std::make_unique<text::Reader>();
  for (const Case& c : cases) {
    for (const std::size_t block_size : {std::size_t{1}, std::size_t{7}, text::kBlockSize}) {
      for (const Way& way : ways()) {
        if (way.with_sink && way.reach == ScanReach::to_the_end) {
          continue;
        }
        SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(block_size) + ", " +
                     way.name);
        Stream stream;
        stream.chunks = c.chunks;
        text::open_source(*reader, {read_stream, &stream}, block_size);
        std::vector<TagSighting> sightings;
        const TagSink sink = {keep_sighting, &sightings};
        const ScanResult got =
            scan_for_family(*reader, way.with_sink ? &sink : nullptr, way.search, way.reach);
        EXPECT_EQ(got.family, c.want);
        EXPECT_EQ(stream.waited, c.waits);
      }
    }
  }
}

TEST(ScanForFamily, ASinkHearsOfTheFirstTagsAndACountOfTheRest) {
  std::string text;
  const std::size_t tags = kMostReportedTags + 50;
  for (std::size_t i = 0; i < tags; ++i) {
    text += "<cpu>MUK\n";
  }
  ScanResult result;
  const std::vector<TagSighting> got =
      sightings_of(text, text::kBlockSize, ScanSearch::fastest, &result);
  ASSERT_EQ(got.size(), kMostReportedTags);
  EXPECT_EQ(result.unreported_tags, tags - kMostReportedTags);
  EXPECT_EQ(result.family, kMuk);
  EXPECT_EQ(got.front().verdict, TagVerdict::decides);
  EXPECT_EQ(got.back().verdict, TagVerdict::later_piece);
  EXPECT_EQ(got.back().line_number, kMostReportedTags);
}

}  // namespace
}  // namespace zerudud
