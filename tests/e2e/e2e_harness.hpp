// The harness of the end-to-end tests of the built launcher. Each case makes a fresh folder
// holding a copy of the launcher and of zerudud-check with the settings file, a project and the
// recorder tool, runs the copy as a user would, and checks the exit status, every byte of
// standard output and standard error, and what the tool received. This header declares; the
// process, pipe and terminal work is in e2e_harness.cpp.
//
// The folder of a case:
//   app/zerudud, app/zerudud-check, app/ZERUDUD.ini   the programs and their settings
//   recorder, record               the tool, and what it writes down when started
//   work/                          the current directory: the projects, and a decoy
//                                  ZERUDUD.ini whose tools all get the extra argument "decoy",
//                                  so a run that reads the settings from there shows it
//
// The same cases run against the Linux build and, built with ZERUDUD_E2E_WINE, against a
// Windows build (the 32-bit one that ships, or the 64-bit one) under Wine; the block of
// constants below is all that differs for them.
// On Linux, ZERUDUD_E2E_RUN_PREFIX may name a program, with its options, separated by blanks,
// that runs each launcher run in its stead, such as valgrind; the harness hands it the
// launcher's path (or bare name) and arguments, and allows each run more time.
//
// A case that cannot apply somewhere says so in its own row (a Skip: the conditions and the
// reason), so a skip can neither outlive its case nor miss it after a rename. Each case left out
// is printed, and appended as "name: reason" to the file that ZERUDUD_E2E_SKIPPED names.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zerudud_e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#ifdef ZERUDUD_E2E_WINE

// Wine runs the Windows programs in a prefix of the build tree (its session is started and ended
// by the wine.session tests of CTest, or by tests/windows/wine_session.sh). Wine shows the
// Linux file system to them as drive Z:.
constexpr const char* kWine = ZERUDUD_E2E_WINE_LOADER;
constexpr const char* kWinePrefix = ZERUDUD_E2E_WINE_PREFIX;
constexpr const char* kLauncherFile = ZERUDUD_E2E_LAUNCHER;
constexpr const char* kRecorderFile = ZERUDUD_E2E_RECORDER;
// Starts a program with argument 0 as given; see starter_win32.cpp.
constexpr const char* kStarterFile = ZERUDUD_E2E_STARTER;
constexpr const char* kCheckerFile = ZERUDUD_E2E_CHECKER;
// Prints what platform::probe_start answers; see tests/windows/prober.cpp.
constexpr const char* kProberFile = ZERUDUD_E2E_PROBER;
constexpr const char* kLauncherName = "zerudud.exe";
constexpr const char* kCheckerName = "zerudud-check.exe";
constexpr const char* kRecorderName = "recorder.exe";
constexpr char kSeparator = '\\';
// What each line feed of a message becomes on a pipe: the runtime's text mode writes CR LF.
constexpr std::string_view kLineEnd = "\r\n";
// Windows hands the tool one command line, which the recorder writes down too.
constexpr bool kRecordsCommandLine = true;
// Messages on a pipe are in the ANSI code page (1252 here), not in UTF-8.
constexpr bool kPipesInCodePage = true;
// The null device, as a project path names it.
constexpr const char* kNullDevice = "NUL";

#else

constexpr const char* kLauncherFile = ZERUDUD_E2E_LAUNCHER;
constexpr const char* kRecorderFile = ZERUDUD_E2E_RECORDER;
constexpr const char* kCheckerFile = ZERUDUD_E2E_CHECKER;
constexpr const char* kProberFile = "";  // not built for Linux yet
constexpr const char* kLauncherName = "zerudud";
constexpr const char* kCheckerName = "zerudud-check";
constexpr const char* kRecorderName = "recorder";
constexpr char kSeparator = '/';
constexpr std::string_view kLineEnd = "\n";
constexpr bool kRecordsCommandLine = false;
constexpr bool kPipesInCodePage = false;
constexpr const char* kNullDevice = "/dev/null";

#endif

// ---- where a case applies --------------------------------------------------------------------

/// The conditions a run of the tests can be under.
enum Condition : unsigned {
  kUnderWine = 1u << 0,       // the Windows build, under Wine
  kOnLinux = 1u << 1,         // the Linux build
  kUnderRunPrefix = 1u << 2,  // the Linux build with each launcher run under a run prefix
};

/// Where a case is left out: under any of the conditions `when`, for the reason `why`.
struct Skip {
  unsigned when = 0;
  std::string_view why;
};

/// The conditions of this run.
unsigned conditions();

/// Whether the case or test `name` is left out here by `skip`; says so, with the reason.
bool left_out(std::string_view name, const Skip& skip);

/// left_out for the test that is running, by its name.
bool test_left_out(const Skip& skip);

// ---- what differs between the platforms --------------------------------------------------------

/// A program to start, found on PATH when it is a bare name, and its argument vector.
struct Command {
  std::string program;
  std::vector<std::string> argv;
};

/// The program, and its options, that runs each launcher run (ZERUDUD_E2E_RUN_PREFIX split at
/// blanks); empty when the launcher runs by itself, as always under Wine.
const std::vector<std::string>& run_prefix();

/// Settings of the environment for every run: Wine's own, none on Linux.
const std::vector<std::pair<const char*, const char*>>& environment();

/// Why the cases cannot run now; empty when they can.
std::string not_ready();

/// A path as the settings file names it, and as the launcher's command line gives it.
std::string settings_path(const fs::path& path);
std::string argument_path(const fs::path& path);

/// The file that a path of the launcher's command line names.
fs::path host_path(std::string_view path);

/// How `program` (the launcher's or the checker's copy) is started with argument 0 `argv0`
/// (empty: its full path), through PATH when `through_path`, and with `args`; `like_explorer`
/// starts it as Explorer does (on Windows by CreateProcessW, through the starter).
Command command(const fs::path& program, const std::string& argv0, bool through_path,
                const std::vector<std::string>& args, bool like_explorer = false);

/// The setting that puts `folder` first on the search path.
std::string search_path_with(const fs::path& folder);

/// What a terminal shows of the launcher's output bytes `raw`.
std::string on_screen(std::string_view raw);

// ---- helpers -----------------------------------------------------------------------------------

/// The exit code that a launcher status becomes for its parent: the low eight bits.
inline int exit_code(int status) {
  return status & 0xFF;
}

// How long a run may take before it counts as hung and is killed; a run prefix such as
// valgrind makes runs many times slower.
constexpr auto kRunLimit = 10s;
Clock::duration run_limit();
// The recorder holds on for at most ten seconds; this leaves room beyond that.
constexpr auto kToolLimit = 15s;

/// `text` with each line feed as the platform's messages end their lines.
std::string lines(std::string_view text);
std::string replace_all(std::string text, std::string_view from, std::string_view to);
/// `text` with what the launcher's tables decide written in: @PIECE@ as the project piece's
/// length (@PIECE-2@ as two less: the column of a tag that starts three characters before a
/// line's first piece ends), @KEYS@ and @TAGS@ as the families' keys and tags in table order
/// ("TOLV, MUK and PEXO"), @KEY_ORDER@ as "TOLV before MUK before PEXO", @TAGS_OR@ as the tags
/// joined by "or" ("<cpu>TOLV, <cpu>MUK or <cpu>PEXO") and @XML_TAGS_OR@ as the same in XML
/// text ("&lt;cpu&gt;TOLV, ...").
std::string with_families(std::string text);
void write_file(const fs::path& path, std::string_view text);

/// A FIFO at `path` that holds `text`, held open by this process for writing (and reading, so
/// that the opening does not wait for a reader) until the object goes: a project read from a
/// pipe whose writer stays open, as `zerudud /dev/stdin` meets one in a pipeline. Each program
/// run needs one of its own, since a run takes the text out. The descriptor is closed on exec,
/// so no program of a run holds the pipe open.
class OpenFifo {
 public:
  OpenFifo(const fs::path& path, std::string_view text);
  ~OpenFifo();
  OpenFifo(const OpenFifo&) = delete;
  OpenFifo& operator=(const OpenFifo&) = delete;

 private:
  fs::path path_;
  int fd_ = -1;
};

/// The messages that zerudud-check's report says the launcher prints, each stream's in order,
/// in the report's shown form (see shown_stream).
struct PredictedStreams {
  std::string out;
  std::string err;
  std::string both;  // the two in the order printed, as on one stream
};
PredictedStreams predicted_streams(std::string_view report);

/// zerudud-check's report with the lines it broke to fit its width joined again, and its line
/// ends as line feeds: a line that ends in a blank or fills kReportWidth columns goes on in the
/// next when that one begins with four blanks more than the line it continues (four for a line
/// indented 40 or more).
std::string unwrapped_report(std::string_view report);

/// The most columns that a line of `text` holds: a character of UTF-8 takes one, or two from
/// U+10000 on.
std::size_t widest_line(std::string_view text);

inline constexpr std::size_t kReportWidth = 79;

/// A stream of the launcher's in the form the report shows messages: line ends as \n, a tab as
/// \t, other control characters as \xNN.
std::string shown_stream(std::string_view stream);

/// The entries of the recorder's file, "cwd TEXT", "cmd TEXT" and "arg TEXT", one per item;
/// empty when the tool never ran. Each item is read by its byte count, so any bytes come back.
std::vector<std::string> read_record(const fs::path& path);

/// Every file and folder below `root` by its path relative to it, but the tool's record.
std::vector<std::string> listing(const fs::path& root);

/// Reaps every process of `group` that is a child of this one, waiting at most `wait` for them
/// to end before killing the rest. Returns whether they all ended by themselves.
bool end_group(pid_t group, Clock::duration wait);

/// Exit code of a wait status, or 256 + the signal number for a process killed by one.
int exit_code_of(int wait_status);

// ---- runs --------------------------------------------------------------------------------------

/// A user account to run the launcher as.
struct Account {
  uid_t uid;
  gid_t gid;
};

struct Launch {
  Launch(std::vector<std::string> arguments) : args(std::move(arguments)) {}
  std::vector<std::string> args;     // argument 1 on
  std::string argv0;                 // empty: the full path of the launcher's copy
  bool through_path = false;         // look argv0 up on PATH, with the launcher's folder first
  bool merged = false;               // standard error into the standard output pipe
  bool out_closed = false;           // standard output a pipe whose reader has gone
  bool err_closed = false;           // standard error a pipe whose reader has gone
  bool keep_tool = false;            // return while the tool that was started still runs
  bool descriptor_9 = false;         // the caller hands over descriptor 9 open, as `9>file` does
  std::vector<std::string> env;      // NAME=value, for the launcher and its tool
  const Account* account = nullptr;  // run as this user (this process must be root); null: as is
  // A program and its first arguments that run the program of the run (after any run prefix),
  // given its path and arguments, such as prlimit; argument 0 is then that path. Empty: none.
  std::vector<std::string> within;
  // With a project argument, zerudud-check runs first with the same arguments: it must predict
  // the launcher's status and start nothing. Off where the two cannot meet the same files.
  bool predicted = true;
  // Started as Explorer starts a program, by CreateProcessW with a wide command line whose
  // argument 0 is the program's full path (on Windows, through the starter).
  bool like_explorer = false;
};

struct Outcome {
  int status = -1;  // the exit code; 256 + signal when killed by one; -1 when it hung
  std::string out;
  std::string err;
  Clock::duration took{};  // from the start of the run to the end of the launcher
};

/// One run of the launcher with the files it meets, and all that it must do: the one case type
/// of the outcome tables.
struct RunCase {
  const char* name;
  std::optional<std::string> settings;  // app/ZERUDUD.ini, any bytes; none when nullopt
  std::optional<std::string> project;   // work/p.prj, any bytes; none when nullopt
  std::vector<std::string> args;        // argument 1 on
  void (*make)(const fs::path& root);   // makes more of the case's folder; may be null
  std::vector<std::string> env;         // NAME=value, for the launcher and its tool
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> tool;  // what the tool received, argv[0] on; empty: not started
  Skip skip = {};
};

/// What the key wait left behind in a pseudo-terminal: see E2e::run_in_terminal.
struct TerminalRun {
  int wait_status = -1;         // how the launcher ended
  bool modes_restored = false;  // the terminal's modes as they were found
  std::string left;             // input that was still unread after it
  std::string screen;           // what the terminal showed
};

class E2e : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// `text` with @TOOL@ and @ROOT@ written as the settings file writes paths and @WORK@ as the
  /// command line does, and the tables' placeholders of with_families.
  std::string fill(std::string_view text) const;

  /// Writes app/ZERUDUD.ini from `text` after fill(); none when `text` is null.
  void write_settings(const char* text);

  /// What the record should hold after one start of the tool with `args` (argv[0] on, the
  /// project last) from the working folder; nothing when `args` is empty. Where the recorder
  /// writes down the command line too, that is the tool path as configured (`tool`, or else the
  /// words of `args` before the project, joined by blanks), a blank and the project in quotes.
  std::vector<std::string> record_of(const std::vector<std::string>& args,
                                     const char* tool = nullptr) const;

  /// Runs the launcher's copy from the working folder, in a session of its own with no
  /// controlling terminal and standard input from /dev/null, and captures both output streams.
  /// Unless `keep_tool`, it then waits for the tool (and anything else in the session) to end.
  /// Before it, zerudud-check predicts the run's status (see Launch::predicted).
  Outcome run(const Launch& launch);

  /// Runs `program`, the launcher's copy or the checker's, as run() describes.
  Outcome run_program(const fs::path& program, const Launch& launch);

  /// Runs `c` from a clean folder and checks everything it names, and that the run left the
  /// case's folder as it found it.
  void check_run(const RunCase& c);

  /// Runs the launcher with the project `project` as the session leader's child in a new
  /// pseudo-terminal; once the key wait has begun, types `key`, and `key_rest` 20 ms later.
  /// Standard input is /dev/null when `stdin_null`. The session leader, a small wrapper, waits
  /// for the launcher and for all it left running, then reads what input is still unread.
  TerminalRun run_in_terminal(const std::string& project, std::string_view key,
                              std::string_view key_rest, bool stdin_null);

  /// Runs the launcher with `args` as the session leader of a new pseudo-terminal, as
  /// Explorer starts it when `like_explorer`, and reads the terminal until it has ended.
  TerminalRun run_on_terminal(const std::vector<std::string>& args, bool like_explorer);

  fs::path root_, app_, work_, launcher_, checker_, recorder_, record_;
  std::vector<pid_t> groups_;
};

inline const char* const kSettings =
    "ZUD_OVOD_TOLV = @TOOL@ tolv\n"
    "ZUD_OVOD_MUK = @TOOL@ muk\n"
    "ZUD_OVOD_PEXO = @TOOL@ pexo\n";

inline constexpr const char* kNoSettingsLines =
    "INI File ZERUDUD.ini Not Found!\n"
    "Can't Read INI File.\n"
    "PROBLEM READING .INI FILE, 'ZERUDUD.ini'.\n";

}  // namespace zerudud_e2e
