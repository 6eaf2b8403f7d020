#include "launcher/summary.hpp"

#include <cstring>

#include "platform/platform.hpp"
#include "text/decimal.hpp"
#include "text/slice.hpp"

namespace zerudud {

namespace {

// The sentence being written: a text too long for `out` ends in "..." and takes no more.
struct Sentence {
  char* out;
  std::size_t size;
  std::size_t length = 0;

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

  void note(long long number) {
    char digits[text::kDecimalSize];
    note(text::decimal(number, digits));
  }
};

// The file name of `path`, without its folder.
std::string_view base_name(std::string_view path) {
  return text::slice(path, platform::directory_length(path));
}

// A link beside the launcher is not the file to edit: the file it leads to is.
char settings_target[platform::kPathBytes];

}  // namespace

std::size_t summarize(const SummaryFacts& facts, char* out, std::size_t size) {
  Sentence sentence{out, size};
  out[0] = '\0';
  const Plan& plan = *facts.plan;
  const std::string_view name =
      facts.project_path != nullptr ? base_name(facts.project_path) : std::string_view();
  switch (facts.status) {
    case kNoProjectArgument:
      sentence.note("no project file given: open a project file with zerudud, or drop one on it");
      break;
    case kProjectUnreadable:
      sentence.note("cannot open ");
      sentence.note(name);
      break;
    case kSettingsUnreadable:
      sentence.note("no settings file: looked for ");
      if (facts.lookup == nullptr) {
        sentence.note("the file given");
      } else {
        sentence.note(facts.lookup->first[0] != '\0' ? std::string_view(facts.lookup->first)
                                                     : kSettingsFileName);
        if (facts.lookup->looked_second) {
          sentence.note(" and ");
          sentence.note(facts.lookup->second);
        }
      }
      break;
    case kNoFamilyTag:
      sentence.note("no family tag in ");
      sentence.note(name);
      sentence.note(": looked for ");
      for (std::size_t i = 0; i < kFamilyCount; ++i) {
        sentence.note(i == 0 ? "" : i + 1 == kFamilyCount ? " and " : ", ");
        sentence.note(kFamilies[i].tag);
      }
      break;
    case kNoToolConfigured:
      sentence.note("no tool configured for ");
      sentence.note(family_entry(plan.family).key);
      sentence.note(" projects such as ");
      sentence.note(name);
      sentence.note(" in ");
      if (facts.settings_path != nullptr &&
          platform::link_target(facts.settings_path, settings_target, sizeof settings_target) ==
              0) {
        sentence.note(settings_target);
      } else {
        sentence.note(facts.settings_path != nullptr ? std::string_view(facts.settings_path)
                                                     : kSettingsFileName);
      }
      break;
    case kToolNotStarted:
      if (!plan.starts_tool) {
        sentence.note("the command line for ");
        sentence.note(name);
        sentence.note(" is too long: ");
        sentence.note(static_cast<long long>(plan.command_line_length));
        sentence.note(" characters, at most ");
        sentence.note(static_cast<long long>(platform::kCommandLineSize - 1));
      } else {
        const FailedStart& start = facts.start;
        sentence.note("the ");
        sentence.note(family_entry(plan.family).key);
        sentence.note(" tool for ");
        sentence.note(name);
        sentence.note(" did not start: ");
        if (start.program.empty()) {
          sentence.note("its command names no program");
        } else if (!start.reason.empty()) {
          sentence.note(start.program);
          sentence.note(": ");
          sentence.note(start.reason);
        } else {
          sentence.note(start.program);
          sentence.note(!start.found
                            ? " was not found"
                            : (start.executable ? " could not be started" : " cannot be run"));
        }
      }
      break;
    default:
      break;
  }
  return sentence.length;
}

std::size_t summarize_status(int status, const char* project_path, char* out, std::size_t size) {
  Sentence sentence{out, size};
  out[0] = '\0';
  sentence.note("zerudud ended with status ");
  sentence.note(static_cast<long long>(status));
  sentence.note(" for ");
  sentence.note(base_name(project_path));
  sentence.note(": ");
  sentence.note(status_meaning(status));
  return sentence.length;
}

}  // namespace zerudud
