// Goes through the installer's pages as a user does, and reads Start menu shortcuts:
//   setup_probe install COMMAND_LINE STEP...
//   setup_probe link SHORTCUT
// install starts COMMAND_LINE (msiexec /i PACKAGE) and waits for each page of it, a window titled
// "zerudud setup" (a page, or a small one over it). It prints the page's controls in reading
// order (top to bottom, left to right), one line each: "text: ", "edit: ", "checkbox [ ]: " /
// "checkbox [x]: " or "button: " and the text. Then it answers the page with the next STEP: one
// or more actions apart by '|', the last of them the name of the button to press. An action
// "type:TEXT" deletes what the edit field holds, types TEXT (none when empty) and prints
// "typed: " and the field; "tick:TEXT" clicks the checkbox of that text, then the page is
// printed again. A page with no STEP left ends the run ("no step for this page"). When the
// installer has ended, it prints the title of the Notepad window that showed after it (then
// closes it), or "notepad: none", and last "exit N", the installer's exit code. Output is UTF-8;
// the whole run gives up after 120 s. link prints the shortcut's target, arguments and working
// folder: "target: ", "arguments: ", "folder: " lines.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/wide_text.hpp"

namespace {

const wchar_t kTitle[] = L"zerudud setup";

std::wstring window_text(HWND window) {
  const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::wstring class_name(HWND window) {
  wchar_t name[64];
  const int length = ::GetClassNameW(window, name, 64);
  return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

struct Search {
  DWORD process;
  const wchar_t* class_name;  // nullptr: a page of the installer, by its title
  HWND found;
};

BOOL CALLBACK find_window(HWND window, LPARAM data) {
  Search& search = *reinterpret_cast<Search*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (!::IsWindowVisible(window)) {
    return TRUE;
  }
  const bool wanted = search.class_name == nullptr
                          ? process == search.process && window_text(window) == kTitle
                          : class_name(window) == search.class_name;
  if (wanted) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND find(DWORD process, const wchar_t* name) {
  Search search = {process, name, nullptr};
  ::EnumWindows(find_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct Control {
  HWND window;
  RECT area;
  std::wstring kind;  // text, edit, checkbox or button
  std::wstring text;
};

BOOL CALLBACK add_control(HWND child, LPARAM data) {
  auto& controls = *reinterpret_cast<std::vector<Control>*>(data);
  if (!::IsWindowVisible(child)) {
    return TRUE;
  }
  Control control = {child, {}, L"", window_text(child)};
  ::GetWindowRect(child, &control.area);
  const std::wstring name = class_name(child);
  const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
  if (::lstrcmpiW(name.c_str(), L"Edit") == 0) {
    control.kind = L"edit";
  } else if (::lstrcmpiW(name.c_str(), L"Button") == 0) {
    const LONG_PTR type = style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
      const bool ticked = ::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
      control.kind = ticked ? L"checkbox [x]" : L"checkbox [ ]";
    } else {
      control.kind = L"button";
    }
  } else if (!control.text.empty()) {
    control.kind = L"text";
  } else {
    return TRUE;  // a line, or an empty picture
  }
  controls.push_back(control);
  return TRUE;
}

std::vector<Control> controls_of(HWND page) {
  std::vector<Control> controls;
  ::EnumChildWindows(page, add_control, reinterpret_cast<LPARAM>(&controls));
  std::stable_sort(controls.begin(), controls.end(), [](const Control& a, const Control& b) {
    return a.area.top != b.area.top ? a.area.top < b.area.top : a.area.left < b.area.left;
  });
  return controls;
}

// A click as the page sees it: the notification its dialog procedure acts on, posted, since a
// click that ends the page runs the install before the procedure returns.
void press(HWND page, const Control& control) {
  ::PostMessageW(page, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control.window), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control.window));
}

const Control* named(const std::vector<Control>& controls, const wchar_t* kind,
                     const wchar_t* text) {
  for (const Control& control : controls) {
    if (control.kind.compare(0, ::lstrlenW(kind), kind) == 0 &&
        (text == nullptr || control.text == text)) {
      return &control;
    }
  }
  return nullptr;
}

void print(const std::vector<Control>& controls) {
  std::printf("page:\n");
  for (const Control& control : controls) {
    std::printf("%s: %s\n", wide_text::utf8(control.kind.c_str()).c_str(),
                wide_text::utf8(control.text.c_str()).c_str());
  }
  std::fflush(stdout);
}

// Types `text` into the edit field as a user does: select all and delete it, then the keys.
void type(const Control& edit, const std::wstring& text) {
  ::SendMessageW(edit.window, EM_SETSEL, 0, -1);
  ::SendMessageW(edit.window, WM_CHAR, L'\b', 0);
  for (const wchar_t c : text) {
    ::SendMessageW(edit.window, WM_CHAR, c, 0);
  }
  std::printf("typed: %s\n", wide_text::utf8(window_text(edit.window).c_str()).c_str());
}

// Answers one page with `step`; false when the step cannot be carried out.
bool answer(HWND page, const std::wstring& step) {
  const std::vector<Control> controls = controls_of(page);
  print(controls);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = step.find(L'|', start);
    const std::wstring action = step.substr(start, end == std::wstring::npos ? end : end - start);
    if (end == std::wstring::npos) {
      const Control* button = named(controls, L"button", action.c_str());
      if (button == nullptr) {
        std::printf("no button %s\n", wide_text::utf8(action.c_str()).c_str());
        return false;
      }
      std::printf("press: %s\n", wide_text::utf8(action.c_str()).c_str());
      std::fflush(stdout);
      press(page, *button);
      return true;
    }
    if (action.compare(0, 5, L"type:") == 0) {
      const Control* edit = named(controls, L"edit", nullptr);
      if (edit == nullptr) {
        std::printf("no edit field\n");
        return false;
      }
      type(*edit, action.substr(5));
    } else if (action.compare(0, 5, L"tick:") == 0) {
      const Control* box = named(controls, L"checkbox", action.substr(5).c_str());
      if (box == nullptr) {
        std::printf("no checkbox %s\n", wide_text::utf8(action.c_str() + 5).c_str());
        return false;
      }
      press(page, *box);
      ::Sleep(500);
      print(controls_of(page));
    } else {
      std::printf("unknown action %s\n", wide_text::utf8(action.c_str()).c_str());
      return false;
    }
    start = end + 1;
  }
}

int install(wchar_t* command_line, wchar_t** steps, int step_count) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "setup_probe: cannot start (error %lu)\n", ::GetLastError());
    return 4;
  }
  HWND answered = nullptr;
  bool ended = false;
  bool ticked = false;
  int next = 0;
  for (int tries = 0; tries < 1200 && !ended; ++tries) {
    ended = ::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0;
    const HWND page = find(process.dwProcessId, nullptr);
    // A new page replaces the one answered; time for its controls to be made and filled.
    if (page != nullptr && page != answered) {
      ::Sleep(500);
      if (next == step_count) {
        print(controls_of(page));
        std::printf("no step for this page\n");
        break;
      }
      const std::wstring step = steps[next++];
      ticked = ticked || step.find(L"tick:") != std::wstring::npos;
      if (!answer(page, step)) {
        break;
      }
      answered = page;
    }
  }
  if (!ended && ::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
    std::printf("timeout\n");
    return 0;
  }
  HWND notepad = nullptr;
  for (int tries = 0; tries < (ticked ? 100 : 10) && notepad == nullptr; ++tries) {
    ::Sleep(100);
    notepad = find(0, L"Notepad");
  }
  if (notepad == nullptr) {
    std::printf("notepad: none\n");
  } else {
    std::printf("notepad: %s\n", wide_text::utf8(window_text(notepad).c_str()).c_str());
    ::PostMessageW(notepad, WM_CLOSE, 0, 0);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit %lu\n", code);
  return 0;
}

int link(const wchar_t* file) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* shortcut = nullptr;
  IPersistFile* stored = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shortcut))) ||
      FAILED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&stored))) ||
      FAILED(stored->Load(file, STGM_READ))) {
    std::fprintf(stderr, "setup_probe: cannot read %s\n", wide_text::utf8(file).c_str());
    return 4;
  }
  wchar_t text[MAX_PATH * 2];
  shortcut->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
  std::printf("target: %s\n", wide_text::utf8(text).c_str());
  shortcut->GetArguments(text, MAX_PATH * 2);
  std::printf("arguments: %s\n", wide_text::utf8(text).c_str());
  shortcut->GetWorkingDirectory(text, MAX_PATH * 2);
  std::printf("folder: %s\n", wide_text::utf8(text).c_str());
  stored->Release();
  shortcut->Release();
  return 0;
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wstring(argv[1]) == L"install") {
    return install(argv[2], argv + 3, argc - 3);
  }
  if (argc == 3 && std::wstring(argv[1]) == L"link") {
    return link(argv[2]);
  }
  std::fprintf(stderr,
               "usage: setup_probe install COMMAND_LINE STEP...\n"
               "       setup_probe link SHORTCUT\n");
  return 2;
}
