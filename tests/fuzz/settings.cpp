// Fuzz target: arbitrary bytes as the settings file. The first byte picks the reader's block
// size (fuzz_support.hpp), the rest is the file. Whatever the file holds, each tool command
// must come out as a text that ends within its field, holds no control character, and is no
// longer than a settings line leaves room for; each verdict's views must lie within its piece,
// and a tool command's verdict must name what was stored.
//
// The sink prints the launcher's messages for faulty lines on standard error, as the launcher
// does, and random input has thousands of them. Unless the command line sets -close_fd_mask
// itself, the target adds -close_fd_mask=2: libFuzzer then points file descriptor 2 at /dev/null
// and keeps its own output and the sanitizers' reports on a copy of the real standard error. To
// see the messages and the failed check when reproducing an input, run with -close_fd_mask=0.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "launcher/launcher.hpp"
#include "settings/settings.hpp"
#include "text/text_reader.hpp"

namespace {

using zerudud::kFamilies;
using zerudud::kToolCommandSize;

zerudud::text::Reader reader;
zerudud::Settings settings;

bool within(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void check_verdict(void* /*context*/, const zerudud::LineVerdict& verdict) {
  fuzz::expect(within(verdict.key, verdict.text), "a verdict's key lies within its piece");
  fuzz::expect(within(verdict.value, verdict.text), "a verdict's value lies within its piece");
  if (verdict.kind == zerudud::LineKind::tool_command) {
    fuzz::expect(zerudud::tool_command(settings, verdict.family) == verdict.value,
                 "a tool command's verdict names what was stored");
  }
  const std::string_view message = zerudud::line_message(verdict.kind);
  if (!message.empty()) {
    // Through the launcher's own formatter, as the launcher prints it.
    char digits[zerudud::text::kDecimalSize];
    std::string_view parts[3];
    zerudud::message_parts({zerudud::platform::Stream::err, message, {}, verdict.number}, digits,
                           parts);
    zerudud::platform::write(zerudud::platform::Stream::err, parts[0], parts[1], parts[2]);
  }
}

// A value follows "ZUD_OVOD_", a known key of at least three characters and " = " on a line of
// at most 255 characters, its line feed included: 255 - 9 - 3 - 3.
constexpr std::size_t kLongestValue = 240;

void check_tool_command(const char* field) {
  const auto* end = static_cast<const char*>(std::memchr(field, '\0', kToolCommandSize));
  fuzz::expect(end != nullptr, "a tool command ends within its field");
  fuzz::expect(static_cast<std::size_t>(end - field) <= kLongestValue,
               "a tool command is no longer than a settings line leaves room for");
  for (const char* at = field; at < end; ++at) {
    fuzz::expect(static_cast<unsigned char>(*at) >= 0x20,
                 "a tool command holds no control character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  constexpr std::string_view kFlag = "-close_fd_mask=";
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).substr(0, kFlag.size()) == kFlag) {
      return 0;
    }
  }
  // libFuzzer reads its flags after this call, from the vector left here.
  static char close_stderr[] = "-close_fd_mask=2";
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.push_back(close_stderr);
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // Each input is a fresh run: every tool command starts empty.
  settings = zerudud::Settings{};
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  zerudud::text::open_memory(reader, text, fuzz::block_size(data[0]));
  zerudud::read_settings(reader, settings, {check_verdict, nullptr});
  for (const auto& entry : kFamilies) {
    check_tool_command(settings.tool_commands[entry.family - 1]);
  }
  return 0;
}
