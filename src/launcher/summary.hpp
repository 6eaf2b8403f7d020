// One plain sentence that says why a run did not start its tool and what it looked at, for a
// person who saw no console: the Linux desktop notification of zerudud-check --open and the
// message box of the Windows desktop launcher both show it.
#pragma once

#include <cstddef>
#include <string_view>

#include "launcher/launcher.hpp"
#include "settings/settings.hpp"

namespace zerudud {

/// What is known of a tool start that failed: the program its command names, and the system's
/// own words for why it did not start, or else whether the system would find it and may run it
/// (platform::find_program).
struct FailedStart {
  std::string_view program;  // empty when the command names none
  bool found = false;
  bool executable = false;
  std::string_view reason;  // the system's words; empty when not known
};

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
};

/// Keeps in `notes` what `verdict` tells of a family's tool (an Observer's `line` callback
/// hands it every verdict in turn).
void note_line(const LineVerdict& verdict, SettingsNotes& notes);

/// The outcome of a run and the facts its sentence names.
struct SummaryFacts {
  int status = kStarted;
  const Plan* plan = nullptr;              // the run's plan; never null for a sentence
  const char* project_path = nullptr;      // argument 1; null when none was given
  const SettingsLookup* lookup = nullptr;  // where the settings were looked for; null when given
  const char* settings_path = nullptr;     // the settings file that was read; null when none
  FailedStart start;                       // for kToolNotStarted when the plan starts the tool
  const SettingsNotes* notes = nullptr;    // the lines kept as the settings were read; may be null
};

/// Writes the sentence for `facts` into `out` (`size` bytes, at least 4), zero-terminated: the
/// cause and its fix, in sentence case; a sentence too long for it ends in "...". Empty for
/// kStarted and unknown statuses. Returns its length.
std::size_t summarize(const SummaryFacts& facts, char* out, std::size_t size);

/// The sentence for a run whose outcome was not the one foreseen: "The run of zerudud ended
/// with status N for NAME: MEANING", written as summarize writes. Returns its length.
std::size_t summarize_status(int status, const char* project_path, char* out, std::size_t size);

/// The line that ends every sentence's message: where the whole story is told (zerudud-check,
/// through the project's "Explain with zerudud-check" verb), in the platform's words.
std::string_view explain_pointer();

}  // namespace zerudud
