// The settings part of zerudud-check's report: where the settings file is, what the launcher
// makes of each of its lines, and the three tool commands.
#include "check/report.hpp"
#include "explain/families.hpp"
#include "text/slice.hpp"
#include "text/utf16_source.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

// The line without its line feed, as line_fix takes it.
std::string_view line_of(std::string_view text) {
  return text::slice(text, 0, text.find('\n'));
}

bool is_name_start(char c) {
  return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// What the rule of the slips says, the parts of the line shown byte by byte.
void say_slip(State& state, const SlipSaying& saying) {
  for (std::size_t i = 0; i < saying.count; ++i) {
    const SlipPiece& piece = saying.pieces[i];
    switch (piece.kind) {
      case SlipPiece::Kind::words:
        say(state, piece.text);
        break;
      case SlipPiece::Kind::written:
        say_shown(state, piece.text);
        break;
      case SlipPiece::Kind::number:
        say(state, piece.number);
        break;
    }
  }
}

// The note on the slip of `verdict`'s line, and where the file reads as written (`hints`), the
// hint.
void explain_slip(State& state, const LineVerdict& verdict, bool hints) {
  const LineFix fix = line_fix(verdict.kind, line_of(verdict.text));
  const Family family = verdict.family != kNoFamily ? verdict.family : meant_family(fix);
  const SlipWords said = report_words(fix, family);
  if (said.note.count != 0) {
    say(state, "          ");
    say_slip(state, said.note);
    say(state, "\n");
  }
  if (hints && said.hint.count != 0) {
    say(state, "          hint: ");
    say_slip(state, said.hint);
    say(state, "\n");
  }
}

// Slips in a command that the launcher passes on as it stands: it runs no shell, so nothing is
// expanded, and only double quotes group words.
void explain_command_hints(State& state, std::string_view command) {
  bool expands = false;
  for (std::size_t at = 0; at < command.size() && !expands; ++at) {
    const char c = command[at];
    const char next = at + 1 < command.size() ? command[at + 1] : '\0';
    const bool word_start = at == 0 || is_blank(command[at - 1]) || command[at - 1] == '"';
    expands = (c == '~' && word_start) || (c == '$' && (next == '{' || is_name_start(next))) ||
              (c == '%' && is_name_start(next) && command.find('%', at + 1) != command.npos);
  }
  if (expands) {
    say(state,
        "          hint: zerudud runs no shell, so ~, $NAME and %NAME% are passed on as they "
        "stand; write the path in full\n");
  }
  const std::size_t quote = command.find('\'');
  if (quote != std::string_view::npos && (quote == 0 || is_blank(command[quote - 1]))) {
    say(state,
        "          hint: single quotes are no quotes for zerudud; group a path that holds "
        "blanks in double quotes\n");
  }
}

// What the launcher makes of the line of `verdict`, on the line that names it.
void say_verdict(State& state, const LineVerdict& verdict) {
  switch (verdict.kind) {
    case LineKind::comment:
      say(state, "comment\n");
      return;
    case LineKind::tool_command:
      say(state, "tool command for ");
      say(state, family_entry(verdict.family).key);
      say(state, ": ");
      say_quoted(state, verdict.value);
      say(state, "\n");
      return;
    case LineKind::other_key:
      say(state, "path line for the unknown key ");
      say_quoted(state, verdict.key);
      say(state, ", passed over without a word (the keys are ");
      list_families(FamilyName::key, ", ", " and ", [&](std::string_view key) { say(state, key); });
      say(state, ", in capitals)\n");
      return;
    case LineKind::no_separator:
      say(state, "path line without the separator \" = \", passed over without a word\n");
      return;
    case LineKind::bad_line:
      say(state, "bad line, reported\n");
      return;
    case LineKind::too_long:
      say(state, "too long (");
      say(state, static_cast<long long>(verdict.text.size()));
      say(state, " characters read; at most ");
      say(state, static_cast<long long>(kMaxSettingsLine));
      say(state, " with the line feed), reported\n");
      return;
  }
}

// What else the report knows of a tool command: slips of the command itself, where the file
// reads as written (`hints`), the rest of a line cut at a control character, and the line it
// replaces.
void explain_tool_command(State& state, const LineVerdict& verdict, bool hints) {
  if (hints) {
    explain_command_hints(state, verdict.value);
  }
  if (verdict.value_cut) {
    const std::size_t stop =
        static_cast<std::size_t>(verdict.value.data() - verdict.text.data()) + verdict.value.size();
    say(state, "          the command ends at the control character ");
    say_quoted(state, text::slice(verdict.text, stop, 1));
    say(state, "; the rest of the line, ");
    say_quoted(state,
               text::slice(verdict.text, stop + 1,
                           verdict.text.size() - stop - 1 - (verdict.text.back() == '\n' ? 1 : 0)));
    say(state, ", is not part of it\n");
  }
  if (verdict.replaces != 0) {
    say(state, "          replaces line ");
    say(state, verdict.replaces);
    say(state, ", which set ");
    say(state, family_entry(verdict.family).key);
    say(state, " before\n");
  }
}

void explain_line(State& state, const LineVerdict& verdict) {
  state.settings_lines = verdict.number;
  // In a file read in the wrong form no line is what was written, and a hint would mislead.
  const bool hints = unread_settings_form(utf16_sign_of(state.settings_start)).empty();
  say(state, "  line ");
  say(state, verdict.number);
  say(state, ": ");
  say_verdict(state, verdict);
  explain_slip(state, verdict, hints);
  if (verdict.kind == LineKind::tool_command) {
    explain_tool_command(state, verdict, hints);
  }
}

// A settings file saved as UTF-16 in a form that zerudud reads byte for byte, in which no line
// reads as written. Its first bytes, as the run read them, tell.
void explain_unread_encoding(State& state) {
  const std::string_view form = unread_settings_form(utf16_sign_of(state.settings_start));
  if (form.empty()) {
    return;
  }
  say(state, "  the file looks like ");
  say(state, form);
  say(state, ", which zerudud reads as bytes, so no line reads as written\n");
  say(state, "          hint: save the file as UTF-8\n");
}

// What the file's first bytes tell, and the heading of its lines: said once the run has read
// those bytes, before the first line, or at the end of an empty file.
void begin_settings_lines(State& state) {
  if (state.settings_lines_due) {
    state.settings_lines_due = false;
    explain_unread_encoding(state);
    say(state, "\nSettings lines\n");
  }
}

void say_tool_commands(State& state, const Settings& settings) {
  say(state, "\nTool commands\n");
  for (const FamilyEntry& entry : kFamilies) {
    say(state, "  ");
    say(state, entry.key);
    say(state, entry.key.size() == 3 ? ":  " : ": ");
    const std::string_view command = tool_command(settings, entry.family);
    if (command.empty()) {
      say(state, "none configured\n");
    } else {
      say_shown(state, command);
      say(state, "\n");
    }
  }
}

// The places the lookup tried, in its order: the user's own file, the folder of argument 0 (or the
// running executable's, where argument 0 names none), the running executable's own folder.
struct Place {
  const char* path;
  SettingsPlace place;
  bool read;
  bool second = false;  // the running executable's own folder, after argument 0's
};

// Where the place is, in a few words after the path that heads the report.
void say_where(State& state, const Place& place, const char* argument0) {
  switch (place.place) {
    case SettingsPlace::user_folder:
      say(state, "  your own settings file, which zerudud reads before any other\n");
      return;
    case SettingsPlace::argument0_folder:
      say(state, "  in the folder of the path zerudud is started by, ");
      say_quoted(state, argument0);
      say(state, "\n");
      return;
    case SettingsPlace::executable_folder:
    case SettingsPlace::none:
      if (place.second) {
        say(state, "  in the running executable's own folder: the path zerudud is started by, ");
        say_quoted(state, argument0);
        say(state, ", is a link to it, or names another folder\n");
        return;
      }
      say(state, "  in the running executable's folder: the path zerudud is started by, ");
      say_quoted(state, argument0);
      say(state, ", names no folder, or one too long\n");
      return;
  }
}

// The places that `lookup` looked at, in its order, into `places`. Returns how many.
std::size_t places_looked_at(const SettingsLookup& lookup, Place (&places)[3]) {
  std::size_t count = 0;
  if (lookup.user != nullptr) {
    places[count++] = {lookup.user, SettingsPlace::user_folder,
                       lookup.opened == SettingsPlace::user_folder};
  }
  if (lookup.first_place != SettingsPlace::none) {
    places[count++] = {lookup.first, lookup.first_place,
                       lookup.opened == lookup.first_place && !lookup.looked_second};
  }
  if (lookup.looked_second) {
    places[count++] = {lookup.second, SettingsPlace::executable_folder,
                       lookup.opened == SettingsPlace::executable_folder, true};
  }
  return count;
}

// The place that heads the report: the one read, else the one the lookup failed on (else the
// first). `count` when there is none.
std::size_t head_place(const SettingsLookup& lookup, const Place* places, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (places[i].read) {
      return i;
    }
  }
  const char* const failed = failed_settings_path(lookup);
  std::size_t head = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (places[i].path == failed) {
      head = i;
    }
  }
  return head;
}

// That argument 0 gives no folder with room for the settings file's name.
void say_no_room(State& state, const char* argument0) {
  say(state, "the path zerudud is started by, ");
  say_quoted(state, argument0);
  say(state, ", gives no folder whose path leaves room for \"");
  say(state, kSettingsFileName);
  say(state, "\" (");
  say(state, static_cast<long long>(kSettingsPathSize - 1));
  say(state, " characters at most)");
}

// The places other than the head, in the order looked at, each with why it was passed over.
void say_passed_over(State& state, const Place* places, std::size_t count, std::size_t head) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i == head) {
      continue;
    }
    const Place& place = places[i];
    // The user's own file comes first, and is passed over only where it is not there.
    if (place.place == SettingsPlace::user_folder) {
      say(state, "  no file of your own at ");
      say_full_path(state, place.path);
      say(state, "\n");
      continue;
    }
    say(state, i < head ? "  before it, zerudud looked " : "  then zerudud looked ");
    say(state, place.place == SettingsPlace::argument0_folder
                   ? "in the folder of the path it is started by: "
               : place.second ? "in the running executable's own folder: "
                              : "in the running executable's folder: ");
    say_full_folder(state, place.path);
    say(state, ": ");
    say_open_failure(state, place.path);
    say(state, "\n");
  }
}

// The lookup, headed by the file read, or the one that failed: the user's own file that is there
// and does not open, else the first place looked at. The other places follow in the order looked
// at, each with why it was passed over.
void explain_lookup(State& state, const SettingsLookup& lookup, const char* argument0) {
  Place places[3];
  const std::size_t count = places_looked_at(lookup, places);
  std::size_t head = head_place(lookup, places, count);
  const bool read = head != count && places[head].read;
  if (count == 0 || (!read && lookup.first_place == SettingsPlace::none && !lookup.looked_second &&
                     !lookup.user_unreadable)) {
    // No folder for the file beside the launcher, and none read.
    say(state, "none\n  ");
    say_no_room(state, argument0);
    say(state, ", and the running executable's folder is unknown\n");
    head = count;
  } else {
    say_full_folder(state, places[head].path);
    say(state, "\n");
    say_where(state, places[head], argument0);
    if (!read) {
      say(state, "  cannot be read: ");
      say_open_failure(state, places[head].path);
      say(state, "\n");
    }
    if (lookup.user_unreadable) {
      say(state,
          "  hint: zerudud reads no other settings file while this one is there; let yourself "
          "read it, or remove it\n");
    }
  }
  if (lookup.first_place == SettingsPlace::none && lookup.looked_second && head != count) {
    say(state, "  ");
    say_no_room(state, argument0);
    say(state, "\n");
  }
  say_passed_over(state, places, count, head);
}

}  // namespace

void explain_settings_found(State& state, const Facts& facts, const char* argument0) {
  const SettingsLookup* const lookup = facts.lookup;
  say(state, "Settings file: ");
  if (lookup == nullptr) {
    say_full_path(state, facts.settings_path);
    say(state, "\n  given with --settings\n");
    if (!facts.settings_read) {
      say(state, "  cannot be read: ");
      say_open_failure(state, facts.settings_path);
      say(state, "\n");
    }
  } else {
    explain_lookup(state, *lookup, argument0);
  }
  if (facts.settings_read) {
    // A package may keep the file elsewhere (/etc) and leave a link beside the launcher.
    const bool linked = platform::link_target(facts.settings_path, state.buffers.link_path,
                                              sizeof state.buffers.link_path) == 0;
    if (linked) {
      say(state, "  a symbolic link to ");
      say(state, state.buffers.link_path);
    }
    const char* const own = own_settings_to_make(facts);
    if (linked) {
      say(state, own == nullptr ? ": that is the file to edit\n" : "\n");
    }
    if (own != nullptr) {
      say(state, "  hint: you may not change this file; copy it to ");
      say_full_path(state, own);
      say(state, " and edit the copy, which zerudud reads first\n");
    }
    state.settings_lines_due = true;
  }
}

const char* own_settings_to_make(const Facts& facts) {
  const SettingsLookup* const lookup = facts.lookup;
  if (!facts.settings_read || lookup == nullptr || lookup->user == nullptr ||
      lookup->opened == SettingsPlace::user_folder || platform::may_change(facts.settings_path)) {
    return nullptr;
  }
  return lookup->user;
}

void take_settings_bytes(State& state, std::string_view bytes) {
  keep_start(state.settings_start, bytes);
}

void explain_settings_line(State& state, const LineVerdict& verdict) {
  begin_settings_lines(state);
  explain_line(state, verdict);
}

void explain_settings_read(State& state, const Settings& settings) {
  begin_settings_lines(state);
  if (state.settings_lines == 0) {
    say(state, "  none: the file is empty\n");
  }
  say_tool_commands(state, settings);
}

}  // namespace zerudud::check
