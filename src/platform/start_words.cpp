#include "platform/start_words.hpp"

#include "system_rules/command_line.hpp"

namespace zerudud::platform {

void set_start_words(std::string_view tool_command, const char* project_path, char* text,
                     std::size_t text_size, const char** words, std::size_t slots, Start& out) {
  const int count =
      system_rules::split_command_line(tool_command, text, text_size, words, slots - 1);
  if (count <= 0) {
    return;
  }
  words[count] = project_path;
  words[count + 1] = nullptr;
  out.program = words[0];
  out.words = words;
  out.word_count = count + 1;
}

}  // namespace zerudud::platform
