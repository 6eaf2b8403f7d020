// zerudud-check: the launcher's own steps (find the settings file, read it, scan the project,
// plan) with a sink and a report in place of carrying the plan out. It starts nothing, waits for
// no key and reads no terminal. The report is built in a fixed buffer and written as it fills,
// so the explainer, like the launcher, needs no heap.
#include <charconv>
#include <cstring>

#include "check/check.hpp"
#include "launcher/launcher.hpp"
#include "platform/command_line.hpp"
#include "platform/platform.hpp"
#include "text/slice.hpp"
#include "text/utf8.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

constexpr int kUsageError = 64;
constexpr std::string_view kUsage =
    "usage: zerudud-check [--settings FILE] [--] PROJECT\n"
    "       zerudud-check [--settings FILE]\n"
    "       zerudud-check --open FILE\n"
    "       zerudud-check --help | --version\n";

// A tag is at most this long; the near-miss search looks at this much around "<cpu>".
constexpr std::size_t kTagRoom = 16;
// The report names at most this many near misses.
constexpr int kMostNearMisses = 8;

// The report, written out whenever the buffer fills and at the end.
char report[16 * 1024];
std::size_t report_length = 0;

// Writes out what the buffer holds but a character that it cuts short at its end, which
// waits there for the rest of its bytes: Windows converts each write on its own.
void flush(bool all = false) {
  const std::string_view held(report, report_length);
  const std::size_t ready = all ? held.size() : text::utf8_complete_length(held);
  platform::write(Stream::out, text::slice(held, 0, ready));
  report_length -= ready;
  std::memmove(report, report + ready, report_length);
}

// While set, the report is worked out but not written: --open wants its summary alone.
bool muted = false;

void say(std::string_view text) {
  if (muted) {
    return;
  }
  for (const char c : text) {
    if (report_length == sizeof report) {
      flush();
    }
    report[report_length++] = c;
  }
}

void say(long long number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  say(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// A text from a file, shown so that every byte can be seen: control characters and bytes that
// are not printable ASCII as \xNN, except that a tab shows as \t; quotes as they are.
void say_shown(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      say("\\t");
    } else if (byte == '\n') {
      say("\\n");
    } else if (byte < 0x20 || byte == 0x7F) {
      const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
      say(std::string_view(escaped, sizeof escaped));
    } else {
      say(std::string_view(&c, 1));
    }
  }
}

void say_quoted(std::string_view text) {
  say("\"");
  say_shown(text);
  say("\"");
}

// The message as the launcher prints it, without its line feed.
void say_message(const Message& message) {
  char text[600];
  std::size_t length = render_message(message, text, sizeof text);
  // A message too long for the buffer is cut between two characters.
  length = length < sizeof text
               ? length
               : text::utf8_complete_length(std::string_view(text, sizeof text - 1));
  if (length > 0 && text[length - 1] == '\n') {
    --length;
  }
  say_quoted(std::string_view(text, length));
}

// One line that says why a run did not start its tool, for a desktop notification.
char summary[1024];
std::size_t summary_length = 0;

// Appends to the summary; a summary too long for its buffer ends in "...".
void note(std::string_view text) {
  constexpr std::size_t kRoom = sizeof summary - 4;
  for (const char c : text) {
    if (summary_length == kRoom) {
      std::memcpy(summary + kRoom, "...", 4);
      summary_length = kRoom + 3;
      return;
    }
    if (summary_length > kRoom) {
      return;
    }
    summary[summary_length++] = c;
  }
  summary[summary_length] = '\0';
}

void note(long long number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  note(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// The file name of `path`, without its folder.
std::string_view file_name(std::string_view path) {
  return text::slice(path, platform::directory_length(path));
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text::slice(text, 0, prefix.size()) == prefix;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The settings lines.

struct SettingsReport {
  int set_by[kFamilyCount] = {};  // the line that last set each family's command
  int lines = 0;
};

void explain_bad_line(std::string_view text) {
  const std::string_view line = text::slice(text, 0, text.find('\n'));
  if (line.find_first_not_of(" \t\r\v\f") == std::string_view::npos) {
    say("          hint: a blank line is a bad line; delete it, or start it with \"#\"\n");
    return;
  }
  const std::size_t first = line.find_first_not_of(" \t");
  if (first != 0 && starts_with(text::slice(line, first), kPathLinePrefix)) {
    say("          hint: a path line begins in the first column; remove the blanks before "
        "\"ZUD_OVOD_\"\n");
    return;
  }
  if (same_ignoring_case(text::slice(line, 0, kPathLinePrefix.size()), kPathLinePrefix)) {
    say("          hint: the prefix is \"ZUD_OVOD_\" in capitals\n");
    return;
  }
  if (starts_with(line, kPathLinePrefix)) {
    say("          hint: a key must follow \"ZUD_OVOD_\"\n");
    return;
  }
  say("          hint: a line is a comment (\"#\" first) or \"ZUD_OVOD_<key> = <command>\"\n");
}

void explain_line(void* context, const LineVerdict& verdict) {
  SettingsReport& settings = *static_cast<SettingsReport*>(context);
  settings.lines = verdict.number;
  say("  line ");
  say(verdict.number);
  say(": ");
  switch (verdict.kind) {
    case LineKind::comment:
      say("comment\n");
      return;
    case LineKind::tool_command: {
      say("tool command for ");
      say(family_entry(verdict.family).key);
      say(": ");
      say_quoted(verdict.value);
      say("\n");
      if (verdict.value.empty()) {
        say("          an empty command: no tool is configured for this family\n");
      }
      if (verdict.value_cut) {
        const std::size_t stop =
            static_cast<std::size_t>(verdict.value.data() - verdict.text.data()) +
            verdict.value.size();
        say("          the command ends at the control character ");
        say_quoted(text::slice(verdict.text, stop, 1));
        say("; the rest of the line, ");
        say_quoted(
            text::slice(verdict.text, stop + 1,
                        verdict.text.size() - stop - 1 - (verdict.text.back() == '\n' ? 1 : 0)));
        say(", is not part of it\n");
      }
      int& set_by = settings.set_by[verdict.family - 1];
      if (set_by != 0) {
        say("          replaces line ");
        say(set_by);
        say(", which set ");
        say(family_entry(verdict.family).key);
        say(" before\n");
      }
      set_by = verdict.number;
      return;
    }
    case LineKind::other_key:
      say("path line for the unknown key ");
      say_quoted(verdict.key);
      say(", passed over without a word (the keys are TOLV, MUK and PEXO, in capitals)\n");
      return;
    case LineKind::no_separator:
      say("path line without the separator \" = \", passed over without a word\n");
      if (verdict.key.find('=') != std::string_view::npos) {
        // The line as it was meant: the first '=' with a blank on each side.
        const std::string_view line = text::slice(verdict.text, 0, verdict.text.find('\n'));
        const std::size_t equals = line.find('=');
        say("          hint: write it with a blank on each side of \"=\": \"");
        say_shown(text::slice(line, 0, equals));
        say(" = ");
        say_shown(text::slice(line, equals + 1));
        say("\"\n");
      }
      return;
    case LineKind::bad_line:
    case LineKind::too_long: {
      if (verdict.kind == LineKind::bad_line) {
        say("bad line, reported\n");
      } else {
        say("too long (");
        say(static_cast<long long>(verdict.text.size()));
        say(" characters read; at most 255 with the line feed), reported\n");
      }
      say("          zerudud prints: ");
      say_message({Stream::err, line_message(verdict.kind), {}, verdict.number});
      say("\n");
      if (verdict.kind == LineKind::bad_line) {
        explain_bad_line(verdict.text);
      }
      return;
    }
  }
}

void say_tool_commands(const Settings& settings) {
  say("\nTool commands\n");
  for (const FamilyEntry& entry : kFamilies) {
    say("  ");
    say(entry.key);
    say(entry.key.size() == 3 ? ":  " : ": ");
    const std::string_view command = tool_command(settings, entry.family);
    if (command.empty()) {
      say("none configured\n");
    } else {
      say_shown(command);
      say("\n");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The project.

text::Reader project_reader;
char piece[kProjectPieceLimit + 1];
char previous_tail[kTagRoom];  // the end of the piece before, for tags split across two
std::size_t previous_tail_length = 0;

// The number of line feeds in the file before `offset`, read as stored.
std::uint64_t line_feeds_before(const char* path, std::uint64_t offset) {
  platform::File file;
  std::uint64_t count = 0;
  if (platform::open_for_reading(path, file) != 0) {
    return 0;
  }
  std::uint64_t at = 0;
  while (at < offset) {
    const std::size_t want = offset - at < sizeof project_reader.buffer
                                 ? static_cast<std::size_t>(offset - at)
                                 : sizeof project_reader.buffer;
    const long got = platform::read(file, project_reader.buffer, want);
    if (got <= 0) {
      break;
    }
    for (long i = 0; i < got; ++i) {
      count += project_reader.buffer[i] == '\n' ? 1 : 0;
    }
    at += static_cast<std::uint64_t>(got);
  }
  platform::close(file);
  return count;
}

// Calls `found(tag family, column)` for each exact tag that starts in `text`.
template <typename Found>
void each_tag(std::string_view text, Found found) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    for (const FamilyEntry& entry : kFamilies) {
      if (text::slice(text, at, entry.tag.size()) == entry.tag) {
        found(entry, at);
        break;
      }
    }
  }
}

void say_place(std::uint64_t line, std::uint64_t column) {
  say("line ");
  say(static_cast<long long>(line));
  say(", column ");
  say(static_cast<long long>(column));
}

void explain_deciding_tag(const char* path, const ScanResult& scan) {
  const std::uint64_t line = line_feeds_before(path, scan.line_offset) + 1;
  const std::uint64_t column = scan.tag_offset - scan.line_offset + 1;
  const std::uint64_t piece_in_line = (scan.piece_offset - scan.line_offset) / kProjectPieceLimit;
  say("  deciding tag: ");
  say(family_entry(scan.family).tag);
  say(" at ");
  say_place(line, column);
  say(" (piece ");
  say(static_cast<long long>(piece_in_line + 1));
  say(" of that line; a piece is a line, or 254 characters of a longer one)\n");

  // The deciding piece once more, for the tags beside the winner.
  if (text::open_file(project_reader, path) != 0) {
    return;
  }
  std::uint64_t at_line = 1;
  std::uint64_t at_piece = 0;
  std::size_t length = 0;
  while ((length = text::read_piece(project_reader, piece, kProjectPieceLimit)) != 0) {
    if (at_line == line && at_piece == piece_in_line) {
      break;
    }
    if (piece[length - 1] == '\n') {
      ++at_line;
      at_piece = 0;
    } else {
      ++at_piece;
    }
  }
  text::close(project_reader);
  const std::string_view text(piece, std::strlen(piece));
  int others = 0;
  each_tag(text, [&](const FamilyEntry& entry, std::size_t where) {
    const std::uint64_t tag_column = piece_in_line * kProjectPieceLimit + where + 1;
    if (tag_column == column) {
      return;
    }
    say(others++ == 0 ? "  also in that piece: " : ", ");
    say(entry.tag);
    say(" at column ");
    say(static_cast<long long>(tag_column));
  });
  if (others > 0) {
    say("\n  ");
    say(family_entry(scan.family).key);
    say(" wins: within the first piece that holds a tag, TOLV comes before MUK before PEXO\n");
  } else {
    say("  it is the only tag in the first piece that holds one; later tags are never looked "
        "at\n");
  }
}

// A near miss: text that a person may take for a tag, and why it is none.
struct NearMisses {
  int count = 0;
};

void say_near_miss(NearMisses& misses, std::string_view what, std::uint64_t line,
                   std::uint64_t column, std::string_view why) {
  if (misses.count++ >= kMostNearMisses) {
    return;
  }
  say("  near miss: ");
  say_quoted(what);
  say(" at ");
  say_place(line, column);
  say(": ");
  say(why);
  say("\n");
}

// Near misses within one piece: a tag in other letter case, a blank after "<cpu>", a tag after
// a zero byte, and a tag split between this piece and the one before.
void near_misses_in_piece(NearMisses& misses, std::string_view text, std::uint64_t line,
                          std::uint64_t first_column) {
  constexpr std::string_view kCpu = "<cpu>";
  const std::size_t zero = text.find('\0');
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::string_view from = text::slice(text, at);
    if (!same_ignoring_case(text::slice(from, 0, kCpu.size()), kCpu)) {
      continue;
    }
    const std::uint64_t column = first_column + at;
    std::size_t key_at = kCpu.size();
    while (key_at < from.size() && (from[key_at] == ' ' || from[key_at] == '\t')) {
      ++key_at;
    }
    for (const FamilyEntry& entry : kFamilies) {
      const std::string_view key = text::slice(from, key_at, entry.key.size());
      if (!same_ignoring_case(key, entry.key)) {
        continue;
      }
      const std::string_view shown = text::slice(from, 0, key_at + entry.key.size());
      if (key_at > kCpu.size()) {
        say_near_miss(misses, shown, line, column, "a blank after \"<cpu>\" makes no tag");
      } else if (shown != entry.tag) {
        say_near_miss(misses, shown, line, column, "tags match only in their exact letter case");
      } else if (zero != std::string_view::npos && zero < at) {
        say_near_miss(misses, shown, line, column,
                      "hidden by a zero byte earlier in its piece, which ends the piece for the "
                      "tag tests");
      }
      break;
    }
  }
  // A tag that starts in the piece before and ends in this one belongs to neither.
  if (previous_tail_length > 0) {
    char joined[2 * kTagRoom];
    const std::size_t head = std::min(text.size(), kTagRoom);
    std::memcpy(joined, previous_tail, previous_tail_length);
    std::memcpy(joined + previous_tail_length, text.data(), head);
    const std::string_view both(joined, previous_tail_length + head);
    each_tag(both, [&](const FamilyEntry& entry, std::size_t where) {
      if (where < previous_tail_length && where + entry.tag.size() > previous_tail_length) {
        say_near_miss(misses, entry.tag, line, first_column - (previous_tail_length - where),
                      "split between two pieces of a long line (a piece is 254 characters), so "
                      "neither holds it");
      }
    });
  }
}

// Tags after the first Ctrl-Z, which ends the file for the scan.
void near_misses_after_ctrl_z(NearMisses& misses, const char* path) {
  platform::File file;
  if (platform::open_for_reading(path, file) != 0) {
    return;
  }
  std::uint64_t base = 0;
  std::uint64_t ctrl_z = 0;
  bool seen = false;
  std::size_t kept = 0;  // bytes carried over from the block before, for tags across blocks
  char* const buffer = project_reader.buffer;
  for (;;) {
    const long got = platform::read(file, buffer + kept, text::kBlockSize);
    if (got <= 0) {
      break;
    }
    const std::string_view block(buffer, kept + static_cast<std::size_t>(got));
    if (!seen) {
      const std::size_t z = block.find(text::kCtrlZ, kept);
      if (z != std::string_view::npos) {
        seen = true;
        ctrl_z = base + z;
      }
    }
    if (seen) {
      const std::size_t from = ctrl_z > base ? static_cast<std::size_t>(ctrl_z - base) : 0;
      each_tag(text::slice(block, from), [&](const FamilyEntry& entry, std::size_t) {
        if (misses.count++ < kMostNearMisses) {
          say("  near miss: ");
          say(entry.tag);
          say(" after the Ctrl-Z byte at offset ");
          say(static_cast<long long>(ctrl_z));
          say(", which ends the file: nothing after it is read\n");
        }
      });
    }
    // Keep the last few bytes, so that a tag across two blocks is seen once.
    kept = std::min(block.size(), kTagRoom - 1);
    std::memmove(buffer, block.data() + block.size() - kept, kept);
    base += block.size() - kept;
    if (misses.count >= kMostNearMisses) {
      break;
    }
  }
  platform::close(file);
}

void explain_no_tag(const char* path) {
  say("  no family tag: looked for <cpu>TOLV, <cpu>MUK and <cpu>PEXO, matched exactly\n");
  if (text::open_file(project_reader, path) != 0) {
    return;
  }
  NearMisses misses;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  previous_tail_length = 0;
  std::size_t length = 0;
  while (misses.count < kMostNearMisses &&
         (length = text::read_piece(project_reader, piece, kProjectPieceLimit)) != 0) {
    const std::string_view text(piece, length);
    near_misses_in_piece(misses, text, line, column);
    if (piece[length - 1] == '\n') {
      ++line;
      column = 1;
      previous_tail_length = 0;
    } else {
      column += length;
      previous_tail_length = std::min(length, kTagRoom - 1);
      std::memcpy(previous_tail, piece + length - previous_tail_length, previous_tail_length);
    }
  }
  text::close(project_reader);
  near_misses_after_ctrl_z(misses, path);
  if (misses.count > kMostNearMisses) {
    say("  and more near misses\n");
  }
}

// ---------------------------------------------------------------------------------------------
// The start.

platform::ArgumentVector arguments;
platform::ProgramLookup program;
char program_name[platform::kCommandLineSize];
const char* program_words[platform::kCommandLineSize / 2 + 2];

void say_lookup(std::string_view name) {
  say("  program: ");
  say_quoted(name);
  if (!program.found) {
    say(name.find_first_of("/\\") != std::string_view::npos ? ": no such file\n"
                                                            : ": not found on the search path\n");
    return;
  }
  say(" is ");
  say(program.path);
  say(program.regular ? ", a regular file" : ", not a regular file");
  say(program.regular ? (program.executable ? ", executable\n" : ", not executable\n") : "\n");
}

// Predicts the start: the program of the command line and whether the system can run it.
// Returns kStarted, or kToolNotStarted when the start would fail.
int explain_start(const Plan& plan, bool& certain) {
  say("\nStart\n  command line: ");
  say_shown(plan.command_line);
  say("\n");
  const std::string_view tool = plan.tool_command;
  // The program name by the rule both platforms follow: CreateProcess's.
  const int words =
      platform::split_command_line(tool, program_name, sizeof program_name, program_words,
                                   sizeof program_words / sizeof program_words[0]);
  if (words <= 0) {
    say("  the command names no program\n");
    certain = true;
    return kToolNotStarted;
  }
  const std::string_view name = program_words[0];
  if (platform::argument_vector(plan.command_line, plan.project_path, arguments) > 0) {
    say("  argument vector:");
    for (int i = 0; i < arguments.count; ++i) {
      say(" [");
      say_shown(arguments.args[i]);
      say("]");
    }
    say("\n");
  }
  platform::find_program(name, tool, program);
  certain = program.certain;
  const bool unquoted_with_blank =
      !program.certain && tool[0] != '"' && tool.find_first_of(" \t") != std::string_view::npos;
  say_lookup(name);
  if (program.found && program.regular && program.executable) {
    if (unquoted_with_blank) {
      say("  the program path is not in double quotes, so Windows takes its first word, ");
      say_quoted(name);
      say(", which names this program; if the program you meant holds a blank, quote it\n");
    }
    return kStarted;
  }
  if (unquoted_with_blank) {
    say("  the program path is not in double quotes and holds a blank: Windows then also tries "
        "longer names up to each later blank\n");
  }
  return kToolNotStarted;
}

// ---------------------------------------------------------------------------------------------

text::Reader settings_reader;
Settings settings;
SettingsLookup lookup;
const char* summary_settings = nullptr;  // the settings file read, for the summary
char shown_path[platform::kPathBytes];
char reason[256];
char command_line[platform::kCommandLineBytes];

void say_full_path(const char* path) {
  platform::full_path(path, shown_path, sizeof shown_path);
  say(shown_path);
}

void say_open_failure(const char* path) {
  const platform::OpenFailure failure = platform::why_not_opened(path, reason, sizeof reason);
  switch (failure) {
    case platform::OpenFailure::missing:
      say("there is no such file");
      break;
    case platform::OpenFailure::folder:
      say("it is a folder");
      break;
    case platform::OpenFailure::no_permission:
      say("no permission to read it");
      break;
    case platform::OpenFailure::too_long:
      say("the path is too long");
      break;
    default:
      say("it does not open");
      break;
  }
  if (reason[0] != '\0' && failure != platform::OpenFailure::folder) {
    say(" (");
    say(reason);
    say(")");
  }
}

// Reports where the settings file is, by the launcher's rule or as given, and reads it.
// Returns whether it was read.
bool explain_settings(const char* argument0, const char* given, SettingsReport& lines) {
  say("Settings file: ");
  const char* path = given;
  bool opened = false;
  if (given != nullptr) {
    say_full_path(given);
    say("\n  given with --settings\n");
    opened = text::open_file(settings_reader, given) == 0;
    if (!opened) {
      say("  cannot be read: ");
      say_open_failure(given);
      say("\n");
    }
  } else {
    opened = open_settings(argument0, settings_reader, lookup) == 0;
    if (lookup.first_place == SettingsPlace::none) {
      say("none\n  argument 0, ");
      say_quoted(argument0);
      say(", gives no folder whose path leaves room for \"ZERUDUD.ini\" (511 characters at "
          "most), and the running executable's folder is unknown\n");
      return false;
    }
    path = lookup.opened == SettingsPlace::executable_folder && lookup.looked_second ? lookup.second
                                                                                     : lookup.first;
    say_full_path(lookup.first);
    say("\n  ");
    if (lookup.first_place == SettingsPlace::argument0_folder) {
      say("in the folder of argument 0, ");
      say_quoted(argument0);
      say("\n");
    } else {
      say("in the running executable's folder: argument 0, ");
      say_quoted(argument0);
      say(", names no folder, or one too long\n");
    }
    if (lookup.opened != lookup.first_place || lookup.looked_second) {
      say("  cannot be read: ");
      say_open_failure(lookup.first);
      say("\n");
    }
    if (lookup.looked_second) {
      say("  then looked in the running executable's own folder: ");
      say_full_path(lookup.second);
      say("\n");
      if (!opened) {
        say("  cannot be read: ");
        say_open_failure(lookup.second);
        say("\n");
      }
    }
  }
  if (!opened) {
    return false;
  }
  say("\nSettings lines\n");
  read_settings(settings_reader, settings, {explain_line, &lines});
  text::close(settings_reader);
  if (lines.lines == 0) {
    say("  none: the file is empty\n");
  }
  say_tool_commands(settings);
  summary_settings = path;
  return true;
}

// The summary of an outcome, in words.
void summarize(int status, const Plan& plan, const char* project) {
  summary_length = 0;
  summary[0] = '\0';
  const std::string_view name = file_name(project);
  switch (status) {
    case kProjectUnreadable:
      note("cannot open ");
      note(name);
      break;
    case kSettingsUnreadable:
      note("no settings file: looked for ");
      note(lookup.first[0] != '\0' ? lookup.first : "ZERUDUD.ini");
      if (lookup.looked_second) {
        note(" and ");
        note(lookup.second);
      }
      break;
    case kNoFamilyTag:
      note("no family tag in ");
      note(name);
      note(": looked for <cpu>TOLV, <cpu>MUK and <cpu>PEXO");
      break;
    case kNoToolConfigured:
      note("no tool configured for ");
      note(family_entry(plan.family).key);
      note(" projects such as ");
      note(name);
      note(" in ");
      note(summary_settings != nullptr ? summary_settings : "ZERUDUD.ini");
      break;
    case kToolNotStarted:
      if (!plan.starts_tool) {
        note("the command line for ");
        note(name);
        note(" is too long: ");
        note(static_cast<long long>(plan.command_line_length));
        note(" characters, at most 511");
      } else {
        note("the ");
        note(family_entry(plan.family).key);
        note(" tool for ");
        note(name);
        note(" did not start: ");
        note(program_words[0] != nullptr ? program_words[0] : "no program");
        note(!program.found ? " was not found"
                            : (program.executable ? " could not be started" : " cannot be run"));
      }
      break;
    default:
      break;
  }
}

// What the launcher would do with `project`, reported; returns the status it would end with.
int explain(const char* argument0, const char* given_settings, const char* project) {
  Facts facts;
  facts.settings = &settings;
  facts.project_argument = true;
  facts.project_path = project;
  SettingsReport lines;
  facts.settings_read = explain_settings(argument0, given_settings, lines);

  say("\nProject: ");
  say_quoted(project);
  say("\n");
  facts.project_opened = text::open_file(project_reader, project) == 0;
  ScanResult scan;
  if (!facts.project_opened) {
    const platform::OpenFailure failure = platform::why_not_opened(project, reason, sizeof reason);
    say("  cannot be opened");
    say(failure == platform::OpenFailure::folder ? ": it is a folder" : "");
    if (reason[0] != '\0') {
      say(" (");
      say(reason);
      say(")");
    }
    say("\n");
  } else {
    scan = scan_for_family(project_reader);
    text::close(project_reader);
    facts.family = scan.family;
    if (scan.family != kNoFamily) {
      explain_deciding_tag(project, scan);
    } else {
      explain_no_tag(project);
    }
  }

  const Plan plan = plan_run(facts, command_line);
  int status = plan.status;
  bool certain = true;
  if (plan.message_count > 0 || plan.waits_for_key) {
    say("\nzerudud prints\n");
    for (std::size_t i = 0; i < plan.message_count; ++i) {
      say(plan.messages[i].stream == Stream::out ? "  on standard output: "
                                                 : "  on standard error: ");
      say_message(plan.messages[i]);
      say("\n");
    }
    if (plan.waits_for_key) {
      say("  then it waits for a key on the terminal\n");
    }
  }
  if (plan.starts_tool) {
    status = explain_start(plan, certain);
  }
  say("\n");
  if (!certain) {
    say("(likely: the order in which Windows searches for a program is not known for sure)\n");
  }
  say("status ");
  say(status);
  say(": ");
  say(status_meaning(status));
  say("\n");
  summarize(status, plan, project);
  return status;
}

char launcher_path[platform::kPathSize];
char notify_program[platform::kPathSize];
char quoted_summary[2 * sizeof summary + 3];

// The launcher beside this program, found as the settings file is: in argument 0's folder
// when it names one, else the running executable's; its own file name without "-check".
bool find_launcher(const char* argument0) {
  const std::string_view given(argument0);
  if (platform::directory_length(given) != 0 && given.size() < sizeof launcher_path) {
    std::memcpy(launcher_path, given.data(), given.size() + 1);
  } else if (platform::executable_path(launcher_path, sizeof launcher_path) != 0) {
    return false;
  }
  const std::string_view path(launcher_path);
  const std::size_t name = platform::directory_length(path);
  constexpr std::string_view kSuffix = "-check";
  const std::size_t at = path.find(kSuffix, name);
  if (at == std::string_view::npos) {
    return false;
  }
  std::memmove(launcher_path + at, launcher_path + at + kSuffix.size(),
               path.size() - at - kSuffix.size() + 1);
  return true;
}

// Shows the summary: on standard error always, and as a desktop notification through
// notify-send when it is on the search path, else through gdbus.
void notify() {
  platform::write(Stream::err, "zerudud: ", std::string_view(summary, summary_length), "\n");
  platform::ProgramLookup& found = program;
  platform::find_program("notify-send", "notify-send", found);
  if (found.executable) {
    std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
    const char* const args[] = {"notify-send", "--app-name=zerudud", "zerudud", summary, nullptr};
    platform::run_and_wait(notify_program, args);
    return;
  }
  platform::find_program("gdbus", "gdbus", found);
  if (!found.executable) {
    return;
  }
  std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
  // gdbus reads each argument as a GVariant text: a string in single quotes, with quotes and
  // backslashes escaped.
  std::size_t length = 0;
  quoted_summary[length++] = '\'';
  for (std::size_t i = 0; i < summary_length; ++i) {
    if (summary[i] == '\'' || summary[i] == '\\') {
      quoted_summary[length++] = '\\';
    }
    quoted_summary[length++] = summary[i];
  }
  quoted_summary[length++] = '\'';
  quoted_summary[length] = '\0';
  const char* const args[] = {"gdbus",
                              "call",
                              "--session",
                              "--dest",
                              "org.freedesktop.Notifications",
                              "--object-path",
                              "/org/freedesktop/Notifications",
                              "--method",
                              "org.freedesktop.Notifications.Notify",
                              "'zerudud'",
                              "0",
                              "''",
                              "'zerudud'",
                              quoted_summary,
                              "[]",
                              "{}",
                              "-1",
                              nullptr};
  platform::run_and_wait(notify_program, args);
}

// Opens `project` as a double-click does: runs the launcher beside this program, and when it
// does not start the tool, says why. Returns the launcher's status.
int open_project(const char* argument0, const char* project) {
  constexpr int kLauncherNotRun = 127;
  if (!find_launcher(argument0)) {
    platform::write(Stream::err, "zerudud-check: cannot find zerudud beside it\n");
    return kLauncherNotRun;
  }
  const char* const args[] = {launcher_path, project, nullptr};
  const int status = platform::run_and_wait(launcher_path, args);
  if (status == platform::kNotRun) {
    platform::write(Stream::err, "zerudud-check: cannot run ", launcher_path, "\n");
    return kLauncherNotRun;
  }
  if (status == kStarted) {
    return status;
  }
  muted = true;
  const int predicted = explain(launcher_path, nullptr, project);
  muted = false;
  if (predicted != status) {
    summary_length = 0;
    note("zerudud ended with status ");
    note(status);
    note(" for ");
    note(file_name(project));
    note(": ");
    note(status_meaning(status));
  }
  notify();
  return status;
}

}  // namespace

int run(int argc, char** argv) {
  const char* given_settings = nullptr;
  const char* project = nullptr;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument == "--") {
      ++at;
      break;
    }
    if (argument == "--help") {
      platform::write(Stream::out, kUsage,
                      "Explains what zerudud would do with PROJECT: where its settings file is and "
                      "what each line\nmeans, where the project's tag is, what would be started, "
                      "and the status. Starts nothing.\nExits with the status zerudud would "
                      "return.\n");
      return 0;
    }
    if (argument == "--version") {
      platform::write(Stream::out, "zerudud-check ", ZERUDUD_VERSION, "\n");
      return 0;
    }
    if (argument == "--open") {
      if (at + 1 >= argc) {
        platform::write(Stream::err, "zerudud-check: --open needs a FILE\n", kUsage);
        return kUsageError;
      }
      return open_project(argc > 0 ? argv[0] : "", argv[at + 1]);
    }
    if (argument == "--settings") {
      if (at + 1 >= argc) {
        platform::write(Stream::err, "zerudud-check: --settings needs a FILE\n", kUsage);
        return kUsageError;
      }
      given_settings = argv[++at];
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      platform::write(Stream::err, "zerudud-check: unknown option ", argument, "\n");
      platform::write(Stream::err, kUsage);
      return kUsageError;
    }
    break;
  }
  // Like the launcher, the explainer ignores the arguments after the project.
  if (at < argc) {
    project = argv[at];
  }
  const char* const argument0 = argc > 0 ? argv[0] : "";
  int status = 0;
  if (project == nullptr) {
    SettingsReport lines;
    status = explain_settings(argument0, given_settings, lines) ? 0 : kSettingsUnreadable;
    say("\nstatus ");
    say(status);
    say(status == 0 ? ": the settings file can be read\n" : ": ");
    if (status != 0) {
      say(status_meaning(status));
      say("\n");
    }
  } else {
    status = explain(argument0, given_settings, project);
  }
  flush(true);
  return status;
}

}  // namespace zerudud::check
