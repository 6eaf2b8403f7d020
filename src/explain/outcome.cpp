// The outcome of a run for its sentence, from what its observers kept.
#include "explain/outcome.hpp"

namespace zerudud {

Outcome outcome_of(int status, const StartSeen& start, const Facts& facts,
                   const SettingsNotes& notes, const FileStart& settings_start,
                   LookAlikes& look_alikes, char (&settings_target)[platform::kPathBytes]) {
  Outcome outcome;
  outcome.status = status;
  outcome.start = start;
  outcome.notes = &notes;
  // A link is not the file to edit: the file it leads to is.
  if (facts.settings_read &&
      platform::link_target(facts.settings_path, settings_target, sizeof settings_target) == 0) {
    outcome.settings_target = settings_target;
  }
  see_open_failures(facts, outcome);
  outcome.settings_sign = utf16_sign_of(settings_start);
  if (status == kNoFamilyTag) {
    stop_looking(look_alikes);
    outcome.look_alikes = &look_alikes;
  }
  return outcome;
}

}  // namespace zerudud
