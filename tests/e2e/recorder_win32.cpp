// Windows hands a program one command line, which its runtime splits into argv; the recorder
// writes down both, from their wide forms (it is linked with -municode) in UTF-8, so that a test
// sees the exact line the launcher built, every character included.
#include <windows.h>

#include <string>
#include <vector>

#include "../common/wide_text.hpp"

using wide_text::utf8;

const char* received_command_line() {
  static const std::string line = utf8(::GetCommandLineW());
  return line.c_str();
}

int record(int argc, char** argv);

extern "C" int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) {
    texts.push_back(utf8(wide_argv[i]));
  }
  std::vector<char*> argv;
  for (std::string& text : texts) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);
  return record(argc, argv.data());
}
