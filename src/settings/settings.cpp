#include "settings/settings.hpp"
#include "text/slice.hpp"

#include <cstring>

namespace zerudud {

namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The key of a path line: after the prefix, any white space is skipped and the key runs to the
// next white space. Empty when `line` does not have the path-line form.
std::string_view path_line_key(std::string_view line) {
  if (text::slice(line, 0, kPathLinePrefix.size()) != kPathLinePrefix) {
    return {};
  }
  return key_after_prefix(line, kPathLinePrefix.size());
}

Family family_of_key(std::string_view key) {
  if (key.size() < kKeyFieldSize) {
    for (const FamilyEntry& entry : kFamilies) {
      if (entry.key == key) {
        return entry.family;
      }
    }
  }
  return kNoFamily;
}

// Judges the piece in `line`, `length` characters up to its first zero byte.
LineVerdict judge(const char* line, std::size_t length, int number) {
  LineVerdict verdict;
  verdict.number = number;
  verdict.text = std::string_view(line, length);
  if (length > 0 && line[0] == '#') {
    verdict.kind = LineKind::comment;
    return verdict;
  }
  if (length > kMaxSettingsLine) {
    verdict.kind = LineKind::too_long;
    return verdict;
  }
  verdict.key = path_line_key(verdict.text);
  if (verdict.key.empty()) {
    verdict.kind = LineKind::bad_line;
    return verdict;
  }
  const std::size_t separator = verdict.text.find(kSeparator);
  if (separator == std::string_view::npos) {
    verdict.kind = LineKind::no_separator;
    return verdict;
  }
  // The value runs from the separator to the first control character; bytes from 0x80 up
  // are ordinary characters.
  const char* const value = line + separator + kSeparator.size();
  std::size_t value_length = 0;
  while (static_cast<unsigned char>(value[value_length]) >= 0x20) {
    ++value_length;
  }
  const char stop = value[value_length];
  verdict.value_cut = stop != '\0' && !(stop == '\n' && value + value_length + 1 == line + length);
  verdict.value = std::string_view(value, value_length);
  verdict.family = family_of_key(verdict.key);
  verdict.kind = verdict.family != kNoFamily ? LineKind::tool_command : LineKind::other_key;
  return verdict;
}

}  // namespace

std::string_view line_message(LineKind kind) {
  switch (kind) {
    case LineKind::bad_line:
      return "bad line (#%d) in INI File\n";
    case LineKind::too_long:
      return "Line too long (#%d) in INI File\n";
    case LineKind::comment:
    case LineKind::tool_command:
    case LineKind::other_key:
    case LineKind::no_separator:
      return {};
  }
  return {};
}

std::string_view key_after_prefix(std::string_view line, std::size_t at) {
  while (at < line.size() && is_white_space(line[at])) {
    ++at;
  }
  std::size_t stop = at;
  while (stop < line.size() && !is_white_space(line[stop])) {
    ++stop;
  }
  return text::slice(line, at, stop - at);
}

namespace {

// Whether `path` is short enough for a settings path: fewer than kSettingsPathSize characters,
// in bytes that fit kSettingsPathBytes (as those of any such path in UTF-8 do).
bool fits_settings_path(std::string_view path) {
  return path.size() < kSettingsPathBytes && platform::text_length(path) < kSettingsPathSize;
}

}  // namespace

SettingsPlace find_settings_path(const char* argument0, char (&path)[kSettingsPathBytes]) {
  SettingsPlace place = SettingsPlace::none;
  std::size_t folder = 0;
  const std::size_t length = std::strlen(argument0);
  if (fits_settings_path(std::string_view(argument0, length))) {
    std::memcpy(path, argument0, length + 1);
    folder = platform::directory_length(std::string_view(path, length));
    place = SettingsPlace::argument0_folder;
  }
  // Started by bare name (through PATH, or from a prompt), or by a path too long for a settings
  // path: the settings file lies beside the executable itself, never in the current directory.
  if (folder == 0) {
    place = SettingsPlace::none;
    if (platform::executable_path(path, kSettingsPathBytes) == 0 && fits_settings_path(path)) {
      folder = platform::directory_length(path);
      place = folder != 0 ? SettingsPlace::executable_folder : SettingsPlace::none;
    }
  }
  if (place == SettingsPlace::none || folder + kSettingsFileName.size() >= kSettingsPathBytes ||
      platform::text_length(std::string_view(path, folder)) + kSettingsFileName.size() >=
          kSettingsPathSize) {
    path[0] = '\0';
    return SettingsPlace::none;
  }
  std::memcpy(path + folder, kSettingsFileName.data(), kSettingsFileName.size());
  path[folder + kSettingsFileName.size()] = '\0';
  return place;
}

const char* find_user_settings_path(char (&path)[kSettingsPathBytes]) {
  if (platform::user_settings_folder(path, kSettingsPathBytes) != 0) {
    return nullptr;
  }
  const std::size_t folder = std::strlen(path);
  if (!fits_settings_path(std::string_view(path, folder)) ||
      !fits_settings_path(std::string_view(path, folder + kSettingsFileName.size())) ||
      folder + kSettingsFileName.size() >= kSettingsPathBytes) {
    return nullptr;
  }
  std::memcpy(path + folder, kSettingsFileName.data(), kSettingsFileName.size());
  path[folder + kSettingsFileName.size()] = '\0';
  return path;
}

void read_settings(text::Reader& reader, Settings& settings, LineSink sink) {
  char line[kSettingsPieceLimit + 1];
  int number = 0;
  int set_by[kFamilyCount] = {};  // the line that last set each family's command
  // Notepad and other editors may save the file as UTF-8 with a byte-order mark; without this
  // the mark would make the first line a bad line.
  text::skip_byte_order_mark(reader);
  while (text::read_piece(reader, line, kSettingsPieceLimit) != 0) {
    ++number;
    // A zero byte ends the line as far as every test is concerned.
    LineVerdict verdict = judge(line, std::strlen(line), number);
    if (verdict.kind == LineKind::tool_command) {
      verdict.replaces = set_by[verdict.family - 1];
      set_by[verdict.family - 1] = number;
      char* const field = settings.tool_commands[verdict.family - 1];
      std::memcpy(field, verdict.value.data(), verdict.value.size());
      field[verdict.value.size()] = '\0';
    }
    sink.take(sink.context, verdict);
  }
}

int open_settings_file(const char* path, const platform::Files& files, SettingsInput& file) {
  file.file.files = &files;
  if (const int opened = files.open(files.context, path, file.file.file); opened != 0) {
    return opened == platform::kNoSuchFile ? platform::kNoSuchFile : -1;
  }
  text::open_source(file.reader,
                    text::utf16_source(file.decoder, {platform::read_open_file, &file.file}));
  return 0;
}

void close_settings_file(SettingsInput& file) {
  if (file.file.files != nullptr) {
    file.file.files->close(file.file.files->context, file.file.file);
  }
}

int open_settings(const char* argument0, const char* user_path, const platform::Files& files,
                  SettingsInput& file, SettingsLookup& lookup) {
  lookup.looked_second = false;
  lookup.opened = SettingsPlace::none;
  lookup.user = user_path;
  lookup.user_unreadable = false;
  if (user_path != nullptr) {
    const int opened = open_settings_file(user_path, files, file);
    if (opened == 0) {
      lookup.opened = SettingsPlace::user_folder;
      lookup.first[0] = '\0';
      lookup.first_place = SettingsPlace::none;
      lookup.second[0] = '\0';
      return 0;
    }
    if (opened != platform::kNoSuchFile) {
      lookup.user_unreadable = true;
      lookup.first[0] = '\0';
      lookup.first_place = SettingsPlace::none;
      lookup.second[0] = '\0';
      return -1;
    }
  }
  lookup.first_place = find_settings_path(argument0, lookup.first);
  if (lookup.first_place != SettingsPlace::none &&
      open_settings_file(lookup.first, files, file) == 0) {
    lookup.opened = lookup.first_place;
    return 0;
  }
  // The executable's own folder, resolved through symbolic links, when it is another than the
  // one just tried: bin/zerudud may be a link into the folder that holds the settings. That
  // holds too when argument 0's folder left no room for the file name.
  if (lookup.first_place == SettingsPlace::executable_folder ||
      !platform::looks_beside_executable_second() ||
      find_settings_path("", lookup.second) != SettingsPlace::executable_folder ||
      std::strcmp(lookup.first, lookup.second) == 0) {
    lookup.second[0] = '\0';
    return -1;
  }
  lookup.looked_second = true;
  if (open_settings_file(lookup.second, files, file) != 0) {
    return -1;
  }
  lookup.opened = SettingsPlace::executable_folder;
  return 0;
}

}  // namespace zerudud
