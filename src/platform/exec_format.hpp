// How Linux's execve tells a file's format from its first bytes: the rule by which zerudud-check
// judges a start where the system will not be asked. Pure, so that it is tested on its own; the
// file system's part (a missing file, permissions, the chain of interpreters) is posix.cpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/slice.hpp"

namespace zerudud::platform {

/// The bytes of a file that execve reads to choose its loader; a "#!" line's interpreter must
/// end within them.
inline constexpr std::size_t kExecHeaderSize = 256;

/// The ELF programs a system runs itself: their class (1: 32-bit, 2: 64-bit), byte order (1:
/// little-endian, 2: big-endian) and machine.
struct ElfKind {
  unsigned char elf_class;
  unsigned char byte_order;
  std::uint16_t machine;
};

enum class ExecFormat {
  program,  // an ELF program that the system runs itself
  script,   // a "#!" line that names an interpreter
  unknown,  // anything else: execve fails with the format error (ENOEXEC)
};

struct ExecHeader {
  ExecFormat format = ExecFormat::unknown;
  std::string_view interpreter;  // a script's interpreter, a part of the header; may be empty
};

/// Judges `header`, the first bytes of a file (at most kExecHeaderSize count; fewer when the file
/// is shorter), as execve does. An ELF file of `native`'s kind, an executable or a shared object
/// (a position-independent program), is a program. A file that begins with "#!" is a script when
/// its first line names an interpreter: the first word after "#!" and any blanks or tabs, which
/// ends at a blank, a tab, a zero byte or the line feed. Without a line feed among the header's
/// bytes, the word must end within them, or the name could be cut short. A zero byte right after
/// the blanks makes an empty name, which names no file.
constexpr ExecHeader judge_exec_header(std::string_view header, ElfKind native) {
  if (header.size() > kExecHeaderSize) {
    header = text::slice(header, 0, kExecHeaderSize);
  }
  // execve reads into a buffer of zeros, so a short file reads as zero bytes after its end.
  const auto at = [&](std::size_t index) -> unsigned char {
    return index < header.size() ? static_cast<unsigned char>(header[index]) : 0;
  };
  ExecHeader out;
  if (at(0) == 0x7F && at(1) == 'E' && at(2) == 'L' && at(3) == 'F') {
    // e_type and e_machine, two bytes each after the 16 of e_ident, in the file's byte order.
    const auto half = [&](std::size_t index) -> unsigned {
      return at(5) == 2 ? (at(index) << 8) | at(index + 1) : at(index) | (at(index + 1) << 8);
    };
    constexpr unsigned kExecutable = 2;
    constexpr unsigned kSharedObject = 3;
    const unsigned type = half(16);
    if (at(4) == native.elf_class && at(5) == native.byte_order && half(18) == native.machine &&
        (type == kExecutable || type == kSharedObject)) {
      out.format = ExecFormat::program;
    }
    return out;
  }
  if (at(0) != '#' || at(1) != '!') {
    return out;
  }
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
  const auto ends_name = [&](unsigned char c) { return blank(c) || c == 0; };
  std::size_t line_end = header.find('\n', 2);
  std::size_t name = 2;
  while (name < kExecHeaderSize && name != line_end && blank(at(name))) {
    ++name;
  }
  if (line_end == std::string_view::npos) {
    std::size_t end = name;
    while (end < kExecHeaderSize && !ends_name(at(end))) {
      ++end;
    }
    // A name that runs to the end of the header may go on past it.
    if (end >= kExecHeaderSize) {
      return out;
    }
    line_end = kExecHeaderSize - 1;
  }
  // Blanks before the line end belong to no name.
  if (name >= line_end) {
    return out;
  }
  std::size_t end = name;
  while (end < line_end && !ends_name(at(end))) {
    ++end;
  }
  out.format = ExecFormat::script;
  out.interpreter = text::slice(header, name, end - name);
  return out;
}

}  // namespace zerudud::platform
