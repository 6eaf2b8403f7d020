// The one text-mode reader behind both the settings file and the project file. It reads in
// large blocks and keeps the platform's text-mode rules on every platform: a carriage return
// followed by a line feed is read as a line feed, a lone carriage return stays, and a Ctrl-Z
// byte (0x1A) ends the file. It takes its bytes from a source that the caller gives (a file
// that the caller opened through the platform, or memory), so tests need no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zerudud::text {

/// Where a reader's bytes come from. `read` puts up to `size` bytes (at least 1) into `buffer`
/// and returns how many, 0 at the end of the text, or -1 on a read error; `context` is handed
/// to it unchanged.
struct Source {
  long (*read)(void* context, char* buffer, std::size_t size) = nullptr;
  void* context = nullptr;
};

inline constexpr std::size_t kBlockSize = 64 * 1024;
// Room beyond a block for the unconsumed bytes a refill carries over (look-back included): the
// project scan keeps a piece's length before its search point, and the longest tag after it.
inline constexpr std::size_t kCarryOver = 512;
inline constexpr char kCtrlZ = '\x1a';
// Each refill's fresh bytes start at a multiple of this in the buffer.
inline constexpr std::size_t kFreshAlignment = 64;
static_assert(kCarryOver % kFreshAlignment == 0,
              "the carry-over must be a multiple of kFreshAlignment: round kCarryOver up");

struct Reader {
  Source source;
  std::string_view memory;              // the unread rest of a memory source (open_memory)
  std::size_t block_size = kBlockSize;  // bytes a refill asks for; tests may make it smaller
  alignas(kFreshAlignment) char buffer[kBlockSize + kCarryOver];
  std::size_t begin = 0;  // buffer[begin, end) holds the bytes not consumed yet
  std::size_t end = 0;
  std::uint64_t base = 0;  // the offset in the source that buffer[0] stands for
  bool at_end = false;     // the source is exhausted, met a Ctrl-Z, or failed
  bool failed = false;     // a read error ended the source early
  // Once a Ctrl-Z ended the text: its offset in the source, and how many bytes the block read
  // from it on, the Ctrl-Z first; they wait in buffer[end, end + past_ctrl_z).
  bool met_ctrl_z = false;
  std::uint64_t ctrl_z_offset = 0;
  std::size_t past_ctrl_z = 0;
  bool ignores_ctrl_z = false;  // read_past_ctrl_z was called: refills take the source as stored
  // The caller looks for the Ctrl-Z itself, in the same pass as its own search, and calls
  // end_at_ctrl_z; refills then leave the bytes uncut.
  bool caller_finds_ctrl_z = false;
};

/// Makes `reader` read `text`, which must outlive it; `block_size` (1 to kBlockSize) sets how
/// much each refill takes, so that tests can put block boundaries where they want them.
void open_memory(Reader& reader, std::string_view text, std::size_t block_size = kBlockSize);

/// Makes `reader` read from `source`, which must stay usable while it reads; `block_size` as
/// for open_memory.
void open_source(Reader& reader, Source source, std::size_t block_size = kBlockSize);

/// Moves the unconsumed bytes buffer[begin, end) to the front of the buffer, where the next
/// block read after them starts on a kFreshAlignment boundary (begin need not be 0 then), and
/// reads that block, cut at a Ctrl-Z unless the caller finds it. Returns false when nothing new
/// arrived (the end of the source, a Ctrl-Z met earlier, or a read error, which also sets
/// `failed`). The caller must leave at most kCarryOver bytes unconsumed.
bool refill(Reader& reader);

/// For a reader whose caller finds the Ctrl-Z itself: ends the text at the Ctrl-Z at
/// buffer[at], which lies in [begin, end), as a refill would have. The bytes from it on wait as
/// a refill leaves them, and no refill reads again until read_past_ctrl_z. A call for an
/// earlier Ctrl-Z of the same bytes moves the end back to it.
void end_at_ctrl_z(Reader& reader, std::size_t at);

/// Ends the text at the first Ctrl-Z in buffer[from, end), as end_at_ctrl_z does, unless the
/// reader goes on past its Ctrl-Z (read_past_ctrl_z); whether it did. A refill calls it on its
/// fresh bytes unless the caller finds the Ctrl-Z itself.
bool end_at_first_ctrl_z(Reader& reader, std::size_t from);

/// Goes on past the Ctrl-Z that ended the text, for a caller that reports what lies behind it:
/// the bytes from the Ctrl-Z on (the Ctrl-Z included) join the unconsumed bytes, and later
/// refills take the source as stored, Ctrl-Z bytes and all. Returns false, and changes nothing,
/// unless the text ended at a Ctrl-Z. Call it before the next refill.
bool read_past_ctrl_z(Reader& reader);

/// Skips a UTF-8 byte-order mark (kUtf8ByteOrderMark) at the very start of the reader's text;
/// anything else, a mark cut short included, stays to be read. The settings reader calls it
/// before its first piece, so that a settings file saved with the mark reads as the same file
/// without it; the project scan does not, and reads a project byte for byte as stored.
void skip_byte_order_mark(Reader& reader);

/// Reads the next piece into `out` (at least `limit` + 1 bytes) and zero-terminates it: the
/// characters up to and including the next line feed, but at most `limit` of them, after the
/// text-mode rules (text::cut_piece). Returns the number of characters stored (zero bytes
/// included); 0 only at the end of the file or after a read error.
std::size_t read_piece(Reader& reader, char* out, std::size_t limit);

}  // namespace zerudud::text
