// The process, pipe and terminal work of the end-to-end harness; see e2e_harness.hpp.
#include "e2e_harness.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../common/family_lists.hpp"
#include "launcher/launcher.hpp"

namespace zerudud_e2e {

namespace {

// Reads what `fd` holds now into `to`; returns false at the end of the stream.
bool take(int fd, std::string& to) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    to.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

bool readable(int fd, std::chrono::milliseconds within) {
  pollfd watch = {fd, POLLIN, 0};
  return ::poll(&watch, 1, static_cast<int>(within.count())) > 0;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) {
    out.push_back(text.data());
  }
  out.push_back(nullptr);
  return out;
}

}  // namespace

// ---- what differs between the platforms --------------------------------------------------------

#ifdef ZERUDUD_E2E_WINE

unsigned conditions() {
  return kUnderWine;
}

const std::vector<std::string>& run_prefix() {
  static const std::vector<std::string> none;
  return none;
}

// Wine's own settings for every run. Its desktop process (explorer.exe) is left out: no
// launcher run needs it, and when the first console on a terminal started it, that desktop
// inherited the terminal and now and then kept the typed key from the console. Wine reads the
// Linux file names, arguments and environment in the character set of the locale: UTF-8 keeps
// every name as it is, and with it the ANSI code page of the Windows programs is 1252.
const std::vector<std::pair<const char*, const char*>>& environment() {
  static const std::vector<std::pair<const char*, const char*>> settings = {
      {"WINEPREFIX", kWinePrefix},
      {"WINEDEBUG", "-all"},
      {"WINEDLLOVERRIDES", "explorer.exe=d"},
      {"LC_ALL", "C.UTF-8"}};
  return settings;
}

// Without the session a run would start a server of its own, and on a new prefix take longer
// than a run may to set it up.
std::string not_ready() {
  if (fs::exists(fs::path(kWinePrefix) / "session")) {
    return {};
  }
  return std::string("no Wine session in ") + kWinePrefix +
         "; run these tests through ctest, or first: tests/windows/wine_session.sh start " +
         kWinePrefix;
}

namespace {

// A path as Windows programs under Wine see it, through drive Z:.
std::string windows_path(const fs::path& path) {
  std::string out = "Z:" + fs::absolute(path).lexically_normal().string();
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

}  // namespace

std::string settings_path(const fs::path& path) {
  return windows_path(path);
}

std::string argument_path(const fs::path& path) {
  return windows_path(path);
}

fs::path host_path(std::string_view path) {
  std::string out(path.substr(path.rfind("Z:", 0) == 0 ? 2 : 0));
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Wine's loader always gives a program the full Windows path of its file as argument 0, so a
// run with another argument 0 goes through the starter, which starts the launcher as a Windows
// program would; so does a run `like_explorer`, with the full path as argument 0.
Command command(const fs::path& program, const std::string& argv0, bool through_path,
                const std::vector<std::string>& args, bool like_explorer) {
  Command out{kWine, {kWine}};
  if (argv0.empty() && !like_explorer) {
    out.argv.push_back(windows_path(program));
  } else {
    out.argv.push_back(windows_path(kStarterFile));
    out.argv.push_back(through_path ? "" : windows_path(program));
    out.argv.push_back(argv0.empty() ? windows_path(program) : argv0);
  }
  out.argv.insert(out.argv.end(), args.begin(), args.end());
  return out;
}

std::string search_path_with(const fs::path& folder) {
  return "WINEPATH=" + windows_path(folder);
}

// Wine's console output draws the text one character at a time between escape sequences: each
// "move right by N" is N blanks, other sequences show nothing, and of two carriage returns in a
// row only the second counts.
std::string on_screen(std::string_view raw) {
  std::string out;
  for (std::size_t at = 0; at < raw.size(); ++at) {
    if (raw.compare(at, 2, "\x1b[") == 0) {
      const std::size_t end = raw.find_first_not_of("0123456789;?", at + 2);
      if (end == std::string_view::npos) {
        break;
      }
      if (raw[end] == 'C') {
        const std::string_view count = raw.substr(at + 2, end - at - 2);
        out.append(count.empty() ? 1 : std::stoul(std::string(count)), ' ');
      }
      at = end;
    } else if (raw[at] != '\r' || at + 1 == raw.size() || raw[at + 1] != '\r') {
      out += raw[at];
    }
  }
  return out;
}

#else

unsigned conditions() {
  return kOnLinux | (run_prefix().empty() ? 0u : unsigned{kUnderRunPrefix});
}

const std::vector<std::string>& run_prefix() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    const char* const text = std::getenv("ZERUDUD_E2E_RUN_PREFIX");
    std::string word;
    for (const char* at = text != nullptr ? text : "";; ++at) {
      if (*at != ' ' && *at != '\0') {
        word += *at;
        continue;
      }
      if (!word.empty()) {
        out.push_back(word);
        word.clear();
      }
      if (*at == '\0') {
        return out;
      }
    }
  }();
  return words;
}

const std::vector<std::pair<const char*, const char*>>& environment() {
  static const std::vector<std::pair<const char*, const char*>> none;
  return none;
}

std::string not_ready() {
  return {};
}

std::string settings_path(const fs::path& path) {
  return path.string();
}

std::string argument_path(const fs::path& path) {
  return path.string();
}

fs::path host_path(std::string_view path) {
  return path;
}

// The copy, or, with `through_path`, the program that the bare name `argv0` finds on PATH. A
// run prefix is given the program by argument 0, which must then name it. Linux starts every
// program alike, so a run `like_explorer` is an ordinary one.
Command command(const fs::path& program, const std::string& argv0, bool through_path,
                const std::vector<std::string>& args, bool /*like_explorer*/) {
  const std::string name = argv0.empty() ? program.string() : argv0;
  Command out{through_path ? argv0 : program.string(), {name}};
  if (!run_prefix().empty()) {
    // Found on this process's PATH: a run may give the launcher a PATH of its own.
    static const std::string prefix_program = [] {
      const std::string& word = run_prefix().front();
      const char* const path = std::getenv("PATH");
      std::string_view folders = path != nullptr ? path : "";
      while (word.find('/') == std::string::npos && !folders.empty()) {
        const std::string_view folder = folders.substr(0, folders.find(':'));
        const std::string candidate = std::string(folder) + "/" + word;
        if (::access(candidate.c_str(), X_OK) == 0) {
          return candidate;
        }
        folders.remove_prefix(std::min(folders.size(), folder.size() + 1));
      }
      return word;
    }();
    out = {prefix_program, run_prefix()};
    out.argv.push_back(name);
  }
  out.argv.insert(out.argv.end(), args.begin(), args.end());
  return out;
}

std::string search_path_with(const fs::path& folder) {
  const char* const path = std::getenv("PATH");
  return "PATH=" + folder.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

std::string on_screen(std::string_view raw) {
  return std::string(raw);
}

#endif

// ---- where a case applies --------------------------------------------------------------------

bool left_out(std::string_view name, const Skip& skip) {
  if ((skip.when & conditions()) == 0) {
    return false;
  }
  // Not in GoogleTest's own words for a skipped test, which CTest would take for the whole.
  std::printf("[ SKIP CASE ] %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
              static_cast<int>(skip.why.size()), skip.why.data());
  if (const char* const log = std::getenv("ZERUDUD_E2E_SKIPPED")) {
    if (std::FILE* const file = std::fopen(log, "ab")) {
      std::fprintf(file, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                   static_cast<int>(skip.why.size()), skip.why.data());
      std::fclose(file);
    }
  }
  return true;
}

bool test_left_out(const Skip& skip) {
  const ::testing::TestInfo* const test = ::testing::UnitTest::GetInstance()->current_test_info();
  return left_out(std::string(test->test_suite_name()) + "." + test->name(), skip);
}

// ---- helpers -----------------------------------------------------------------------------------

Clock::duration run_limit() {
  return run_prefix().empty() ? kRunLimit : 6 * kRunLimit;
}

std::string lines(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += kLineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

OpenFifo::OpenFifo(const fs::path& path, std::string_view text) : path_(path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  if (::mkfifo(path.c_str(), 0644) != 0 || (fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC)) < 0 ||
      ::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ADD_FAILURE() << "the FIFO " << path << ": " << std::strerror(errno);
  }
}

OpenFifo::~OpenFifo() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  std::error_code ignored;
  fs::remove(path_, ignored);
}

void write_file(const fs::path& path, std::string_view text) {
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  ASSERT_EQ(std::fclose(file), 0) << path;
}

std::vector<std::string> read_record(const fs::path& path) {
  std::vector<std::string> entries;
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return entries;
  }
  char tag[4] = {};
  std::size_t size = 0;
  while (std::fscanf(file, "%3s %zu", tag, &size) == 2 && std::fgetc(file) == ' ') {
    std::string text(size, '\0');
    if (std::fread(text.data(), 1, size, file) != size || std::fgetc(file) != '\n') {
      entries.push_back("unreadable record");
      break;
    }
    entries.push_back(std::string(tag) + " " + text);
  }
  std::fclose(file);
  return entries;
}

std::vector<std::string> listing(const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (name != "record") {
      out.push_back(name);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Only groups with a live or unreaped member are signalled, so a process group id that the
// system has handed out again is never hit.
bool end_group(pid_t group, Clock::duration wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    const pid_t got = ::waitpid(-group, nullptr, WNOHANG);
    if (got < 0) {
      return true;
    }
    if (got == 0) {
      if (Clock::now() >= deadline) {
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
  }
  ::kill(-group, SIGKILL);
  while (::waitpid(-group, nullptr, 0) > 0) {
  }
  return false;
}

int exit_code_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 256 + WTERMSIG(wait_status);
}

// ---- the fixture -------------------------------------------------------------------------------

void E2e::SetUp() {
  for (const auto& [name, value] : environment()) {
    ASSERT_EQ(::setenv(name, value, 1), 0);
  }
  ASSERT_EQ(not_ready(), "");
  // Tools outlive the launcher that started them; as their subreaper this process can wait
  // for them and knows for sure when a tool has finished or was never started.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::string pattern = (fs::temp_directory_path() / "zerudud-e2e-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  app_ = root_ / "app";
  work_ = root_ / "work";
  launcher_ = app_ / kLauncherName;
  checker_ = app_ / kCheckerName;
  recorder_ = root_ / kRecorderName;
  record_ = root_ / "record";
  fs::create_directory(app_);
  fs::create_directory(work_);
  for (const char* const file : {kLauncherFile, kCheckerFile, kRecorderFile}) {
    ASSERT_TRUE(fs::exists(file)) << file << " has not been built";
  }
  fs::copy_file(kLauncherFile, launcher_);
  fs::copy_file(kCheckerFile, checker_);
  fs::copy_file(kRecorderFile, recorder_);
  write_file(work_ / "ZERUDUD.ini", fill("ZUD_OVOD_TOLV = @TOOL@ decoy\n"
                                         "ZUD_OVOD_MUK = @TOOL@ decoy\n"
                                         "ZUD_OVOD_PEXO = @TOOL@ decoy\n"));
}

void E2e::TearDown() {
  for (const pid_t group : groups_) {
    end_group(group, 0s);
  }
  if (!root_.empty()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

std::string with_families(std::string text) {
  const std::string tags_or = family_lists::listed(true, ", ", " or ");
  text = replace_all(text, "@PIECE@", std::to_string(zerudud::kProjectPieceLimit));
  text = replace_all(text, "@PIECE-2@", std::to_string(zerudud::kProjectPieceLimit - 2));
  text = replace_all(text, "@KEYS@", family_lists::listed(false, ", ", " and "));
  text = replace_all(text, "@TAGS@", family_lists::listed(true, ", ", " and "));
  text = replace_all(text, "@TAGS_OR@", tags_or);
  text = replace_all(text, "@KEY_ORDER@", family_lists::listed(false, " before ", " before "));
  return replace_all(text, "@XML_TAGS_OR@",
                     replace_all(replace_all(tags_or, "<", "&lt;"), ">", "&gt;"));
}

std::string E2e::fill(std::string_view text) const {
  std::string out =
      replace_all(with_families(std::string(text)), "@TOOL@", settings_path(recorder_));
  out = replace_all(out, "@ROOT@", settings_path(root_));
  return replace_all(out, "@WORK@", argument_path(work_));
}

void E2e::write_settings(const char* text) {
  if (text != nullptr) {
    write_file(app_ / "ZERUDUD.ini", fill(text));
  }
}

std::vector<std::string> E2e::record_of(const std::vector<std::string>& args,
                                        const char* tool) const {
  std::vector<std::string> entries;
  if (!args.empty()) {
    entries.push_back("cwd " + argument_path(work_));
    if (kRecordsCommandLine) {
      std::string line = tool != nullptr ? tool : "";
      for (std::size_t i = 0; tool == nullptr && i + 1 < args.size(); ++i) {
        line += (i == 0 ? "" : " ") + args[i];
      }
      entries.push_back("cmd " + fill(line + " \"" + args.back() + "\""));
    }
    for (const std::string& arg : args) {
      entries.push_back("arg " + fill(arg));
    }
  }
  return entries;
}

Outcome E2e::run(const Launch& launch) {
  if (launch.args.empty() || !launch.predicted) {
    return run_program(launcher_, launch);
  }
  const std::vector<std::string> before = read_record(record_);
  Launch check = launch;
  // The checker beside the launcher, started the same way: its argument 0 names it where the
  // launcher's names the launcher.
  const std::string& name = launch.argv0;
  const std::string_view launcher_name(kLauncherName);
  if (name.size() >= launcher_name.size() &&
      name.compare(name.size() - launcher_name.size(), launcher_name.npos, launcher_name) == 0) {
    check.argv0 = name.substr(0, name.size() - launcher_name.size()) + kCheckerName;
  }
  check.keep_tool = false;
  const Outcome predicted = run_program(checker_, check);
  EXPECT_EQ(read_record(record_), before) << "zerudud-check started something";
  EXPECT_EQ(predicted.err, "") << "zerudud-check wrote on standard error";
  Outcome got = run_program(launcher_, launch);
  EXPECT_EQ(predicted.status, got.status) << "zerudud-check predicted another status; its report:\n"
                                          << predicted.out;
  // The messages it says the launcher prints are the launcher's, byte for byte, but on a
  // stream whose reader has gone.
  const PredictedStreams streams = predicted_streams(predicted.out);
  if (!launch.out_closed) {
    EXPECT_EQ(launch.merged ? streams.both : streams.out, shown_stream(got.out))
        << "zerudud-check predicted other messages on standard output; its report:\n"
        << predicted.out;
  }
  if (!launch.merged && !launch.err_closed) {
    EXPECT_EQ(streams.err, shown_stream(got.err))
        << "zerudud-check predicted other messages on standard error; its report:\n"
        << predicted.out;
  }
  return got;
}

// The launcher's stream as zerudud-check's report shows a message: line ends as a line feed,
// shown as \n, a tab as \t, other control characters as \xNN.
std::string shown_stream(std::string_view stream) {
  const std::string text = replace_all(std::string(stream), "\r\n", "\n");
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    } else {
      shown += c;
    }
  }
  return shown;
}

namespace {

// A character from U+10000 on takes two columns, as two UTF-16 characters on Windows (and as
// "??" in the ANSI code page).
std::size_t columns(std::string_view line) {
  std::size_t count = 0;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    count += (byte & 0xC0) == 0x80 ? 0 : (byte & 0xF8) == 0xF0 ? 2 : 1;
  }
  return count;
}

// The physical lines of `text`, without their line ends.
std::vector<std::string_view> physical_lines(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    found.push_back(line);
    at = end + 1;
  }
  return found;
}

}  // namespace

std::size_t widest_line(std::string_view text) {
  std::size_t widest = 0;
  for (const std::string_view line : physical_lines(text)) {
    widest = std::max(widest, columns(line));
  }
  return widest;
}

std::string unwrapped_report(std::string_view report) {
  std::string joined;
  std::size_t indent = 0;
  bool goes_on = false;  // the last physical line may continue in the next
  bool first = true;
  for (const std::string_view line : physical_lines(report)) {
    const std::size_t continuation = indent < 40 ? indent + 4 : 4;
    const bool continues = goes_on && line.size() >= continuation &&
                           line.substr(0, continuation) == std::string(continuation, ' ');
    if (continues) {
      joined += line.substr(continuation);
    } else {
      joined += first ? "" : "\n";
      joined += line;
      indent = std::min(line.find_first_not_of(' '), line.size());
    }
    first = false;
    goes_on = !line.empty() && (line.back() == ' ' || columns(line) >= kReportWidth);
  }
  if (!report.empty() && report.back() == '\n') {
    joined += "\n";
  }
  return joined;
}

PredictedStreams predicted_streams(std::string_view whole_report) {
  const std::string unwrapped = unwrapped_report(whole_report);
  const std::string_view report = unwrapped;
  PredictedStreams streams;
  constexpr std::string_view kOut = "zerudud prints on standard output: \"";
  constexpr std::string_view kErr = "zerudud prints on standard error: \"";
  std::size_t at = 0;
  while (at < report.size()) {
    std::size_t end = report.find('\n', at);
    end = end == std::string_view::npos ? report.size() : end;
    std::string_view line = report.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    for (const auto& [marker, into] :
         {std::pair{kOut, &streams.out}, std::pair{kErr, &streams.err}}) {
      const std::size_t found = line.find(marker);
      if (found != std::string_view::npos && line.back() == '"') {
        const std::size_t from = found + marker.size();
        *into += line.substr(from, line.size() - 1 - from);
        streams.both += line.substr(from, line.size() - 1 - from);
      }
    }
  }
  return streams;
}

Outcome E2e::run_program(const fs::path& program, const Launch& launch) {
  Command started =
      command(program, launch.argv0, launch.through_path, launch.args, launch.like_explorer);
  if (!launch.within.empty()) {
    std::vector<std::string> argv = launch.within;
    argv.push_back(started.program);
    argv.insert(argv.end(), started.argv.begin() + 1, started.argv.end());
    started = {launch.within.front(), argv};
  }
  // The user's own settings folder is one of the case's, empty unless the case fills it, so that
  // no settings of the user who runs the tests take part; a case's own env comes after it.
  // So are the desktop's folders of the MIME database, desktop entries and mimeapps.list files,
  // which zerudud-check's double-click part reads; no desktop is named.
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                  "XDG_CONFIG_DIRS=" + (root_ / "xdg").string(),
                                  "XDG_DATA_HOME=" + (root_ / "data").string(),
                                  "XDG_DATA_DIRS=" + (root_ / "share").string()};
  env.insert(env.end(), launch.env.begin(), launch.env.end());
  env.push_back("ZERUDUD_E2E_RECORD=" + argument_path(record_));
  if (launch.through_path) {
    env.push_back(search_path_with(app_));
  }
  std::vector<char*> argp = pointers(started.argv);
  std::vector<char*> envp = pointers(env);
  const std::string cwd = work_.string();

  Outcome outcome;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return outcome;
  }
  // Closed before the fork, so that no process holds the reading end once the launcher runs.
  for (const auto& [closed, pipe_ends] :
       {std::pair{launch.out_closed, out_pipe}, std::pair{launch.err_closed, err_pipe}}) {
    if (closed) {
      ::close(pipe_ends[0]);
      pipe_ends[0] = -1;
    }
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (::setsid() < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 ||
        ::dup2(launch.merged ? out_pipe[1] : err_pipe[1], 2) < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(126);
    }
    if (launch.descriptor_9 && ::dup2(null, 9) < 0) {
      ::_exit(126);
    }
    const Account* const account = launch.account;
    if (account != nullptr && (::setgroups(0, nullptr) != 0 || ::setgid(account->gid) != 0 ||
                               ::setuid(account->uid) != 0)) {
      ::_exit(126);
    }
    ::unsetenv("XDG_CURRENT_DESKTOP");
    for (char* const entry : envp) {
      if (entry != nullptr) {
        ::putenv(entry);
      }
    }
    ::execvp(started.program.c_str(), argp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return outcome;
  }
  groups_.push_back(pid);

  // Read both pipes while the launcher runs. A tool that is still running holds them open, so
  // the end of the launcher, not the end of the pipes, ends the run; what the launcher wrote is
  // in the pipes by then.
  pollfd pipes[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* const into[2] = {&outcome.out, &outcome.err};
  int wait_status = 0;
  bool ended = false;
  const auto start = Clock::now();
  const auto deadline = start + run_limit();
  while (!ended && Clock::now() < deadline) {
    ::poll(pipes, 2, 20);
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd >= 0 && (pipes[i].revents & (POLLIN | POLLHUP)) != 0 &&
          !take(pipes[i].fd, *into[i])) {
        pipes[i].fd = -1;
      }
    }
    ended = ::waitpid(pid, &wait_status, WNOHANG) == pid;
  }
  outcome.took = Clock::now() - start;
  for (int i = 0; i < 2; ++i) {
    while (pipes[i].fd >= 0 && readable(pipes[i].fd, 0ms) && take(pipes[i].fd, *into[i])) {
    }
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (ended) {
    outcome.status = exit_code_of(wait_status);
  } else {
    ADD_FAILURE() << "the launcher did not end within "
                  << std::chrono::duration_cast<std::chrono::seconds>(run_limit()).count() << " s";
    end_group(pid, 0s);
  }
  if (!launch.keep_tool) {
    EXPECT_TRUE(end_group(pid, kToolLimit)) << "the tool did not end";
  }
  return outcome;
}

void E2e::check_run(const RunCase& c) {
  std::error_code ignored;
  fs::remove_all(app_ / "ZERUDUD.ini", ignored);
  for (const char* const name : {"p.prj", "folder.prj", "fifo.prj"}) {
    fs::remove(work_ / name, ignored);
  }
  fs::remove(record_, ignored);
  if (c.settings) {
    write_file(app_ / "ZERUDUD.ini", fill(*c.settings));
  }
  if (c.project) {
    write_file(work_ / "p.prj", *c.project);
  }
  if (c.make != nullptr) {
    c.make(root_);
  }
  Launch launch(c.args);
  for (const std::string& entry : c.env) {
    launch.env.push_back(fill(entry));
  }
  const std::vector<std::string> before = listing(root_);
  const Outcome got = run(launch);
  EXPECT_EQ(listing(root_), before) << "the run left its folder changed";
  EXPECT_EQ(got.status, exit_code(c.status));
  EXPECT_EQ(got.out, lines(c.out));
  EXPECT_EQ(got.err, lines(c.err));
  EXPECT_EQ(read_record(record_), record_of(c.tool));
}

// ---- the terminal ------------------------------------------------------------------------------

namespace {

// What the wrapper sends back through its pipe.
struct TerminalReport {
  int wait_status;
  int modes_restored;
  int left_size;
  char left[64];
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The terminal's session leader: runs the program, waits for it and for anything it left
// running, and then reports how it ended, whether the terminal's modes were left as they were
// found, and what input was still unread (read with a short timeout). Under Wine a terminal
// gives the program a console, whose host process (conhost.exe) reads the keys, draws the text
// and sets the terminal's modes; it ends after the launcher, and the wrapper, as its
// subreaper, waits for it too.
[[noreturn]] void run_wrapper(const char* program, char* const* argv, bool stdin_null,
                              int report_fd) {
  // A handler, unlike SIG_IGN, is reset by exec: the launcher keeps the default action, so a
  // Ctrl+C that still raised SIGINT would kill the launcher but not the wrapper.
  struct sigaction survive = {};
  survive.sa_handler = [](int) {};
  ::sigaction(SIGINT, &survive, nullptr);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  termios before = {};
  termios after = {};
  ::tcgetattr(STDIN_FILENO, &before);
  TerminalReport report = {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = stdin_null ? ::open("/dev/null", O_RDONLY) : -1;
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
    }
    ::execvp(program, argv);
    ::_exit(127);
  }
  while (::waitpid(pid, &report.wait_status, 0) < 0 && errno == EINTR) {
  }
  while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  ::tcgetattr(STDIN_FILENO, &after);
  report.modes_restored = same_modes(before, after);
  termios drain = after;
  drain.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  drain.c_cc[VMIN] = 0;
  drain.c_cc[VTIME] = 3;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &drain);
  ssize_t got = 0;
  while (report.left_size < static_cast<int>(sizeof report.left) &&
         (got = ::read(STDIN_FILENO, report.left + report.left_size,
                       sizeof report.left - static_cast<std::size_t>(report.left_size))) > 0) {
    report.left_size += static_cast<int>(got);
  }
  const bool sent = ::write(report_fd, &report, sizeof report) == sizeof report;
  ::_exit(sent ? 0 : 1);
}

}  // namespace

TerminalRun E2e::run_in_terminal(const std::string& project, std::string_view key,
                                 std::string_view key_rest, bool stdin_null) {
  TerminalRun out;
  Command started = command(launcher_, "", false, {project});
  std::vector<char*> argp = pointers(started.argv);
  int report_pipe[2];
  if (::pipe2(report_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return out;
  }
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(work_.c_str()) != 0) {
      ::_exit(126);
    }
    run_wrapper(started.program.c_str(), argp.data(), stdin_null, report_pipe[1]);
  }
  ::close(report_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    ::close(report_pipe[0]);
    return out;
  }
  groups_.push_back(pid);
  struct Closer {
    int a, b;
    ~Closer() {
      ::close(a);
      ::close(b);
    }
  } closer{master, report_pipe[0]};
  const auto read_screen = [&](std::chrono::milliseconds within) {
    return readable(master, within) && take(master, out.screen);
  };

  // Keys typed before the launcher has set up its wait would meet the terminal's line editing
  // and signal keys, so keys are typed only once the terminal has left line mode. (Wine's
  // console host leaves it when it starts; keys typed from then on wait in the console's input
  // queue.)
  const auto deadline = Clock::now() + run_limit();
  termios modes = {};
  while (Clock::now() < deadline && !readable(report_pipe[0], 0ms) &&
         (::tcgetattr(master, &modes) != 0 || (modes.c_lflag & ICANON) != 0)) {
    read_screen(10ms);
  }
  if ((modes.c_lflag & ICANON) != 0) {
    ADD_FAILURE() << "the wait never began";
    return out;
  }
  if (readable(report_pipe[0], 300ms)) {
    ADD_FAILURE() << "the launcher ended without a key";
    return out;
  }
  if (::write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
    ADD_FAILURE() << "the key could not be typed";
    return out;
  }
  if (!key_rest.empty()) {
    std::this_thread::sleep_for(20ms);
    if (::write(master, key_rest.data(), key_rest.size()) !=
        static_cast<ssize_t>(key_rest.size())) {
      ADD_FAILURE() << "the rest of the key could not be typed";
      return out;
    }
  }
  if (!readable(report_pipe[0], 5000ms)) {
    ADD_FAILURE() << "the key did not end the wait";
    return out;
  }
  TerminalReport report = {};
  if (::read(report_pipe[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
    ADD_FAILURE() << "no report from the terminal's wrapper";
    return out;
  }
  // Once everything on the terminal has ended, reading its master fails.
  while (read_screen(2000ms)) {
  }
  EXPECT_TRUE(end_group(pid, kToolLimit));
  out.wait_status = report.wait_status;
  out.modes_restored = report.modes_restored != 0;
  out.left.assign(report.left, static_cast<std::size_t>(report.left_size));
  return out;
}

TerminalRun E2e::run_on_terminal(const std::vector<std::string>& args, bool like_explorer) {
  TerminalRun out;
  Command started = command(launcher_, "", false, args, like_explorer);
  std::vector<char*> argp = pointers(started.argv);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(work_.c_str()) == 0) {
      ::execvp(started.program.c_str(), argp.data());
    }
    ::_exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return out;
  }
  groups_.push_back(pid);
  // Reading the terminal fails once everything on it has ended.
  const auto deadline = Clock::now() + run_limit();
  while (Clock::now() < deadline && readable(master, 2000ms) && take(master, out.screen)) {
  }
  ::close(master);
  if (::waitpid(pid, &out.wait_status, 0) != pid) {
    ADD_FAILURE() << "the launcher on the terminal was lost";
  }
  return out;
}

}  // namespace zerudud_e2e
