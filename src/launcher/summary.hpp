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

/// The outcome of a run and the facts its sentence names.
struct SummaryFacts {
  int status = kStarted;
  const Plan* plan = nullptr;              // the run's plan; never null for a sentence
  const char* project_path = nullptr;      // argument 1; null when none was given
  const SettingsLookup* lookup = nullptr;  // where the settings were looked for; null when given
  const char* settings_path = nullptr;     // the settings file that was read; null when none
  FailedStart start;                       // for kToolNotStarted when the plan starts the tool
};

/// Writes the sentence for `facts` into `out` (`size` bytes, at least 4), zero-terminated; a
/// sentence too long for it ends in "...". Empty for kStarted and unknown statuses. Returns its
/// length.
std::size_t summarize(const SummaryFacts& facts, char* out, std::size_t size);

/// The sentence for a run whose outcome was not the one foreseen: "zerudud ended with status N
/// for NAME: MEANING", written as summarize writes. Returns its length.
std::size_t summarize_status(int status, const char* project_path, char* out, std::size_t size);

}  // namespace zerudud
