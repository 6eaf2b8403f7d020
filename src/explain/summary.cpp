/*
 * Builds the one sentence that tells a user why a run of zerudud failed and what to change,
 * written into a caller's fixed-size char buffer. summarize picks a branch by the outcome's
 * status, and each helper appends phrases to a Sentence, which cuts an overlong text with "...".
 * Naming the settings file sets a flag that appends, at the end, a hint to copy that file where
 * the user may edit it. note_line gathers, per family, the settings line most likely meant to set
 * a tool, and see_open_failures records why the project or settings file did not open; summarize
 * reads both kinds of record from the Outcome. Start failures go through start_fix and
 * say_start_fix, so the wording matches the report's.
 */
#include "explain/summary.hpp"

#include <cstring>

#include "explain/families.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"
#include "text/decimal.hpp"
#include "text/slice.hpp"

namespace zerudud {

namespace {

// The sentence being written: a text too long for `out` ends in "..." and takes no more.
struct Sentence {
  // The caller's buffer. size must be at least 4: the last four bytes are kept for "..." and its
  // terminator.
  char* out;
  std::size_t size;
  // Characters written so far, not counting the terminator. Once the text is cut it is room + 3,
  // and from then on it no longer changes.
  std::size_t length = 0;
  // Set by note_settings_file. summarize uses it to decide whether to add the hint to copy the
  // file.
  bool named_settings = false;  // the sentence names the settings file to edit

  // Appends text and ends the sentence with a terminator. Example: with size 10, room is 6, so an
  // 8-character text keeps 6 characters and then writes "...\0" at 6..9, leaving length 9. Any
  // later call sees length > room and adds nothing. A text that ends exactly at room gets no "..."
  // until something more is noted.
  void note(std::string_view text) {
    const std::size_t room = size - 4;
    for (const char c : text) {
      if (length == room) {
        std::memcpy(out + room, "...", 4);
        length = room + 3;
        return;
      }
      if (length > room) {
        return;
      }
      out[length++] = c;
    }
    out[length] = '\0';
  }

  // Writes the number in decimal through text::decimal, using a stack buffer of
  // text::kDecimalSize.
  void note(long long number) {
    char digits[text::kDecimalSize];
    note(text::decimal(number, digits));
  }
};

// The file name of `path`, without its folder.
std::string_view base_name(std::string_view path) {
  // Drops the leading platform::directory_length(path) characters, which leaves only the name
  // after the last folder.
  return text::slice(path, platform::directory_length(path));
}

// One buffer shared by every note_path call. Each call overwrites it, and its contents are copied
// into the sentence before the next call.
char shown_path[platform::kPathBytes];

// A path as the user finds it: in full, and for the settings file, past a link.
void note_path(Sentence& sentence, const char* path) {
  // A zero result from platform::full_path means the expanded path was written to shown_path.
  // Otherwise the path is shown as it was given.
  if (platform::full_path(path, shown_path, sizeof shown_path) == 0) {
    sentence.note(shown_path);
  } else {
    sentence.note(path);
  }
}

// A link beside the launcher is not the file to edit: the file it leads to is.
void note_settings_file(Sentence& sentence, const char* settings_path,
                        const char* settings_target) {
  sentence.named_settings = true;
  // A null path means no settings file was read, so only the bare file name can be given. A known
  // link target is shown as it stands, without being expanded again.
  if (settings_path == nullptr) {
    sentence.note(kSettingsFileName);
  } else if (settings_target != nullptr) {
    sentence.note(settings_target);
  } else {
    note_path(sentence, settings_path);
  }
}

// The key as it begins a settings line: the line prefix followed by the family's key.
void note_key(Sentence& sentence, Family family) {
  sentence.note(kPathLinePrefix);
  sentence.note(family_entry(family).key);
}

void note_settings_unreadable(Sentence& sentence, const SettingsLookup* lookup) {
  // An unreadable user file gets its own message, because it blocks every other settings file.
  if (lookup != nullptr && lookup->user_unreadable) {
    sentence.note("Your own settings file ");
    note_path(sentence, lookup->user);
    sentence.note(
        " cannot be read, and zerudud reads no other while it is there: let yourself read it, "
        "or remove it");
    return;
  }
  sentence.note("No settings file was found: zerudud looked for ");
  if (lookup == nullptr) {
    sentence.note("the file given");
    return;
  }
  if (lookup->user != nullptr) {
    // The user's own file is the one that a user without root can always make.
    note_path(sentence, lookup->user);
    sentence.note(", then ");
  }
  // A folder counts only when its path is non-empty, and the second folder also only when it was
  // actually looked in.
  const bool first = lookup->first[0] != '\0';
  const bool second = lookup->looked_second && lookup->second[0] != '\0';
  // Here no folder is known, so the sentence names only the file name and how to make zerudud find
  // its folder.
  if (!first && !second) {
    sentence.note(kSettingsFileName);
    sentence.note(
        " but could not tell its own folder, where the file belongs; start zerudud by "
        "its full path");
    return;
  }
  if (first) {
    note_path(sentence, lookup->first);
  }
  if (first && second) {
    sentence.note(" and ");
  }
  if (second) {
    note_path(sentence, lookup->second);
  }
  // When a user file exists, that is the one the user is told to create. Otherwise the advice
  // depends on whether one folder or two were listed.
  if (lookup->user != nullptr) {
    sentence.note("; create ");
    note_path(sentence, lookup->user);
    sentence.note(", with a line for each of your tools");
    return;
  }
  sentence.note(first && second ? "; create it in either folder, with a line for each of your tools"
                                : "; create it there, with a line for each of your tools");
}

// A project without a tag that holds what a person may take for one, or is saved as UTF-16: the
// first look-alike with the tag to write, or the form to save it in. Returns whether it said so.
bool note_look_alike(Sentence& sentence, std::string_view name, const LookAlikes* search) {
  // Returns false without writing anything, so note_no_tag gives the general message.
  if (search == nullptr) {
    return false;
  }
  sentence.note("The project ");
  sentence.note(name);
  // The UTF-16 check comes before any look-alike, because the zero bytes would keep any tag from
  // being found.
  if (utf16_sign_of(search->start) != text::Utf16Sign::none) {
    sentence.note(" is saved as UTF-16, whose zero bytes hide every tag: save it as UTF-8");
    sentence.note(platform::windows_conventions() ? " (or ANSI)" : "");
    return true;
  }
  // With no look-alikes, "The project <name>" is erased by resetting the whole sentence. This
  // relies on note_no_tag being the first writer, as it is in summarize.
  if (search->count == 0) {
    sentence.length = 0;
    sentence.out[0] = '\0';
    return false;
  }
  // Only the first look-alike is reported: its line, its text as shown, and the exact tag to write
  // instead.
  const LookAlike& first = search->found[0];
  sentence.note(" names no tool: line ");
  sentence.note(static_cast<long long>(first.line));
  sentence.note(" holds \"");
  sentence.note(std::string_view(first.shown, first.shown_length));
  sentence.note(first.kind == LookAlikeKind::blank_after_cpu
                    ? "\", and a blank after \"<cpu>\" makes no tag: write \""
                    : "\", and tags match only in their exact letter case: write \"");
  sentence.note(meant_tag(first));
  sentence.note("\"");
  return true;
}

// What a settings file in an unread form is to be saved as, in the report's words too.
constexpr std::string_view kSettingsEncodingFix = "UTF-8";

// A settings file that is there and does not open, why, and what to do.
void note_settings_refused(Sentence& sentence, const Outcome& outcome) {
  sentence.note("The settings file ");
  note_path(sentence, outcome.failed_settings);
  // Every OpenFailure value has a case and returns. summarize sends here only failures other than
  // missing and none.
  switch (outcome.settings_failure) {
    case platform::OpenFailure::folder:
      sentence.note(" is a folder: remove it, and make ");
      sentence.note(kSettingsFileName);
      sentence.note(" a file with a line for each of your tools");
      return;
    case platform::OpenFailure::in_use:
      sentence.note(" is open in another program that lets no one read it: close it there");
      return;
    case platform::OpenFailure::no_permission:
      sentence.note(platform::windows_conventions()
                        ? " cannot be read: you may not read it; ask for leave to read it"
                        : " cannot be read: you may not read it; let everyone read it "
                          "(chmod a+r), or ask its owner to");
      return;
    case platform::OpenFailure::none:
    case platform::OpenFailure::missing:
    case platform::OpenFailure::too_long:
    case platform::OpenFailure::other:
      sentence.note(" cannot be read");
      return;
  }
}

// What the rule of the slips says, as it says it.
void note_slip(Sentence& sentence, const SlipSaying& saying) {
  // Pieces are written in order. Number pieces go through the decimal overload, and all others are
  // written as text.
  for (std::size_t i = 0; i < saying.count; ++i) {
    const SlipPiece& piece = saying.pieces[i];
    if (piece.kind == SlipPiece::Kind::number) {
      sentence.note(piece.number);
    } else {
      sentence.note(piece.text);
    }
  }
}

// The line that keeps `family` from its tool, and how to write it.
void note_line_fix(Sentence& sentence, const LineNote& note, Family family,
                   const char* settings_path, const char* settings_target) {
  sentence.note("Line ");
  sentence.note(static_cast<long long>(note.number));
  sentence.note(" of ");
  note_settings_file(sentence, settings_path, settings_target);
  // The settings line's kind and text select the rule. The line's full length and whether it ended
  // in a newline are passed on with it.
  const SlipWords said =
      sentence_words(line_fix(note.kind, note.text), family, note.length, note.whole);
  sentence.note(" ");
  note_slip(sentence, said.message);
  sentence.note(": ");
  note_slip(sentence, said.fix);
}

// Lets say_start_fix, which takes a C-style callback, write into a Sentence. The context must
// point to a Sentence.
void put_noted(void* context, std::string_view text) {
  static_cast<Sentence*>(context)->note(text);
}

// Where the command of a start that failed is set, and what to write there instead, in the
// report's words; without a fix that the command and the system's answer tell, the command line
// as it was.
void note_start_fix(Sentence& sentence, const Facts& /*facts*/, const Plan& plan,
                    const Outcome& outcome, const char* settings_path) {
  const StartFix fix = start_fix(plan.tool_command, outcome.start, platform::windows_conventions());
  // Families are numbered from 1, so family - 1 indexes the per-family arrays. 0 means the
  // command's line is not known, and then no "Line N of ..." is written.
  const int line = outcome.notes != nullptr ? outcome.notes->command_lines[plan.family - 1] : 0;
  // When there is neither a slip nor a "%1", no fix can be given, so the sentence ends by showing
  // the command line it tried.
  if (fix.slip == StartSlip::none && !fix.names_project_too) {
    sentence.note("; the command line was ");
    sentence.note(plan.command_line);
    return;
  }
  sentence.note(". ");
  if (line != 0) {
    sentence.note("Line ");
    sentence.note(static_cast<long long>(line));
    sentence.note(" of ");
    note_settings_file(sentence, settings_path, outcome.settings_target);
    sentence.note(" (");
    note_key(sentence, plan.family);
    sentence.note("): ");
  }
  // A slip wins over "%1": kPercentOneFix is written only when no slip was found.
  if (fix.slip != StartSlip::none) {
    say_start_fix(fix, plan.family, plan.tool_command, put_noted, &sentence);
  } else {
    sentence.note(kPercentOneFix);
  }
}

}  // namespace

void note_line(const LineVerdict& verdict, SettingsNotes& notes) {
  // The line's text up to its first newline, which is what note.text stores.
  const std::string_view line = text::slice(verdict.text, 0, verdict.text.find('\n'));
  Family family = verdict.family;
  if (verdict.kind == LineKind::tool_command) {
    // Records every command line for the family, so a later one overwrites an earlier one.
    notes.command_lines[family - 1] = verdict.number;
    LineNote& note = notes.lines[family - 1];
    // A slip stays the reason: the user meant that line, not an empty one.
    if (note.number != 0 && note.kind != LineKind::tool_command) {
      return;
    }
    if (!verdict.value.empty()) {
      note.number = 0;
      return;
    }
  } else if (verdict.kind == LineKind::comment) {
    return;
  } else {
    // Any other line kind counts only if its fix points to a family. A family that already holds a
    // slip keeps the first slip, though an empty-command note may be replaced.
    family = meant_family(line_fix(verdict.kind, line));
    if (family == kNoFamily || (notes.lines[family - 1].number != 0 &&
                                notes.lines[family - 1].kind != LineKind::tool_command)) {
      return;
    }
  }
  LineNote& note = notes.lines[family - 1];
  note.number = verdict.number;
  note.kind = verdict.kind;
  note.length = verdict.text.size();
  // whole tells whether the line ended with a newline. length is the full text size, newline
  // included.
  note.whole = !verdict.text.empty() && verdict.text.back() == '\n';
  // At most kMaxSettingsLine bytes are copied, and the terminator is written after them, so
  // note.text must hold kMaxSettingsLine + 1 bytes.
  const std::size_t kept = line.size() < kMaxSettingsLine ? line.size() : kMaxSettingsLine;
  std::memcpy(note.text, line.data(), kept);
  note.text[kept] = '\0';
}

namespace {

// A project file that did not open, and why.
void note_project_unreadable(Sentence& sentence, std::string_view name,
                             platform::OpenFailure failure) {
  sentence.note("The project file ");
  sentence.note(name);
  switch (failure) {
    case platform::OpenFailure::folder:
      sentence.note(" is a folder, not a file: open the project file in it");
      return;
    case platform::OpenFailure::in_use:
      sentence.note(
          " is open in another program that lets no one read it: close it there, then "
          "open it again");
      return;
    case platform::OpenFailure::no_permission:
      sentence.note(" may not be read by you: ask its owner for leave to read it");
      return;
    case platform::OpenFailure::none:
    case platform::OpenFailure::missing:
    case platform::OpenFailure::too_long:
    case platform::OpenFailure::other:
      sentence.note(" cannot be opened: check that it still exists and that you may read it");
      return;
  }
}

void note_no_tag(Sentence& sentence, std::string_view name, const Outcome& outcome) {
  if (note_look_alike(sentence, name, outcome.look_alikes)) {
    return;
  }
  sentence.note("The project ");
  sentence.note(name);
  sentence.note(" names no tool: zerudud looks in its text for ");
  // Names every family's tag, joined as "a, b or c".
  list_families(FamilyName::tag, ", ", " or ", [&](std::string_view text) { sentence.note(text); });
  sentence.note(", written exactly so, and found none; add the one for its tool");
}

// A family without a tool: the settings file in a form that no line reads as written, else the
// line meant to set the tool, else the line to add.
void note_no_tool(Sentence& sentence, std::string_view name, const Plan& plan,
                  const Outcome& outcome, const char* settings_path) {
  // A form here means a UTF-16 encoding that reads as bytes. That explains every missing line at
  // once, so it is checked before any single line.
  if (const std::string_view form = unread_settings_form(outcome.settings_sign); !form.empty()) {
    note_settings_file(sentence, settings_path, outcome.settings_target);
    sentence.note(" is saved as ");
    sentence.note(form);
    sentence.note(", which zerudud reads as bytes, so no line reads as written: save it as ");
    sentence.note(kSettingsEncodingFix);
    return;
  }
  // A noted line for the family comes next. Only when no line was noted is the user told to add
  // one.
  if (outcome.notes != nullptr && outcome.notes->lines[plan.family - 1].number != 0) {
    note_line_fix(sentence, outcome.notes->lines[plan.family - 1], plan.family, settings_path,
                  outcome.settings_target);
    return;
  }
  sentence.note("No tool is set for ");
  sentence.note(family_entry(plan.family).key);
  sentence.note(" projects such as ");
  sentence.note(name);
  sentence.note(": add a line \"");
  note_key(sentence, plan.family);
  sentence.note(kSeparator);
  sentence.note("\" followed by the tool's command to ");
  note_settings_file(sentence, settings_path, outcome.settings_target);
}

// A command line too long to start, or a tool that did not start: why, and the fix.
void note_not_started(Sentence& sentence, std::string_view name, const Facts& facts,
                      const Plan& plan, const Outcome& outcome, const char* settings_path) {
  // A plan that does not start its tool here failed only on the command line's length.
  if (!plan.starts_tool) {
    sentence.note("The command line for ");
    sentence.note(name);
    sentence.note(" is too long: ");
    sentence.note(static_cast<long long>(plan.command_line_length));
    sentence.note(" characters, at most ");
    // The largest length stated is one less than platform::kCommandLineSize.
    sentence.note(static_cast<long long>(platform::kCommandLineSize - 1));
    sentence.note("; move the project to a shorter folder, or shorten the tool's path");
    return;
  }
  const StartSeen& start = outcome.start;
  sentence.note("The ");
  sentence.note(family_entry(plan.family).key);
  sentence.note(" tool for ");
  sentence.note(name);
  sentence.note(" did not start: ");
  // Checked in order: no program at all, then the system's own reason, then the found and
  // executable flags. For example, a file that was found but is not executable "cannot be run".
  if (start.program.empty()) {
    sentence.note("its command names no program");
  } else if (!start.reason.empty()) {
    sentence.note(start.program);
    sentence.note(": ");
    sentence.note(start.reason);
  } else {
    sentence.note(start.program);
    sentence.note(!start.found ? " was not found"
                               : (start.executable ? " could not be started" : " cannot be run"));
  }
  note_start_fix(sentence, facts, plan, outcome, settings_path);
}

}  // namespace

std::size_t summarize(const Facts& facts, const Plan& plan, const Outcome& outcome, char* out,
                      std::size_t size) {
  Sentence sentence{out, size};
  // Clears the buffer first, so a status with no branch returns 0 and an empty string.
  out[0] = '\0';
  const std::string_view name =
      facts.project_path != nullptr ? base_name(facts.project_path) : std::string_view();
  // Until the settings file has been read, null is passed, so every mention falls back to the bare
  // file name.
  const char* const settings_path = facts.settings_read ? facts.settings_path : nullptr;
  switch (outcome.status) {
    case kNoProjectArgument:
      sentence.note(
          "No project file was given: open a project file with zerudud, or drop one on "
          "it");
      break;
    case kProjectUnreadable:
      note_project_unreadable(sentence, name, outcome.project_failure);
      break;
    case kSettingsUnreadable:
      // The specific refusal is named only when a failed path is known, the unreadable file is not
      // the user's own, and the file is present but refused. Every other case gets the lookup
      // account.
      if (outcome.failed_settings != nullptr &&
          !(facts.lookup != nullptr && facts.lookup->user_unreadable) &&
          outcome.settings_failure != platform::OpenFailure::missing &&
          outcome.settings_failure != platform::OpenFailure::none) {
        note_settings_refused(sentence, outcome);
        break;
      }
      note_settings_unreadable(sentence, facts.lookup);
      break;
    case kNoFamilyTag:
      note_no_tag(sentence, name, outcome);
      break;
    case kNoToolConfigured:
      note_no_tool(sentence, name, plan, outcome, settings_path);
      break;
    case kToolNotStarted:
      note_not_started(sentence, name, facts, plan, outcome, settings_path);
      break;
    default:
      break;
  }
  // Added after whichever branch named the settings file, and only when a file of the user's own
  // is known.
  if (sentence.named_settings && outcome.own_settings != nullptr) {
    sentence.note("; you may not change that file: copy it to ");
    note_path(sentence, outcome.own_settings);
    sentence.note(" and edit the copy, which zerudud reads first");
  }
  // The characters written, without the terminator; this includes "..." when the text was cut.
  return sentence.length;
}

std::string_view unread_settings_form(text::Utf16Sign sign) {
  // An empty result means the file reads as written. Any other result describes the form to be
  // named to the user.
  switch (sign) {
    case text::Utf16Sign::none:
    case text::Utf16Sign::little_endian_mark:  // read as the same text in UTF-8
      return {};
    case text::Utf16Sign::big_endian_mark:
      return "UTF-16 big-endian (it begins with the byte-order mark FE FF)";
    case text::Utf16Sign::little_no_mark:
      return "UTF-16 little-endian without a byte-order mark";
    case text::Utf16Sign::big_no_mark:
      return "UTF-16 big-endian without a byte-order mark";
  }
  // Reached only for a value outside the enumerators, which is treated as readable.
  return {};
}

const char* failed_settings_path(const SettingsLookup& lookup) {
  // An unreadable user file is the one that failed, whatever the other folders hold.
  if (lookup.user_unreadable) {
    return lookup.user;
  }
  // The first folder counts only when a place was found for it, and the second only when it was
  // looked in.
  const char* const first = lookup.first_place != SettingsPlace::none ? lookup.first : nullptr;
  const char* const second = lookup.looked_second ? lookup.second : nullptr;
  // The second folder is tried before the first. The first path that exists but does not open is
  // returned, and the reason text is thrown away. Example: a missing second file and a first that
  // is a folder give the first.
  for (const char* const path : {second, first}) {
    char reason[256];
    if (path != nullptr &&
        platform::why_not_opened(path, reason, sizeof reason) != platform::OpenFailure::missing) {
      return path;
    }
  }
  // When neither refuses, the first is preferred over the second, and the result may be null.
  return first != nullptr ? first : second;
}

void see_open_failures(const Facts& facts, Outcome& outcome) {
  char reason[256];
  // A project that was given but did not open keeps the settings unexamined. Settings failures are
  // looked into only once the project has opened.
  if (facts.project_argument && !facts.project_opened) {
    outcome.project_failure = platform::why_not_opened(facts.project_path, reason, sizeof reason);
  } else if (facts.project_opened && !facts.settings_read && facts.lookup != nullptr) {
    outcome.failed_settings = failed_settings_path(*facts.lookup);
    if (outcome.failed_settings != nullptr) {
      outcome.settings_failure =
          platform::why_not_opened(outcome.failed_settings, reason, sizeof reason);
    }
  }
}

// Names the place in the platform's file manager where the checking tool is offered.
std::string_view explain_pointer() {
  return platform::windows_conventions()
             ? "For the whole story, right-click the project and choose \"Explain with "
               "zerudud-check\""
             : "For the whole story, open the project with \"Explain with zerudud-check\" (under "
               "Open With)";
}

std::size_t summarize_status(int status, const char* project_path, char* out, std::size_t size) {
  // As in summarize, the buffer is cleared before writing. project_path is made into a
  // string_view, so it must not be null.
  Sentence sentence{out, size};
  out[0] = '\0';
  sentence.note("The run of zerudud ended with status ");
  sentence.note(static_cast<long long>(status));
  sentence.note(" for ");
  sentence.note(base_name(project_path));
  sentence.note(": ");
  sentence.note(status_meaning(status));
  return sentence.length;
}

}  // namespace zerudud
