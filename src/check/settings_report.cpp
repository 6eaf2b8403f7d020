// The settings part of zerudud-check's report: where the settings file is, what the launcher
// makes of each of its lines, and the three tool commands.
#include "check/report.hpp"
#include "explain/families.hpp"
#include "text/slice.hpp"
#include "text/utf16_source.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

struct SettingsReport {
  int set_by[kFamilyCount] = {};  // the line that last set each family's command
  int lines = 0;
};

SettingsReport line_report;
char link_path[platform::kPathBytes];

void say_text(std::string_view text) {
  say(text);
}

// The line without its line feed, as line_fix takes it.
std::string_view line_of(std::string_view text) {
  return text::slice(text, 0, text.find('\n'));
}

void explain_bad_line(std::string_view text) {
  switch (line_fix(LineKind::bad_line, line_of(text)).slip) {
    case LineSlip::blank_line:
      say("          hint: a blank line is a bad line; delete it, or start it with \"#\"\n");
      return;
    case LineSlip::blanks_before_prefix:
      say("          hint: a path line begins in the first column; remove the blanks before \"");
      say(kPathLinePrefix);
      say("\"\n");
      return;
    case LineSlip::prefix_case:
      say("          hint: the prefix is \"");
      say(kPathLinePrefix);
      say("\" in capitals\n");
      return;
    case LineSlip::no_key:
      say("          hint: a key must follow \"");
      say(kPathLinePrefix);
      say("\"\n");
      return;
    default:
      say("          hint: a line is a comment (\"#\" first) or \"");
      say(kPathLinePrefix);
      say("<key>");
      say(kSeparator);
      say("<command>\"\n");
      return;
  }
}

bool is_name_start(char c) {
  return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// A path line without " = " that holds an '=': the line as it was meant, the first '=' with
// exactly one blank on each side (ZUD_OVOD_TOLV=tool, ZUD_OVOD_TOLV =tool, tabs around '=').
void explain_missing_separator(std::string_view text) {
  const LineFix fix = line_fix(LineKind::no_separator, line_of(text));
  if (fix.slip != LineSlip::separator_blanks) {
    return;
  }
  say("          hint: the separator is a blank, \"=\" and a blank, exactly: write \"");
  say_shown(fix.meant_key);
  say(kSeparator);
  say_shown(fix.meant_command);
  say("\"\n");
}

// Slips in a command that the launcher passes on as it stands: it runs no shell, so nothing is
// expanded, and only double quotes group words.
void explain_command_hints(std::string_view command) {
  bool expands = false;
  for (std::size_t at = 0; at < command.size() && !expands; ++at) {
    const char c = command[at];
    const char next = at + 1 < command.size() ? command[at + 1] : '\0';
    const bool word_start = at == 0 || is_blank(command[at - 1]) || command[at - 1] == '"';
    expands = (c == '~' && word_start) || (c == '$' && (next == '{' || is_name_start(next))) ||
              (c == '%' && is_name_start(next) && command.find('%', at + 1) != command.npos);
  }
  if (expands) {
    say("          hint: zerudud runs no shell, so ~, $NAME and %NAME% are passed on as they "
        "stand; write the path in full\n");
  }
  const std::size_t quote = command.find('\'');
  if (quote != std::string_view::npos && (quote == 0 || is_blank(command[quote - 1]))) {
    say("          hint: single quotes are no quotes for zerudud; group a path that holds "
        "blanks in double quotes\n");
  }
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
      explain_command_hints(verdict.value);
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
      say(", passed over without a word (the keys are ");
      list_families(FamilyName::key, ", ", " and ", say_text);
      say(", in capitals)\n");
      return;
    case LineKind::no_separator:
      say("path line without the separator \" = \", passed over without a word\n");
      explain_missing_separator(verdict.text);
      return;
    case LineKind::bad_line:
    case LineKind::too_long: {
      if (verdict.kind == LineKind::bad_line) {
        say("bad line, reported\n");
      } else {
        say("too long (");
        say(static_cast<long long>(verdict.text.size()));
        say(" characters read; at most ");
        say(static_cast<long long>(kMaxSettingsLine));
        say(" with the line feed), reported\n");
      }
      if (verdict.kind == LineKind::bad_line) {
        explain_bad_line(verdict.text);
      }
      return;
    }
  }
}

// A settings file saved as UTF-16 in a form that zerudud reads byte for byte, in which no line
// reads as written. Only the start of the file tells, so it is read once more here.
void explain_unread_encoding(const char* path) {
  platform::File file;
  if (platform::open_for_reading(path, file) != 0) {
    return;
  }
  char start[16];
  std::size_t held = 0;
  for (long got = 0; held < sizeof start &&
                     (got = platform::read(file, start + held, sizeof start - held)) > 0;) {
    held += static_cast<std::size_t>(got);
  }
  platform::close(file);
  const char* form = nullptr;
  switch (text::unread_encoding(std::string_view(start, held))) {
    case text::UnreadEncoding::none:
      return;
    case text::UnreadEncoding::utf16_big_endian:
      form = "UTF-16 big-endian (it begins with the byte-order mark FE FF)";
      break;
    case text::UnreadEncoding::utf16_little_no_mark:
      form = "UTF-16 little-endian without a byte-order mark";
      break;
    case text::UnreadEncoding::utf16_big_no_mark:
      form = "UTF-16 big-endian without a byte-order mark";
      break;
  }
  say("  the file looks like ");
  say(form);
  say(", which zerudud reads as bytes, so no line reads as written\n");
  say("          hint: save the file as UTF-8\n");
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

}  // namespace

void explain_settings_found(const Facts& facts, const char* argument0) {
  const SettingsLookup* const lookup = facts.lookup;
  say("Settings file: ");
  if (lookup == nullptr) {
    say_full_path(facts.settings_path);
    say("\n  given with --settings\n");
    if (!facts.settings_read) {
      say("  cannot be read: ");
      say_open_failure(facts.settings_path);
      say("\n");
    }
  } else if (lookup->first_place == SettingsPlace::none && !lookup->looked_second) {
    say("none\n  argument 0, ");
    say_quoted(argument0);
    say(", gives no folder whose path leaves room for \"");
    say(kSettingsFileName);
    say("\" (");
    say(static_cast<long long>(kSettingsPathSize - 1));
    say(" characters at most), and the running executable's folder is unknown\n");
  } else {
    if (lookup->first_place == SettingsPlace::none) {
      say("none in the folder of argument 0, ");
      say_quoted(argument0);
      say(": its path leaves no room for \"");
      say(kSettingsFileName);
      say("\" (");
      say(static_cast<long long>(kSettingsPathSize - 1));
      say(" characters at most)\n");
    } else {
      say_full_folder(lookup->first);
      say("\n  ");
      if (lookup->first_place == SettingsPlace::argument0_folder) {
        say("in the folder of argument 0, ");
        say_quoted(argument0);
        say("\n");
      } else {
        say("in the running executable's folder: argument 0, ");
        say_quoted(argument0);
        say(", names no folder, or one too long\n");
      }
      if (lookup->opened != lookup->first_place || lookup->looked_second) {
        say("  cannot be read: ");
        say_open_failure(lookup->first);
        say("\n");
      }
    }
    if (lookup->looked_second) {
      say("  then looked in the running executable's own folder: ");
      say_full_folder(lookup->second);
      say("\n");
      if (!facts.settings_read) {
        say("  cannot be read: ");
        say_open_failure(lookup->second);
        say("\n");
      }
    }
  }
  if (facts.settings_read) {
    // A package may keep the file elsewhere (/etc) and leave a link beside the launcher.
    if (platform::link_target(facts.settings_path, link_path, sizeof link_path) == 0) {
      say("  a symbolic link to ");
      say(link_path);
      say(": that is the file to edit\n");
    }
    explain_unread_encoding(facts.settings_path);
    say("\nSettings lines\n");
  }
}

void explain_settings_line(const LineVerdict& verdict) {
  explain_line(&line_report, verdict);
}

void explain_settings_read(const Settings& settings) {
  if (line_report.lines == 0) {
    say("  none: the file is empty\n");
  }
  say_tool_commands(settings);
}

}  // namespace zerudud::check
