// zerudud-check --open, the Linux desktop's way to open a project: it runs the launcher beside
// zerudud-check, and when that does not start its tool, says why in a desktop notification,
// with the sentence that the explanation of the same run ends with.
#include <cstring>

#include "check/check.hpp"
#include "check/notification.hpp"
#include "check/open.hpp"
#include "explain/summary.hpp"
#include "platform/inspect.hpp"
#include "platform/platform.hpp"

namespace zerudud::check {

namespace {

using platform::Stream;

// The launcher beside this program: argument 0's path when it names a folder (so that a run
// prefix can start it), else the running executable's, with "-check" taken out of the file
// name. Null when neither has it.
const char* find_launcher(Buffers& buffers, const char* argument0) {
  char(&launcher_path)[platform::kPathBytes] = buffers.open.launcher_path;
  const char* path = argument0;
  if (platform::directory_length(argument0) == 0) {
    if (platform::executable_path(launcher_path, sizeof launcher_path) != 0) {
      return nullptr;
    }
    path = launcher_path;
  }
  const char* const launcher = launcher_argument0_of(path, buffers.launcher_argument0);
  return launcher != path ? launcher : nullptr;
}

// Shows the summary: on standard error and in the system log always, and as a desktop
// notification through notify-send when it is on the search path, else through gdbus. Which is
// there is looked up first, rather than told by a failed start, which a run under valgrind does
// not report.
void notify(OpenBuffers& buffers, std::string_view summary) {
  char(&told)[sizeof buffers.told] = buffers.told;
  char(&notification_text)[sizeof buffers.notification_text] = buffers.notification_text;
  char(&notifier_argument)[sizeof buffers.notifier_argument] = buffers.notifier_argument;
  char(&notify_program)[sizeof buffers.notify_program] = buffers.notify_program;
  const std::string_view pointer = explain_pointer();
  platform::write(Stream::err, "zerudud: ", summary, "\n");
  platform::write(Stream::err, "zerudud: ", pointer, "\n");
  // Where no notification daemon runs, the notification is lost: the log keeps the sentence.
  platform::log_to_system(summary);
  // The notification says what the box says on Windows: the sentence, then where to read more.
  std::memcpy(told, summary.data(), summary.size());
  told[summary.size()] = '\n';
  std::memcpy(told + summary.size() + 1, pointer.data(), pointer.size());
  const std::string_view body = std::string_view(
      notification_text,
      notification_body(std::string_view(told, summary.size() + 1 + pointer.size()),
                        notification_text, sizeof notification_text));
  platform::ProgramLookup& found = buffers.notifier;
  platform::find_program("notify-send", "notify-send", found);
  if (found.executable) {
    std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
    escape_backslashes(body, notifier_argument, sizeof notifier_argument);
    const char* const args[] = {"notify-send", "--app-name=zerudud", "zerudud", notifier_argument,
                                nullptr};
    platform::run_and_wait(notify_program, args);
    return;
  }
  platform::find_program("gdbus", "gdbus", found);
  if (!found.executable) {
    return;
  }
  std::memcpy(notify_program, found.path, std::strlen(found.path) + 1);
  gvariant_string(body, notifier_argument, sizeof notifier_argument);
  // The parameters follow "--": gdbus would take the last one, "-1", for an option.
  const char* const args[] = {"gdbus",
                              "call",
                              "--session",
                              "--dest",
                              "org.freedesktop.Notifications",
                              "--object-path",
                              "/org/freedesktop/Notifications",
                              "--method",
                              "org.freedesktop.Notifications.Notify",
                              "--",
                              "'zerudud'",
                              "0",
                              "''",
                              "'zerudud'",
                              notifier_argument,
                              "[]",
                              "{}",
                              "-1",
                              nullptr};
  platform::run_and_wait(notify_program, args);
}

// The files as the explanation after the launcher's run reads them: the system's, except that a
// file that is no regular file (a pipe, a FIFO, a device) reads as empty. The launcher took its
// bytes; read again, it would give later ones or wait for them.
struct AfterTheLauncher {
  bool stream_met = false;
};

long read_after(void* context, platform::File file, char* buffer, std::size_t size) {
  if (!platform::is_regular_file(file)) {
    static_cast<AfterTheLauncher*>(context)->stream_met = true;
    return 0;
  }
  return platform::read(file, buffer, size);
}

}  // namespace

int open_project(State& state, const char* argument0, const char* project) {
  constexpr int kLauncherNotRun = 127;
  const char* const launcher = find_launcher(state.buffers, argument0);
  if (launcher == nullptr) {
    platform::write(Stream::err, "zerudud-check: cannot find zerudud beside it\n");
    return kLauncherNotRun;
  }
  const char* const args[] = {launcher, project, nullptr};
  const int status = platform::run_and_wait(launcher, args);
  if (status == platform::kNotRun) {
    platform::write(Stream::err, "zerudud-check: cannot run ", launcher, "\n");
    return kLauncherNotRun;
  }
  if (status == kStarted) {
    return status;
  }
  // A file that is no regular file gave its bytes to the launcher, so the explanation saw none
  // of them, and the summary names the status alone.
  AfterTheLauncher after;
  const platform::Files files = {platform::system_files::open, read_after,
                                 platform::system_files::close, platform::system_files::is_regular,
                                 &after};
  state.muted = true;
  const int predicted = explain(state, launcher, nullptr, project, files);
  state.muted = false;
  if (predicted != status || after.stream_met) {
    char(&status_summary)[kSummaryBytes] = state.buffers.open.status_summary;
    state.summary = {status_summary,
                     summarize_status(status, project, status_summary, sizeof status_summary)};
  }
  notify(state.buffers.open, state.summary);
  return status;
}

}  // namespace zerudud::check
