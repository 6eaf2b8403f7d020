// The explanation of a run, apart from the run itself: one plain sentence that says why a run did
// not start its tool and what to change, for a person who saw no console (the Linux desktop
// notification of zerudud-check --open and the message box of the Windows desktop launcher both
// show it), and the facts that zerudud-check's report and that sentence both render. The
// launcher never links it.
#pragma once

#include <cstddef>
#include <string_view>

#include "explain/look_alikes.hpp"
#include "explain/start_fix.hpp"
#include "launcher/launcher.hpp"
#include "platform/inspect.hpp"
#include "settings/settings.hpp"
#include "text/utf16_source.hpp"

namespace zerudud {

/// A settings line kept for the sentence: one that says why a family has no tool.
struct LineNote {
  int number = 0;  // 0: no line kept
  LineKind kind = LineKind::comment;
  std::size_t length = 0;  // the piece's length as read, its line feed included
  bool whole = true;       // the piece holds the whole line (it ends in its line feed)
  char text[kMaxSettingsLine + 1] = {};  // the piece without its line feed, cut at 255 bytes
};

/// What the sentence needs of the settings lines, per family: the first line passed over or
/// reported that seems meant to set its tool, else the last line that set an empty command.
struct SettingsNotes {
  LineNote lines[kFamilyCount];
  int command_lines[kFamilyCount] = {};  // the line that set each family's command last; 0: none
};

/// Keeps in `notes` what `verdict` tells of a family's tool (an Observer's `line` callback
/// hands it every verdict in turn).
void note_line(const LineVerdict& verdict, SettingsNotes& notes);

/// What a run's sentence needs beyond its facts and its plan: how it ended, and what its
/// observers and the system told of it.
struct Outcome {
  int status = kStarted;
  StartSeen start;                       // for kToolNotStarted when the plan starts the tool
  const SettingsNotes* notes = nullptr;  // the lines kept as the settings were read; may be null
  // The file that the settings file read is a link to, the one to edit (platform::link_target);
  // null when it is no link. The caller resolves it: the sentence asks the system nothing.
  const char* settings_target = nullptr;
  // The user's own settings file to make as a copy of the one read, where this user may not
  // change that one (Linux); null otherwise. The caller finds it out, as it does the link.
  const char* own_settings = nullptr;
  // Why the project, or the settings file that the lookup failed on (`failed_settings`), did not
  // open, where that is the outcome (see_open_failures).
  platform::OpenFailure project_failure = platform::OpenFailure::none;
  const char* failed_settings = nullptr;
  platform::OpenFailure settings_failure = platform::OpenFailure::none;
  // What the settings file's first bytes, as the run read them, tell of UTF-16 (text::utf16_sign).
  text::Utf16Sign settings_sign = text::Utf16Sign::none;
  // What a person may have meant as a tag in the project, as far as the run read it; null when
  // not looked for. The search is stopped (stop_looking) before the sentence is written.
  const LookAlikes* look_alikes = nullptr;
};

/// How a settings file saved in a form that zerudud reads byte for byte, so that no line reads
/// as written, is said: "UTF-16 big-endian (it begins with the byte-order mark FE FF)". Empty for
/// the forms zerudud reads as written (none, and UTF-16 little-endian with its mark).
std::string_view unread_settings_form(text::Utf16Sign sign);

/// The settings file that a lookup which opened none failed on: the user's own file that is there
/// and does not open; else the last place looked at where a file is there but does not open
/// (the one beside the running executable, say, that argument 0's link leads to); else the
/// first place looked at beside the launcher, where the file belongs. Null where there is none.
/// Asks the system which files are there.
const char* failed_settings_path(const SettingsLookup& lookup);

/// Asks the system why the files of `facts` did not open, where that ended the run, into
/// `outcome`: the one place where the sentence's facts about files are looked up.
void see_open_failures(const Facts& facts, Outcome& outcome);

/// Writes the sentence for a run of `facts` and `plan` that ended as `outcome` says into `out`
/// (`size` bytes, at least 4), zero-terminated: the cause and its fix, in sentence case; a
/// sentence too long for it ends in "...". Empty for kStarted and unknown statuses. Returns its
/// length.
std::size_t summarize(const Facts& facts, const Plan& plan, const Outcome& outcome, char* out,
                      std::size_t size);

/// The sentence for a run whose outcome was not the one foreseen: "The run of zerudud ended
/// with status N for NAME: MEANING", written as summarize writes. Returns its length.
std::size_t summarize_status(int status, const char* project_path, char* out, std::size_t size);

/// The line that ends every sentence's message: where the whole story is told (zerudud-check,
/// through the project's "Explain with zerudud-check" verb), in the platform's words.
std::string_view explain_pointer();

}  // namespace zerudud
