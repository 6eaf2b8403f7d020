/*
 * Tests judge_exec_header, which reads the leading bytes of a file against the running system's
 * ElfKind. It reports a program, a script with its interpreter's path, or unknown. elf() builds
 * the ELF header bytes that each program case needs, and the table pairs each header with its
 * expected format and interpreter.
 */
#include "platform/exec_format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zerudud::platform {
namespace {

using namespace std::string_literals;

// A 64-bit little-endian x86-64 system, whatever the one that runs the tests.
constexpr ElfKind kSystem = {2, 1, 62};

// The first 20 bytes of an ELF file: e_ident, e_type and e_machine.
std::string elf(char elf_class, char byte_order, char type, char machine_low, char machine_high) {
  // The 16 bytes of e_ident: the magic, the class, the byte order, version 1 and nine zero bytes
  // of padding.
  std::string header =
      "\x7F"
      "ELF"s +
      elf_class + byte_order + "\x01"s + std::string(9, '\0');
  // e_type and e_machine take two bytes each in the header's own byte order. Order 2 puts the high
  // byte first, so elf(2, 2, 3, 62, 0) writes 0,3 then 0,62.
  return byte_order == 2 ? header + '\0' + type + machine_high + machine_low
                         : header + type + '\0' + machine_low + machine_high;
}

// The loader execve would choose, and a script's interpreter, as Linux judges the first 256
// bytes of a file (fs/binfmt_elf.c and fs/binfmt_script.c).
TEST(ExecFormat, JudgesAsExecve) {
  // "#!" plus 253 bytes is 255, so the blank that follows is the 256th and last byte judged.
  const std::string long_name(253, 'n');
  struct Case {
    const char* name;
    std::string header;
    ExecFormat want;
    // Empty by default, which is what every non-script row expects.
    std::string interpreter = {};
  };
  const Case cases[] = {
      {"a position-independent program", elf(2, 1, 3, 62, 0), ExecFormat::program},
      {"a program at a fixed address", elf(2, 1, 2, 62, 0), ExecFormat::program},
      {"an object file", elf(2, 1, 1, 62, 0), ExecFormat::unknown},
      {"another machine", elf(2, 1, 3, 40, 0), ExecFormat::unknown},
      {"another class", elf(1, 1, 3, 62, 0), ExecFormat::unknown},
      {"another byte order", elf(2, 2, 3, 62, 0), ExecFormat::unknown},
      {"the ELF magic alone",
       "\x7F"
       "ELF",
       ExecFormat::unknown},
      {"empty", "", ExecFormat::unknown},
      {"text", "echo hi\n", ExecFormat::unknown},
      {"a lone #", "#", ExecFormat::unknown},
      {"a plain interpreter", "#!/bin/sh\necho\n", ExecFormat::script, "/bin/sh"},
      {"blanks and tabs before it, an argument after it", "#! \t/bin/sh -e\n", ExecFormat::script,
       "/bin/sh"},
      {"a tab ends it", "#!/usr/bin/env\tpython3\n", ExecFormat::script, "/usr/bin/env"},
      {"a carriage return is part of it", "#!/bin/sh\r\n", ExecFormat::script, "/bin/sh\r"},
      {"a zero byte ends it", "#!/bin/sh\0x\n"s, ExecFormat::script, "/bin/sh"},
      {"a zero byte first makes it empty", "#!\0/bin/sh\n"s, ExecFormat::script, ""},
      {"a short file without a line feed", "#!/bin/sh", ExecFormat::script, "/bin/sh"},
      {"nothing after #!", "#!\n", ExecFormat::unknown},
      {"blanks and tabs alone", "#! \t \n/bin/sh\n", ExecFormat::unknown},
      {"blanks to the end of the header", "#!" + std::string(300, ' ') + "/bin/sh\n",
       ExecFormat::unknown},
      {"a name that ends at the header's last byte", "#!" + long_name + " x" + std::string(99, 'x'),
       ExecFormat::script, long_name},
      {"a name that runs past the header", "#!" + long_name + "nn\n", ExecFormat::unknown},
      {"a long line, the name ended within the header", "#!/bin/sh " + std::string(300, 'x') + "\n",
       ExecFormat::script, "/bin/sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result carries both the format and the interpreter, and each row checks both.
    const ExecHeader got = judge_exec_header(c.header, kSystem);
    EXPECT_EQ(got.format, c.want);
    EXPECT_EQ(got.interpreter, c.interpreter);
  }
}

}  // namespace
}  // namespace zerudud::platform
