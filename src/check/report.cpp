// The writer of zerudud-check's report. The report is built in a fixed buffer and written as
// it fills, so the explainer, like the launcher, needs no heap.
#include <algorithm>
#include <cstring>

#include "check/report.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "text/decimal.hpp"
#include "text/slice.hpp"
#include "text/utf8.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

// Writes out what the buffer holds but a character that it cuts short at its end, which
// waits there for the rest of its bytes: Windows converts each write on its own.
void flush(State& state, bool all) {
  const std::string_view held(state.buffers.report, state.report_length);
  const std::size_t ready = all ? held.size() : text::utf8_complete_length(held);
  if (state.out.write != nullptr) {
    state.out.write(state.out.context, text::slice(held, 0, ready));
  } else {
    // The lines written, and after them the closing prompt's blank line, its line and the
    // cursor.
    platform::grow_console(state.report_lines + 4);
    platform::write(Stream::out, text::slice(held, 0, ready));
  }
  state.report_length -= ready;
  std::memmove(state.buffers.report, state.buffers.report + ready, state.report_length);
}

// On a console or a terminal, lines of the report hold at most state.width columns
// (columns_of): one less than the console's, so that each shows on a line of its own instead of
// wrapping mid-word. A longer line breaks after its last blank within the width (the blank stays
// at the end of the first part), or, with no blank there, after that many characters; it
// continues on the next line, indented four more than its own start. A reader joins the parts by
// taking those blanks away again. Into a pipe or a file (width 0) each line goes whole, so that
// a search or a script meets it as it was said.
// A line indented kDeepestIndent or more continues at four columns, so that a continuation
// leaves room.
// The narrowest width the report breaks at: a continuation needs room beyond its indent.
constexpr std::size_t kNarrowestLine = kDeepestIndent + 20;

void emit(State& state, std::string_view text) {
  for (const char c : text) {
    if (state.report_length == sizeof state.buffers.report) {
      flush(state, false);
    }
    state.buffers.report[state.report_length++] = c;
    state.report_lines += c == '\n' ? 1 : 0;
  }
}

// The columns that the character a byte starts takes: two from U+10000 on (two UTF-16
// characters on Windows, a wide glyph in a terminal), else one; none for a byte within one.
std::size_t columns_of(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte & 0xC0) == 0x80 ? 0 : (byte & 0xF8) == 0xF0 ? 2 : 1;
}

void break_line(State& state) {
  const std::size_t continuation = state.indent < kDeepestIndent ? state.indent + 4 : 4;
  const std::size_t from = state.continued ? continuation : state.indent;
  std::size_t& line_length = state.line_length;
  std::size_t cut = line_length;
  for (std::size_t at = line_length; at > from; --at) {
    if (state.buffers.line[at - 1] == ' ') {
      cut = at;
      break;
    }
  }
  // A buffer filled by bytes that start no character may leave no room to indent what follows
  // an early blank: it is cut at its end instead.
  if (continuation + (line_length - cut) >= sizeof state.buffers.line) {
    cut = line_length;
  }
  emit(state, {state.buffers.line, cut});
  emit(state, "\n");
  const std::size_t rest = line_length - cut;
  std::memmove(state.buffers.line + continuation, state.buffers.line + cut, rest);
  std::memset(state.buffers.line, ' ', continuation);
  line_length = continuation + rest;
  state.line_columns = 0;
  for (std::size_t at = 0; at < line_length; ++at) {
    state.line_columns += columns_of(state.buffers.line[at]);
  }
  state.continued = true;
  state.leading = false;
}

// Ends the line being written: it goes into the report as it is.
void end_line(State& state) {
  emit(state, {state.buffers.line, state.line_length});
  state.line_length = state.line_columns = state.indent = 0;
  state.leading = true;
  state.continued = false;
}

void put(State& state, char c) {
  if (state.width == 0) {
    emit(state, {&c, 1});
    return;
  }
  if (c == '\n') {
    end_line(state);
    emit(state, "\n");
    return;
  }
  // Bytes that start no character take no column, so a run of them is bounded by the buffer.
  if ((columns_of(c) > 0 && state.line_columns + columns_of(c) > state.width) ||
      state.line_length == sizeof state.buffers.line) {
    break_line(state);
  }
  if (state.leading && c == ' ') {
    ++state.indent;
  } else {
    state.leading = false;
  }
  state.buffers.line[state.line_length++] = c;
  state.line_columns += columns_of(c);
}

}  // namespace

void say(State& state, std::string_view text) {
  if (state.muted) {
    return;
  }
  for (const char c : text) {
    put(state, c);
  }
}

void say(State& state, long long number) {
  char digits[text::kDecimalSize];
  say(state, text::decimal(number, digits));
}

// A text from a file, shown so that every byte can be seen: control characters and bytes that
// are not printable ASCII as \xNN, except that a tab shows as \t; quotes as they are.
void say_shown(State& state, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      say(state, "\\t");
    } else if (byte == '\n') {
      say(state, "\\n");
    } else if (byte < 0x20 || byte == 0x7F) {
      const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
      say(state, std::string_view(escaped, sizeof escaped));
    } else {
      say(state, std::string_view(&c, 1));
    }
  }
}

void say_quoted(State& state, std::string_view text) {
  say(state, "\"");
  say_shown(state, text);
  say(state, "\"");
}

void say_message(State& state, const Message& message) {
  char digits[text::kDecimalSize];
  std::string_view parts[3];
  message_parts(message, digits, parts);
  say(state, "\"");
  for (const std::string_view part : parts) {
    say_shown(state, part);
  }
  say(state, "\"");
}

void say_full_path(State& state, const char* path) {
  platform::full_path(path, state.buffers.shown_path, sizeof state.buffers.shown_path);
  say(state, state.buffers.shown_path);
}

void say_full_folder(State& state, const char* path) {
  const std::string_view whole(path);
  const std::size_t folder = platform::directory_length(whole);
  if (folder == 0 || folder >= sizeof state.buffers.shown_path) {
    say_full_path(state, path);
    return;
  }
  char name_part[platform::kPathBytes];
  std::memcpy(name_part, path, folder);
  name_part[folder] = '\0';
  platform::full_path(name_part, state.buffers.shown_path, sizeof state.buffers.shown_path);
  say(state, state.buffers.shown_path);
  const std::string_view shown(state.buffers.shown_path);
  if (!shown.empty() && shown.back() != whole[folder - 1]) {
    say(state, text::slice(whole, folder - 1, 1));
  }
  say(state, text::slice(whole, folder));
}

void say_open_failure(State& state, const char* path) {
  const platform::OpenFailure failure =
      platform::why_not_opened(path, state.buffers.reason, sizeof state.buffers.reason);
  switch (failure) {
    case platform::OpenFailure::missing:
      say(state, "there is no such file");
      break;
    case platform::OpenFailure::folder:
      say(state, "it is a folder");
      break;
    case platform::OpenFailure::no_permission:
      say(state, "no permission to read it");
      break;
    case platform::OpenFailure::in_use:
      say(state, "another program has it open and lets no one read it");
      break;
    case platform::OpenFailure::too_long:
      say(state, "the path is too long");
      break;
    default:
      say(state, "it does not open");
      break;
  }
  if (state.buffers.reason[0] != '\0' && failure != platform::OpenFailure::folder) {
    say(state, " (");
    say(state, state.buffers.reason);
    say(state, ")");
  }
}

std::size_t report_width(std::size_t columns) {
  if (columns == 0) {
    return 0;
  }
  return std::clamp(columns - 1, kNarrowestLine, kWidestLine);
}

void flush_report(State& state) {
  end_line(state);
  flush(state, true);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text::slice(text, 0, prefix.size()) == prefix;
}

namespace {}  // namespace

}  // namespace zerudud::check
