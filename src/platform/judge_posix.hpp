// The judgement of a start from the files, where the system will not be asked (judge_posix.cpp),
// for probe_posix.cpp alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"

namespace zerudud::platform::posix {

/// Reads up to `size` bytes at `offset` of `fd`, retrying reads that a signal interrupted or cut
/// short. Returns the number read, or -1 with errno set.
long read_at(int fd, char* into, std::size_t size, std::uint64_t offset);

/// Judges `start` where the system will not be asked: the launcher's own search (exec_search),
/// with each file judged as execve judges it. Returns 0 where execve would start the tool, else
/// execve's error; writes the file tried last, zero-terminated, into `program` (`size` bytes).
int judge_start(const Start& start, char* program, std::size_t size);

}  // namespace zerudud::platform::posix
