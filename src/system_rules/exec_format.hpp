// How Linux's execve tells a file's format from its bytes: the rules by which zerudud-check judges
// a start where the system will not be asked. Pure, so that they are tested on their own; the
// file system's part (a missing file, permissions, reading the program headers and the loader
// they name, the chain of interpreters) is judge_posix.cpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/slice.hpp"

namespace zerudud::system_rules {

/// The bytes of a file that execve reads to choose its loader; a "#!" line's interpreter must
/// end within them.
inline constexpr std::size_t kExecHeaderSize = 256;

/// How the system's own ELF loader reads a file. It reads every field in the system's byte order
/// and in the layout of its own class (1: 32-bit, 2: 64-bit), whatever the file's e_ident says of
/// them; it runs programs for one machine; some systems' loaders also require e_ident's class to
/// be their own (RISC-V's, s390's), others never look at it (x86-64's, AArch64's). The program
/// headers may take one page of the system's at most.
struct ElfKind {
  unsigned char elf_class;
  unsigned char byte_order;  // 1: little-endian, 2: big-endian
  std::uint16_t machine;
  bool checks_class;
  std::size_t page_size;
};

/// Where a file's program headers lie, as its loader reads them: `count` entries of
/// `entry_size` bytes each from `offset` on. A count of 0 says that the loader refuses them.
struct ElfProgramHeaders {
  std::uint64_t offset = 0;
  std::size_t count = 0;
  std::size_t entry_size = 0;
};

enum class ExecFormat {
  program,  // an ELF program that the system runs itself, if its program headers can be read
  script,   // a "#!" line that names an interpreter
  unknown,  // anything else: execve fails with the format error (ENOEXEC)
};

struct ExecHeader {
  ExecFormat format = ExecFormat::unknown;
  std::string_view interpreter;       // a script's interpreter, a part of the header; may be empty
  ElfProgramHeaders program_headers;  // a program's
};

namespace exec_format_detail {

// The unsigned number of `size` bytes at `index` of `bytes`, in the byte order `order`. Bytes
// past the end read as zero, as execve's buffer of zeros has them for a short file.
constexpr std::uint64_t number(std::string_view bytes, std::size_t index, std::size_t size,
                               unsigned char order) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t at = order == 2 ? index + i : index + size - 1 - i;
    const unsigned char byte = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
    value = (value << 8) | byte;
  }
  return value;
}

constexpr bool is_elf(std::string_view bytes) {
  return bytes.size() >= 4 && bytes[0] == '\x7F' && bytes[1] == 'E' && bytes[2] == 'L' &&
         bytes[3] == 'F';
}

// Whether the loader of `kind` takes a file with the ELF header `header` for one of its own:
// its machine, and its class where the loader looks at that. The byte order in e_ident is never
// looked at.
constexpr bool loader_takes(std::string_view header, ElfKind kind) {
  return is_elf(header) && number(header, 18, 2, kind.byte_order) == kind.machine &&
         (!kind.checks_class || number(header, 4, 1, kind.byte_order) == kind.elf_class);
}

}  // namespace exec_format_detail

/// The size of the ELF header in the layout of `kind`: what the loader reads of an interpreter.
constexpr std::size_t elf_header_size(ElfKind kind) {
  return kind.elf_class == 2 ? 64 : 52;
}

/// Where the program headers of the ELF file whose header is `header` lie, as the loader of
/// `kind` reads them: e_phoff, e_phnum and e_phentsize. The loader refuses an entry size other
/// than its own, no entries, and more than 64 KiB or a page of them.
constexpr ElfProgramHeaders elf_program_headers(std::string_view header, ElfKind kind) {
  using exec_format_detail::number;
  const bool wide = kind.elf_class == 2;
  const std::size_t entry_size = wide ? 56 : 32;
  const std::uint64_t offset = number(header, wide ? 32 : 28, wide ? 8 : 4, kind.byte_order);
  const auto size_field =
      static_cast<std::size_t>(number(header, wide ? 54 : 42, 2, kind.byte_order));
  const auto count = static_cast<std::size_t>(number(header, wide ? 56 : 44, 2, kind.byte_order));
  const std::size_t bytes = entry_size * count;
  if (size_field != entry_size || count == 0 || bytes > 65536 || bytes > kind.page_size) {
    return {};
  }
  return {offset, count, entry_size};
}

/// Where the ELF header `header` of the interpreter that a program names (its PT_INTERP) has its
/// program headers, when the loader of `kind` accepts that interpreter before it starts the
/// program: an ELF file of its machine whose program headers it can read. None (count 0) when it
/// refuses it, and execve fails with ELIBBAD. Its type is not looked at before the start.
constexpr ElfProgramHeaders elf_interpreter(std::string_view header, ElfKind kind) {
  if (!exec_format_detail::loader_takes(header, kind)) {
    return {};
  }
  return elf_program_headers(header, kind);
}

/// A program header entry, as the loader of `kind` reads it: p_type, p_offset and p_filesz.
struct ElfSegment {
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t file_size = 0;
};

/// The segment type that names the program's interpreter, its dynamic loader.
inline constexpr std::uint32_t kElfInterpreterSegment = 3;  // PT_INTERP

/// Reads the program header entry `entry` (ElfProgramHeaders::entry_size bytes) as the loader of
/// `kind` does.
constexpr ElfSegment elf_segment(std::string_view entry, ElfKind kind) {
  using exec_format_detail::number;
  const bool wide = kind.elf_class == 2;
  return {static_cast<std::uint32_t>(number(entry, 0, 4, kind.byte_order)),
          number(entry, wide ? 8 : 4, wide ? 8 : 4, kind.byte_order),
          number(entry, wide ? 32 : 16, wide ? 8 : 4, kind.byte_order)};
}

/// Whether the loader reads an interpreter's path of `size` bytes, its zero included: from 2 up
/// to the system's longest path (PATH_MAX). Else execve fails with the format error.
constexpr bool elf_interpreter_path_size_allowed(std::uint64_t size) {
  return size >= 2 && size <= 4096;
}

/// Judges `header`, the first bytes of a file (at most kExecHeaderSize count; fewer when the file
/// is shorter), as execve does. An ELF file that the loader of `native` takes (see ElfKind), an
/// executable or a shared object (a position-independent program), whose program headers it
/// would read (see elf_program_headers), is a program; those headers must then be in the file
/// too. A file that begins with "#!" is a script when its first line names an interpreter: the
/// first word after "#!" and any blanks or tabs, which ends at a blank, a tab, a zero byte or the
/// line feed. Without a line feed among the header's bytes, the word must end within them, or
/// the name could be cut short. A zero byte right after the blanks makes an empty name, which
/// names no file.
constexpr ExecHeader judge_exec_header(std::string_view header, ElfKind native) {
  if (header.size() > kExecHeaderSize) {
    header = text::slice(header, 0, kExecHeaderSize);
  }
  // execve reads into a buffer of zeros, so a short file reads as zero bytes after its end.
  const auto at = [&](std::size_t index) -> unsigned char {
    return index < header.size() ? static_cast<unsigned char>(header[index]) : 0;
  };
  ExecHeader out;
  if (exec_format_detail::is_elf(header)) {
    constexpr unsigned kExecutable = 2;
    constexpr unsigned kSharedObject = 3;
    const auto type = exec_format_detail::number(header, 16, 2, native.byte_order);
    const ElfProgramHeaders program_headers = elf_program_headers(header, native);
    if (exec_format_detail::loader_takes(header, native) &&
        (type == kExecutable || type == kSharedObject) && program_headers.count > 0) {
      out.format = ExecFormat::program;
      out.program_headers = program_headers;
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

}  // namespace zerudud::system_rules
