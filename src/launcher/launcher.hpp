// The launcher: the entry flow, the scan of the project file for its tool family, the plan of
// what a run does, and carrying that plan out. The launcher reads, plans, then carries out;
// zerudud-check reads and plans the same way and explains the plan instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"
#include "settings/settings.hpp"
#include "text/decimal.hpp"
#include "text/text_reader.hpp"

namespace zerudud {

// Exit statuses, one per outcome of a run. On Linux the process exit code is the low eight
// bits (-1 is 255); on Windows the 32-bit value (-1 is 0xFFFFFFFF).
// What each prints is the plan's business (plan_run), not repeated here.
inline constexpr int kStarted = 0;              // the tool process was started
inline constexpr int kNoFamilyTag = 1;          // the project file holds no family tag
inline constexpr int kNoProjectArgument = -1;   // no project argument was given
inline constexpr int kProjectUnreadable = -2;   // the project file fails to open
inline constexpr int kToolNotStarted = -3;      // the command line is too long, or the start failed
inline constexpr int kSettingsUnreadable = -5;  // the settings file fails to open
inline constexpr int kNoToolConfigured = -6;    // no tool command for the project's family

struct StatusEntry {
  int status;
  std::string_view meaning;  // in a few words for a person
};

/// Every status with what it means.
inline constexpr StatusEntry kStatuses[] = {
    {kStarted, "the tool is started"},
    {kNoFamilyTag, "the project holds no family tag"},
    {kNoProjectArgument, "no project argument"},
    {kProjectUnreadable, "the project file fails to open"},
    {kToolNotStarted, "the tool fails to start"},
    {kSettingsUnreadable, "the settings file fails to open"},
    {kNoToolConfigured, "no tool is configured for the project's family"},
};

/// What a status means, in a few words for a person.
std::string_view status_meaning(int status);

// The scan takes the project in pieces: the characters up to and including a line feed, but at
// most this many. A tag belongs to the piece in which it starts.
inline constexpr std::size_t kProjectPieceLimit = 254;

/// Where the scan found the deciding tag: byte offsets in the file as stored. A column is the
/// same before and after the text-mode rules, which drop only a carriage return before a line
/// feed.
struct ScanResult {
  Family family = kNoFamily;          // kNoFamily when no piece holds a tag
  std::uint64_t tag_offset = 0;       // where the deciding tag starts
  std::uint64_t line_offset = 0;      // where its line starts
  std::uint64_t piece_offset = 0;     // where its piece starts
  std::uint64_t unreported_tags = 0;  // with a sink: the tags after kMostReportedTags
};

/// What the scan makes of one tag that it sees in the project file.
enum class TagVerdict {
  decides,       // the lowest family in the first piece that holds a tag (its first such tag)
  loses,         // in the deciding piece, beside a lower family or after the deciding tag
  hidden,        // a zero byte earlier in its piece hides it
  later_piece,   // in a piece after the deciding one, which the launcher never reads
  after_ctrl_z,  // after the Ctrl-Z that ends the text
};

/// One tag the scan saw, exactly as written, and why it counts or not. Offsets are byte offsets
/// in the file as stored; past a Ctrl-Z, lines and pieces go on by the same rules.
struct TagSighting {
  TagVerdict verdict = TagVerdict::decides;
  Family family = kNoFamily;
  std::uint64_t tag_offset = 0;
  std::uint64_t line_offset = 0;   // where its line starts
  std::uint64_t line_number = 0;   // from 1: the line feeds before the tag, plus one
  std::uint64_t piece_offset = 0;  // where its piece starts
  // hidden: the zero byte; loses: the deciding tag; after_ctrl_z: the Ctrl-Z; else 0.
  std::uint64_t cause_offset = 0;
};

/// Receives the tags the scan sees, in the order of the file.
struct TagSink {
  void (*take)(void* context, const TagSighting& sighting);
  void* context;
};

/// A scan with a sink hands over at most this many tags and counts the rest.
inline constexpr std::size_t kMostReportedTags = 100;

/// How the scan searches its blocks for a tag: `fastest` with the widest vector instructions
/// that the processor has (AVX-512 with VBMI, AVX2, SSE2), chosen when the scan starts;
/// `portable` a byte at a time as on any processor; the others name one search. All give the
/// same results; the tests and the fuzz target run every one that the processor has
/// (kScanSearches).
enum class ScanSearch { fastest, portable, sse2, avx2, avx512vbmi };

inline constexpr ScanSearch kScanSearches[] = {ScanSearch::fastest, ScanSearch::portable,
                                               ScanSearch::sse2, ScanSearch::avx2,
                                               ScanSearch::avx512vbmi};

/// Whether this build and processor have `search`: `fastest` and `portable` always. A scan asked
/// for one that they lack searches with the portable one.
bool has_scan_search(ScanSearch search);

/// How far a scan with a sink reads: on to the end of the source and past a Ctrl-Z (a regular
/// file, which holds no more than it can give at once), or exactly as far as the scan without a
/// sink (a pipe, a FIFO or a device, whose next bytes may come late or never end).
enum class ScanReach { to_the_end, as_the_launcher };

/// The family of the first piece of `reader`'s text that holds the start of a tag, the lowest
/// family within that piece, and where that tag is. A zero byte hides the rest of its piece
/// from the tag tests. Without a sink the scan stops as soon as the bytes read make the family
/// certain, and asks the source for no more: a line feed ends the deciding piece, and a tag
/// start counts once its bytes tell the tags apart. With one it hands each tag it sees to
/// `sink` with its verdict, reads as far as `reach` says, and returns the same family and place.
ScanResult scan_for_family(text::Reader& reader, const TagSink* sink = nullptr,
                           ScanSearch search = ScanSearch::fastest,
                           ScanReach reach = ScanReach::to_the_end);

/// What was read before planning, in the order of the checks. A fact after a failed check is
/// never looked at.
struct Facts {
  bool project_argument = false;       // argument 1 was given
  const char* project_path = nullptr;  // argument 1, exactly as it came
  bool project_opened = false;
  bool settings_read = false;  // the settings file opened and was read into `settings`
  const Settings* settings = nullptr;
  const SettingsLookup* lookup = nullptr;  // where the settings file was looked for
  // The settings file that the lookup opened, or the file given in its place. A file given is
  // named before it is opened, so with `settings_read` false it is the one that did not open;
  // after a failed lookup it is null.
  const char* settings_path = nullptr;
  // With a tag observer: the project is no regular file (a pipe, a FIFO, a device), so the scan
  // read it only as far as the launcher does.
  bool project_streamed = false;
  Family family = kNoFamily;          // the scan's result
  std::uint64_t tags_unreported = 0;  // tags the scan saw but did not hand to an observer
};

/// One message of a plan: `format` with its "%s" taken by `text` or its "%d" by `number`.
struct Message {
  platform::Stream stream = platform::Stream::err;
  std::string_view format;
  std::string_view text;
  long long number = 0;
};

/// The message's text in three parts, to be written one after the other: the format before its
/// placeholder, the placeholder's value (a "%d" in decimal, written into `digits`), the rest. A
/// format without a placeholder is all in the first part.
void message_parts(const Message& message, char (&digits)[text::kDecimalSize],
                   std::string_view (&parts)[3]);

inline constexpr std::size_t kMostPlanMessages = 3;

/// What a run does, decided from the facts alone.
struct Plan {
  int status = kStarted;  // the outcome; when the plan starts the tool, the outcome if it starts
  Message messages[kMostPlanMessages];  // printed in this order
  std::size_t message_count = 0;
  bool waits_for_key = false;  // after the messages
  bool starts_tool = false;
  Family family = kNoFamily;
  std::string_view tool_command;  // the family's command, when one is configured
  platform::Start start;          // what the system is handed, when a tool command is configured
  // The command line as messages and reports show it, when the plan starts the tool: the tool
  // command exactly as configured, a blank, and the project path in double quotes.
  std::string_view command_line;
  std::size_t command_line_length = 0;  // start.length, when a tool command is configured
  const char* project_path = nullptr;
};

/// Writes the command line as it is shown (Plan::command_line) into `buffer`, zero-terminated,
/// and returns it. It is shown only for a start of fewer than kCommandLineSize characters, whose
/// bytes always fit; one that did not would be shown empty, never cut.
std::string_view shown_command_line(std::string_view tool_command, std::string_view project_path,
                                    char (&buffer)[platform::kCommandLineBytes]);

/// Decides the run from `facts`, preparing the start and writing the shown command line into
/// `command_line`.
Plan plan_run(const Facts& facts, char (&command_line)[platform::kCommandLineBytes]);

/// What carrying out a plan does to the world, handed in: the launcher's effects print, wait
/// and start; zerudud-check's describe instead. The settings lines' messages go through `print`
/// too, as they are met.
struct Effects {
  void (*print)(void* context, const Message& message);
  void (*wait_for_key)(void* context);
  /// Starts the tool of a plan that starts one; returns 0 when it started.
  int (*start)(void* context, const Plan& plan);
  void* context;
};

/// Carries `plan` out through `effects`: prints its messages, waits for a key, starts the tool.
/// Returns the exit status: the plan's, or kToolNotStarted when the start fails.
int carry_out(const Plan& plan, const Effects& effects);

/// The two files that a run reads.
enum class InputFile { project, settings };

/// What gather_facts reports as it goes, besides the facts; any member may be null.
struct Observer {
  /// The settings lookup is done; `facts.lookup` and `facts.settings_path` say where it looked and
  /// what opened. Called before the first line's verdict, and also when nothing opened.
  void (*settings_found)(void* context, const Facts& facts);
  /// Every settings line's verdict, in the order of the file, just before its message (if it
  /// has one) is printed.
  void (*line)(void* context, const LineVerdict& verdict);
  /// Every tag the scan sees, with its verdict (scan_for_family's sink). Given one, the scan
  /// reads a project that is a regular file on to its end; any other only as far as the
  /// launcher reads it.
  void (*tag)(void* context, const TagSighting& sighting);
  /// The bytes of each read from the project or the settings file, as stored and in the order
  /// read, so that an explanation looks at what the run read and never reads a file again.
  void (*read)(void* context, InputFile file, std::string_view bytes);
  void* context;
};

/// The start of a run: the launcher's path as it was started, its project argument (null when
/// there is none), the user's own settings file, for zerudud-check a settings file given in
/// place of the lookup, and the files that the run reads: the system's, or in a test files held
/// in memory.
struct RunInput {
  const char* argument0 = "";
  const char* project_path = nullptr;
  const char* settings_path = nullptr;  // null: the launcher's lookup beside argument 0
  // The user's own settings file, which that lookup tries first (find_user_settings_path);
  // null: none.
  const char* user_settings_path = nullptr;
  platform::Files files = platform::kSystemFiles;
};

/// The buffers of one run: the open project and its reader (the project stays open while the
/// settings are read, so each file has a reader of its own), the settings file, the settings
/// and where they were looked for, the user's own settings path and the shown command line.
/// Too large for a stack: the program keeps one in static storage and hands it to each step of
/// its run. Every byte of it starts as zero (the readers with no block size, the files with no
/// handle, which opening them sets), so that a static one is constant-initialised into
/// zero-filled storage: no code runs at start to set it, and the file holds none of it.
struct RunBuffers {
  platform::OpenFile project_file{nullptr, {0}};
  text::Reader project_reader{{}, {}, 0, {}};
  SettingsInput settings_file{{nullptr, {0}}, {}, {{}, {}, 0, {}}};
  Settings settings;
  SettingsLookup settings_lookup;
  char user_settings_path[kSettingsPathBytes] = {};     // for find_user_settings_path
  char command_line[platform::kCommandLineBytes] = {};  // for plan_run
};

/// Gathers the facts of a run in the launcher's order, reading through `input.files`: opens
/// the project, finds and reads the settings (each faulty line's message printed through
/// `effects` as it is met), scans the project, and closes both files. Stops where the launcher
/// stops: a fact after a failed check is not looked at. The settings and the lookup are filled
/// afresh in `buffers`: the facts point into them and last until the next call with the same.
Facts gather_facts(const RunInput& input, RunBuffers& buffers, const Effects& effects,
                   const Observer& observer);

/// The settings step of gather_facts alone: finds and reads the settings into `buffers` and
/// `facts`. Returns whether they were read.
bool gather_settings(const RunInput& input, RunBuffers& buffers, Facts& facts,
                     const Effects& effects, const Observer& observer);

/// The whole run: gathers the facts, plans and carries the plan out with the system's effects.
/// Returns the exit status.
int run(int argc, char** argv);

}  // namespace zerudud
