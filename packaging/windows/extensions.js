// The installer's custom action that turns the property EXTENSIONS (".proj;.prj") into the
// properties EXT1 to EXT8, one extension each, which the conditions and keys of the extension
// components name. Windows Installer's tables cannot loop over a list, so the package holds
// eight such components and this action fills as many as the list needs.
//
// On install the list comes from the command line or from the installer's page of extensions;
// when none is given (an upgrade, a repair, an uninstall) it is the list that the installed
// package saved under HKCU\Software\zerudud, read by the AppSearch action into EXTENSIONS_SAVED,
// so that an uninstall forms the same keys that the install wrote. A list emptied on that page
// (EXTENSIONS_ASKED set) links none. The list is written back to EXTENSIONS cleaned (blanks taken off, each
// extension once, whatever its letter case), and that is the list the package saves.
//
// An extension is a dot and then letters, digits, '_' or '-'. A list with any other entry, or
// with more than eight extensions, fails the install before anything is written (IDABORT).
var kSlots = 8;
var kDone = 1; // IDOK
var kAbort = 3; // IDABORT
var kLogMessage = 0x04000000; // INSTALLMESSAGE_INFO: a line in the installer's log

function log(text) {
  var record = Session.Installer.CreateRecord(0);
  record.StringData(0) = "zerudud extensions: " + text;
  Session.Message(kLogMessage, record);
}

function main() {
  var list = Session.Property("EXTENSIONS");
  if (list == "" && Session.Property("EXTENSIONS_ASKED") == "") {
    list = Session.Property("EXTENSIONS_SAVED");
  }
  var entries = list.split(";");
  var kept = [];
  var seen = {};
  for (var i = 0; i < entries.length; i++) {
    var extension = entries[i].replace(/^\s+|\s+$/g, "");
    if (extension == "") continue;
    if (!/^\.[A-Za-z0-9_-]+$/.test(extension)) {
      log("not an extension: \"" + extension + "\"");
      return kAbort;
    }
    var folded = extension.toLowerCase();
    if (seen[folded]) continue;
    seen[folded] = true;
    kept.push(extension);
  }
  if (kept.length > kSlots) {
    log("more than " + kSlots + " extensions: " + kept.join(";"));
    return kAbort;
  }
  for (var slot = 1; slot <= kSlots; slot++) {
    Session.Property("EXT" + slot) = slot <= kept.length ? kept[slot - 1] : "";
  }
  Session.Property("EXTENSIONS") = kept.join(";");
  return kDone;
}
