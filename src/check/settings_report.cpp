// The settings part of zerudud-check's report: where the settings file is, what the launcher
// makes of each of its lines, and the three tool commands.
#include "check/report.hpp"
#include "text/slice.hpp"
#include "text/utf16_source.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

SettingsInput settings_file;
Settings settings;
SettingsLookup lookup;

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

SettingsSeen explain_settings(const char* argument0, const char* given) {
  SettingsSeen seen;
  seen.settings = &settings;
  seen.lookup = given == nullptr ? &lookup : nullptr;
  SettingsReport lines;
  say("Settings file: ");
  const char* path = given;
  bool opened = false;
  if (given != nullptr) {
    say_full_path(given);
    say("\n  given with --settings\n");
    opened = open_settings_file(given, settings_file) == 0;
    if (!opened) {
      say("  cannot be read: ");
      say_open_failure(given);
      say("\n");
    }
  } else {
    opened = open_settings(argument0, settings_file, lookup) == 0;
    if (lookup.first_place == SettingsPlace::none) {
      say("none\n  argument 0, ");
      say_quoted(argument0);
      say(", gives no folder whose path leaves room for \"ZERUDUD.ini\" (511 characters at "
          "most), and the running executable's folder is unknown\n");
      return seen;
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
    return seen;
  }
  explain_unread_encoding(path);
  say("\nSettings lines\n");
  read_settings(settings_file.reader, settings, {explain_line, &lines});
  close_settings_file(settings_file);
  if (lines.lines == 0) {
    say("  none: the file is empty\n");
  }
  say_tool_commands(settings);
  seen.read = true;
  seen.path = path;
  return seen;
}

}  // namespace zerudud::check
