// The installer's custom actions that deal with the list of extensions, EXTENSIONS (".proj;.prj"),
// and with the links of zerudud-associate.cmd.
//
// main (SplitExtensions, in every run of the execute sequence): the list to register. On install
// it comes from the command line or from the installer's page of extensions; when none is given
// (an upgrade, a repair, an uninstall) it is the list that the installed package saved under
// HKCU\Software\zerudud, read by the AppSearch action into EXTENSIONS_SAVED, so that an uninstall
// takes back the same keys that the install wrote. A list emptied on that page (EXTENSIONS_ASKED
// set) registers none. The list is written back to EXTENSIONS cleaned (blanks taken off, each
// extension once, whatever its letter case), and that is the list the package saves. For each
// extension it adds a temporary row to the Registry table, of the Registration component: the
// file type's value in the extension's OpenWithProgids. A table cannot loop over a list, and
// rows added in the run are written or removed with their component, as the rows of the package
// are. When the installed product is changed (a repair, or another list given to the same
// version), each extension of the saved list that the new one no longer names gets a temporary
// row in the RemoveRegistry table, which takes its value back, unless zerudud-associate.cmd has
// linked it. A list with an entry that is not an extension fails the install before anything is
// written (IDABORT).
//
// check (CheckExtensions, when the page of extensions is left by its Install button): the same
// rule, on the page, so that a slip is named there: EXTENSIONS_ERROR says what is wrong, or is
// emptied and EXTENSIONS cleaned.
//
// links (CaptureLinks, before an upgrade removes the installed version): the extensions that
// zerudud-associate.cmd made open with zerudud (their default value names the file type), into
// LINKED, apart by blanks. The installed version's uninstall may take them back (Wine runs it
// without UPGRADINGPRODUCTCODE, so that its RemoveLinks runs), and RelinkExtensions then runs
// the new zerudud-associate.cmd with them, which links them again and notes once more the program
// that each replaced.
//
// An extension is a dot and then letters, digits, '_' or '-'.
var kProgId = "ZeruDud.Project";
var kDone = 1; // IDOK
var kAbort = 3; // IDABORT
var kLogMessage = 0x04000000; // INSTALLMESSAGE_INFO: a line in the installer's log
var kCurrentUser = 1; // the root of Installer.RegistryValue
var kInsertTemporary = 7; // msiViewModifyInsertTemporary

function log(text) {
  var record = Session.Installer.CreateRecord(0);
  record.StringData(0) = "zerudud extensions: " + text;
  Session.Message(kLogMessage, record);
}

// The list split at ';', blanks taken off each entry, empty entries and repeats (in any letter
// case) left out: { kept: [...], bad: the first entry that is not an extension, or "" }.
function parse(list) {
  var entries = list.split(";");
  var kept = [];
  var seen = {};
  for (var i = 0; i < entries.length; i++) {
    var extension = entries[i].replace(/^\s+|\s+$/g, "");
    if (extension == "") continue;
    if (!/^\.[A-Za-z0-9_-]+$/.test(extension)) {
      return { kept: kept, bad: extension };
    }
    var folded = extension.toLowerCase();
    if (seen[folded]) continue;
    seen[folded] = true;
    kept.push(extension);
  }
  return { kept: kept, bad: "" };
}

// Adds a temporary row to TABLE, whose columns COLUMNS take VALUES (strings, or numbers for
// integer columns).
function add_row(table, columns, values) {
  var view = Session.Database.OpenView(
      "SELECT `" + columns.join("`, `") + "` FROM `" + table + "`");
  view.Execute();
  var record = Session.Installer.CreateRecord(values.length);
  for (var i = 0; i < values.length; i++) {
    if (typeof values[i] == "number") {
      record.IntegerData(i + 1) = values[i];
    } else {
      record.StringData(i + 1) = values[i];
    }
  }
  view.Modify(kInsertTemporary, record);
  view.Close();
}

function open_with_key(extension) {
  return "Software\\Classes\\" + extension + "\\OpenWithProgids";
}

function main() {
  var list = Session.Property("EXTENSIONS");
  var saved = Session.Property("EXTENSIONS_SAVED");
  if (list == "" && Session.Property("EXTENSIONS_ASKED") == "") {
    list = saved;
  }
  var parsed = parse(list);
  if (parsed.bad != "") {
    log("not an extension: \"" + parsed.bad + "\"");
    return kAbort;
  }
  var kept = parsed.kept;
  Session.Property("EXTENSIONS") = kept.join(";");
  var named = {};
  for (var i = 0; i < kept.length; i++) {
    named[kept[i].toLowerCase()] = true;
    add_row("Registry", ["Registry", "Root", "Key", "Name", "Value", "Component_"],
            ["Extension" + (i + 1), kCurrentUser, open_with_key(kept[i]), kProgId, "",
             "Registration"]);
  }
  if (Session.Property("Installed") != "" && Session.Property("REMOVE") != "ALL") {
    var before = parse(saved).kept;
    for (var j = 0; j < before.length; j++) {
      if (named[before[j].toLowerCase()]) continue;
      // An extension that zerudud-associate.cmd linked keeps its value: the script's own
      // /remove takes it back with the link.
      if (default_value("Software\\Classes\\" + before[j]) == kProgId) {
        log("no longer named, but linked: " + before[j]);
        continue;
      }
      log("no longer named: " + before[j]);
      add_row("RemoveRegistry", ["RemoveRegistry", "Root", "Key", "Name", "Component_"],
              ["Dropped" + (j + 1), kCurrentUser, open_with_key(before[j]), kProgId,
               "Registration"]);
    }
  }
  return kDone;
}

function check() {
  var parsed = parse(Session.Property("EXTENSIONS"));
  if (parsed.bad != "") {
    Session.Property("EXTENSIONS_ERROR") = "\"" + parsed.bad + "\" is not an extension: write a " +
        "dot and then letters, digits, _ or -, as in .proj, and separate the extensions by ;.";
    return kDone;
  }
  Session.Property("EXTENSIONS_ERROR") = "";
  Session.Property("EXTENSIONS") = parsed.kept.join(";");
  return kDone;
}

// The data of the default value of HKCU\KEY, or "" where there is none. Wine hands the data
// over with its terminating zero.
function default_value(key) {
  try {
    var value = Session.Installer.RegistryValue(kCurrentUser, key, "");
    return value == null ? "" : String(value).replace(/\0+$/, "");
  } catch (e) {
    return "";
  }
}

function links() {
  var linked = [];
  // A negative index enumerates the subkeys, from -1; past the last one the answer is empty.
  for (var index = -1;; index--) {
    var name;
    try {
      name = Session.Installer.RegistryValue(kCurrentUser, "Software\\Classes", index);
    } catch (e) {
      break;
    }
    if (name == null || name == "") break;
    name = String(name);
    if (!/^\.[A-Za-z0-9_-]+$/.test(name)) continue;
    if (default_value("Software\\Classes\\" + name) == kProgId) {
      linked.push(name);
    }
  }
  log("linked by zerudud-associate.cmd: " + (linked.length ? linked.join(" ") : "none"));
  Session.Property("LINKED") = linked.join(" ");
  return kDone;
}
