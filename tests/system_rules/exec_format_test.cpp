#include "system_rules/exec_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace zerudud::system_rules {
namespace {

using namespace std::string_literals;

// A 64-bit little-endian x86-64 system with pages of 4 KiB, whatever the one that runs the
// tests; its loader does not look at e_ident's class. And a big-endian 64-bit one whose loader
// does (s390x).
constexpr ElfKind kSystem = {2, 1, 62, false, 4096};
constexpr ElfKind kBigEndianSystem = {2, 2, 22, true, 4096};

// `value` as `size` bytes in the byte order `order` (1: little-endian, 2: big-endian).
std::string field(std::uint64_t value, std::size_t size, int order = 1) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // Bytes past the value's eight are zero.
    bytes[order == 2 ? size - 1 - i : i] = i < 8 ? static_cast<char>(value >> (8 * i)) : '\0';
  }
  return bytes;
}

// A 64-bit ELF header with the class and byte order marks given in e_ident, and its fields in
// the byte order `order`: e_type, e_machine, and `entries` program headers of `entry_size`
// bytes right after it.
std::string elf(char elf_class, char byte_order, unsigned type, unsigned machine,
                std::size_t entry_size = 56, std::size_t entries = 13, int order = 1) {
  std::string header =
      "\x7F"
      "ELF"s +
      elf_class + byte_order + "\x01"s + std::string(9, '\0');
  header += field(type, 2, order) + field(machine, 2, order) + field(1, 4, order);
  header += field(0x1000, 8, order) + field(64, 8, order) + field(0, 8, order);
  header += field(0, 4, order) + field(64, 2, order) + field(entry_size, 2, order);
  header += field(entries, 2, order) + std::string(6, '\0');
  return header;
}

// The loader execve would choose, and a script's interpreter, as Linux judges the first 256
// bytes of a file (fs/binfmt_elf.c and fs/binfmt_script.c).
TEST(ExecFormat, JudgesAsExecve) {
  const std::string long_name(253, 'n');
  struct Case {
    const char* name;
    std::string header;
    ExecFormat want;
    std::string interpreter = {};
    ElfKind system = kSystem;
  };
  const Case cases[] = {
      {"a position-independent program", elf(2, 1, 3, 62), ExecFormat::program},
      {"a program at a fixed address", elf(2, 1, 2, 62), ExecFormat::program},
      {"an object file", elf(2, 1, 1, 62), ExecFormat::unknown},
      {"another machine", elf(2, 1, 3, 40), ExecFormat::unknown},
      // The loader reads the fields in its own byte order and layout, whatever e_ident says.
      {"a 32-bit class, which x86-64 does not look at", elf(1, 1, 3, 62), ExecFormat::program},
      {"a big-endian mark, which Linux does not look at", elf(2, 2, 3, 62), ExecFormat::program},
      {"a class that a loader checks",
       elf(2, 2, 3, 22, 56, 13, 2),
       ExecFormat::program,
       {},
       kBigEndianSystem},
      {"another class where the loader checks it",
       elf(1, 2, 3, 22, 56, 13, 2),
       ExecFormat::unknown,
       {},
       kBigEndianSystem},
      {"fields in another byte order than the system's", elf(2, 1, 3, 62, 56, 13, 2),
       ExecFormat::unknown},
      {"cut after e_machine, so no program header size", elf(2, 1, 3, 62).substr(0, 20),
       ExecFormat::unknown},
      {"program headers of another size", elf(2, 1, 3, 62, 32), ExecFormat::unknown},
      {"no program headers", elf(2, 1, 3, 62, 56, 0), ExecFormat::unknown},
      {"program headers that fill a page", elf(2, 1, 3, 62, 56, 73), ExecFormat::program},
      {"program headers past a page", elf(2, 1, 3, 62, 56, 74), ExecFormat::unknown},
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
    const ExecHeader got = judge_exec_header(c.header, c.system);
    EXPECT_EQ(got.format, c.want);
    EXPECT_EQ(got.interpreter, c.interpreter);
  }
}

// A program's program headers as the loader reads them from the file, and the entry that names
// its loader, in either layout.
TEST(ExecFormat, FindsTheProgramHeaders) {
  const ExecHeader program = judge_exec_header(elf(2, 1, 3, 62, 56, 13), kSystem);
  ASSERT_EQ(program.format, ExecFormat::program);
  EXPECT_EQ(program.program_headers.offset, 64u);
  EXPECT_EQ(program.program_headers.count, 13u);
  EXPECT_EQ(program.program_headers.entry_size, 56u);

  // A 32-bit system reads e_phoff, e_phentsize and e_phnum where its layout has them.
  constexpr ElfKind k32BitSystem = {1, 1, 3, false, 4096};
  std::string header = elf(1, 1, 2, 3);
  header.replace(28, 4, field(52, 4));
  header.replace(42, 2, field(32, 2));
  header.replace(44, 2, field(9, 2));
  const ElfProgramHeaders narrow = judge_exec_header(header, k32BitSystem).program_headers;
  EXPECT_EQ(narrow.offset, 52u);
  EXPECT_EQ(narrow.count, 9u);
  EXPECT_EQ(narrow.entry_size, 32u);

  const std::string wide_entry = field(kElfInterpreterSegment, 4) + field(4, 4) + field(0x318, 8) +
                                 field(0, 16) + field(28, 8) + field(28, 8) + field(1, 8);
  const ElfSegment wide = elf_segment(wide_entry, kSystem);
  EXPECT_EQ(wide.type, kElfInterpreterSegment);
  EXPECT_EQ(wide.offset, 0x318u);
  EXPECT_EQ(wide.file_size, 28u);
  const std::string narrow_entry = field(kElfInterpreterSegment, 4) + field(0x154, 4) +
                                   field(0, 8) + field(19, 4) + field(19, 4) + field(4, 8);
  const ElfSegment segment = elf_segment(narrow_entry, k32BitSystem);
  EXPECT_EQ(segment.type, kElfInterpreterSegment);
  EXPECT_EQ(segment.offset, 0x154u);
  EXPECT_EQ(segment.file_size, 19u);
}

// The loader that a program names, as execve checks it before it gives up the calling program:
// ELIBBAD for one that is no ELF file of the system's machine or whose program headers the
// loader refuses; its type is not looked at then. And the sizes of its path that it reads.
TEST(ExecFormat, JudgesAProgramsLoader) {
  struct Case {
    const char* name;
    std::string header;
    bool taken;
  };
  const Case cases[] = {
      {"a shared object", elf(2, 1, 3, 62), true},
      {"an object file", elf(2, 1, 1, 62), true},
      {"a big-endian mark", elf(2, 2, 3, 62), true},
      {"another machine", elf(2, 1, 3, 183), false},
      {"program headers of another size", elf(2, 1, 3, 62, 64), false},
      {"no program headers", elf(2, 1, 3, 62, 56, 0), false},
      {"a script", "#!/bin/sh\n" + std::string(54, ' '), false},
      {"text", std::string(64, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(elf_interpreter(c.header, kSystem).count > 0, c.taken);
  }
  EXPECT_EQ(elf_header_size(kSystem), 64u);
  EXPECT_EQ(elf_header_size({1, 1, 3, false, 4096}), 52u);
  const std::pair<std::uint64_t, bool> path_sizes[] = {
      {0, false}, {1, false}, {2, true}, {4096, true}, {4097, false}};
  for (const auto& [size, allowed] : path_sizes) {
    EXPECT_EQ(elf_interpreter_path_size_allowed(size), allowed) << size;
  }
}

}  // namespace
}  // namespace zerudud::system_rules
