// The system questions that zerudud-check alone asks: how wide its report may be, and for its
// "Double-click" part the environment that a Linux desktop reads its folders from and the Windows
// registry's file associations. Only zerudud-check links this part (association_posix.cpp or
// association_win32.cpp); the launcher asks none of it.
#pragma once

#include <cstddef>

namespace zerudud::platform {

/// The columns of the console or terminal that standard output writes to: its width where the
/// system tells it, else 80; 0 where standard output is no console or terminal (a pipe, a file).
std::size_t output_columns();

/// The value of the environment variable `name`, or null where it is not set.
const char* environment_value(const char* name);

/// Whether the MIME database in the folder `mime_folder` leaves out a package file: one in its
/// packages folder changed after its mime.cache, or any where no mime.cache is there. False where
/// there are no package files, and on Windows, which has no such database.
bool mime_database_stale(const char* mime_folder);

/// The part of the registry that a key is in.
enum class RegistryRoot { current_user, local_machine };

/// How a registry value was read.
enum class RegistryRead { ok, missing, too_long, denied, not_text, other };

/// Reads the string value `value_name` (null or empty: the key's default value) of `key` under
/// `root` (in the 32-bit program, the view that Explorer reads: the 64-bit one where there is
/// one) into `out` (`size` bytes, UTF-8, zero-terminated), expanding REG_EXPAND_SZ. A value that
/// does not fit is not cut: it returns too_long and leaves `out` empty. Linux has no registry and
/// returns missing.
RegistryRead read_registry_text(RegistryRoot root, const char* key, const char* value_name,
                                char* out, std::size_t size);

/// Whether `key` under `root` has a value named `value_name` (any type, such as the empty
/// REG_NONE values of OpenWithProgids).
RegistryRead registry_value_exists(RegistryRoot root, const char* key, const char* value_name);

}  // namespace zerudud::platform
