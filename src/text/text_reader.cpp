#include "text/text_reader.hpp"

#include <algorithm>
#include <cstring>

#include "text/pieces.hpp"
#include "text/utf8.hpp"

namespace zerudud::text {

namespace {

void reset(Reader& reader) {
  reader.begin = 0;
  reader.end = 0;
  reader.base = 0;
  reader.at_end = false;
  reader.failed = false;
  reader.met_ctrl_z = false;
  reader.ctrl_z_offset = 0;
  reader.past_ctrl_z = 0;
  reader.ignores_ctrl_z = false;
  reader.caller_finds_ctrl_z = false;
}

long read_memory(void* context, char* buffer, std::size_t size) {
  std::string_view& memory = static_cast<Reader*>(context)->memory;
  const std::size_t count = std::min(size, memory.size());
  std::memcpy(buffer, memory.data(), count);
  memory.remove_prefix(count);
  return static_cast<long>(count);
}

}  // namespace

void open_source(Reader& reader, Source source, std::size_t block_size) {
  reset(reader);
  reader.source = source;
  reader.memory = {};
  reader.block_size = std::clamp<std::size_t>(block_size, 1, kBlockSize);
}

void open_memory(Reader& reader, std::string_view text, std::size_t block_size) {
  open_source(reader, {read_memory, &reader}, block_size);
  reader.memory = text;
}

bool refill(Reader& reader) {
  const std::size_t kept = reader.end - reader.begin;
  const std::uint64_t kept_offset = reader.base + reader.begin;
  // The kept bytes move to just before a boundary of kFreshAlignment, where the system copies
  // the fresh bytes fastest; to the front where the source's first bytes would not fit before
  // them, or where no fresh bytes will come.
  std::size_t front = (kFreshAlignment - kept % kFreshAlignment) % kFreshAlignment;
  if (reader.at_end || front > kept_offset) {
    front = 0;
  }
  // The bytes past a Ctrl-Z move along, so that read_past_ctrl_z still finds them.
  std::memmove(reader.buffer + front, reader.buffer + reader.begin, kept + reader.past_ctrl_z);
  reader.base = kept_offset - front;
  reader.begin = front;
  reader.end = front + kept;
  if (reader.at_end) {
    return false;
  }
  const std::size_t fresh_at = reader.end;
  char* const fresh = reader.buffer + fresh_at;
  const std::size_t want = std::min(reader.block_size, sizeof reader.buffer - reader.end);
  const long got = reader.source.read(reader.source.context, fresh, want);
  if (got <= 0) {
    reader.failed = got < 0;
    reader.at_end = true;
    return false;
  }
  reader.end = fresh_at + static_cast<std::size_t>(got);
  // Nothing after a Ctrl-Z is read as text, so the source ends there.
  if (!reader.caller_finds_ctrl_z) {
    end_at_first_ctrl_z(reader, fresh_at);
  }
  return reader.end > fresh_at;
}

void end_at_ctrl_z(Reader& reader, std::size_t at) {
  reader.met_ctrl_z = true;
  reader.ctrl_z_offset = reader.base + at;
  reader.past_ctrl_z += reader.end - at;
  reader.end = at;
  reader.at_end = true;
}

bool end_at_first_ctrl_z(Reader& reader, std::size_t from) {
  if (reader.ignores_ctrl_z) {
    return false;
  }
  const void* const z = std::memchr(reader.buffer + from, kCtrlZ, reader.end - from);
  if (z == nullptr) {
    return false;
  }
  end_at_ctrl_z(reader, static_cast<std::size_t>(static_cast<const char*>(z) - reader.buffer));
  return true;
}

bool read_past_ctrl_z(Reader& reader) {
  if (!reader.met_ctrl_z || reader.ignores_ctrl_z) {
    return false;
  }
  reader.end += reader.past_ctrl_z;
  reader.past_ctrl_z = 0;
  reader.ignores_ctrl_z = true;
  reader.at_end = false;
  return true;
}

void skip_byte_order_mark(Reader& reader) {
  if (reader.base != 0 || reader.begin != 0) {
    return;
  }
  const std::size_t mark = kUtf8ByteOrderMark.size();
  while (reader.end - reader.begin < mark && refill(reader)) {
  }
  const std::size_t held = std::min(mark, reader.end - reader.begin);
  if (std::string_view(reader.buffer + reader.begin, held) == kUtf8ByteOrderMark) {
    reader.begin += mark;
  }
}

std::size_t read_piece(Reader& reader, char* out, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit) {
    if (reader.begin == reader.end && !refill(reader)) {
      break;
    }
    const char* const at = reader.buffer + reader.begin;
    const PieceCut cut = cut_piece({at, reader.end - reader.begin}, n, limit);
    std::memcpy(out + n, at, cut.length);
    n += cut.length;
    reader.begin += cut.length;
    if (out[n - 1] == '\n') {
      // out[n - 2] is the byte right before this line feed in the file, even when it came
      // from the previous block, so a carriage return there belongs to a CR LF pair.
      if (n > 1 && out[n - 2] == '\r') {
        out[n - 2] = '\n';
        --n;
      }
      out[n] = '\0';
      return n;
    }
  }
  // A carriage return that fills the piece still pairs with a line feed right after it: the
  // pair is one character, so the piece ends with that line feed instead.
  if (n == limit && n > 0 && out[n - 1] == '\r' && (reader.begin < reader.end || refill(reader)) &&
      reader.buffer[reader.begin] == '\n') {
    out[n - 1] = '\n';
    ++reader.begin;
  }
  out[n] = '\0';
  return n;
}

}  // namespace zerudud::text
