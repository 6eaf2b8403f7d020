# The rows of the package that wixl 0.101 cannot write from zerudud.wxs; scripts/package runs
# each line (but for these comments) as one query on the built package, with msibuild.
#
# The settings: Permanent (16), so that an uninstall leaves ZERUDUD.ini, and NeverOverwrite
# (128), so that an upgrade keeps the file the user edited instead of the sample.
UPDATE Component SET Attributes=144 WHERE Component='Settings'
# The table of registry values to take back on install, empty in the package: SplitExtensions
# adds a row in the run for each extension that a change of the list no longer names.
CREATE TABLE `RemoveRegistry` (`RemoveRegistry` CHAR(72) NOT NULL, `Root` SHORT NOT NULL, `Key` CHAR(255) NOT NULL LOCALIZABLE, `Name` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `RemoveRegistry`)
# wixl's own ordering puts these late. The list is split right after AppSearch has read the
# saved one, before the registry rows are costed and written; on an upgrade the links of
# zerudud-associate.cmd are read next, before the installed version is removed, right after
# InstallValidate and before anything of the new one is written; ARPINSTALLLOCATION, the
# uninstall entry's install location, is set (a plain property: 51) once CostFinalize has
# resolved INSTALLDIR.
UPDATE InstallExecuteSequence SET Sequence=51 WHERE Action='SplitExtensions'
UPDATE InstallExecuteSequence SET Sequence=52 WHERE Action='CaptureLinks'
UPDATE InstallExecuteSequence SET Sequence=1401 WHERE Action='RemoveExistingProducts'
UPDATE CustomAction SET Type=51 WHERE Action='SetInstallLocation'
UPDATE InstallExecuteSequence SET Sequence=1001 WHERE Action='SetInstallLocation'
# A run of the package while its version is installed (the maintenance page's Change, or
# msiexec /i with another EXTENSIONS) reinstalls it, so that the file type and the new list are
# written, and the keys of the extensions no longer named are taken back. The maintenance page's
# Repair and Remove set REINSTALL and REMOVE themselves.
# Remove on the maintenance page (MAINTENANCE="Remove") uninstalls as msiexec /x does: REMOVE
# is set before anything looks at it.
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('SetRemove', 51, 'REMOVE', 'ALL')
INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('SetRemove', 'MAINTENANCE="Remove" AND NOT REMOVE', 26)
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('SetReinstall', 51, 'REINSTALL', 'ALL')
INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('SetReinstall', 'Installed AND NOT REMOVE AND NOT REINSTALL', 53)
# The programs that the actions below start are named so that they are found whatever the
# package's bitness: the system's command interpreter (%ComSpec%) and the Notepad in the Windows
# folder (a 32-bit package's SystemFolder is SysWOW64 on a 64-bit Windows).
# On uninstall the installed zerudud-associate.cmd takes back what it wrote itself: the
# extensions' defaults it set, and the other programs' defaults it replaced. It runs in the
# script, before RemoveFiles takes it away (a program in a folder: 34; deferred: 1024; a
# failure does not stop the uninstall: 64), and not during an upgrade, which keeps the links
# (Windows removes the earlier version with UPGRADINGPRODUCTCODE set; Wine does not, and
# RelinkExtensions below makes up for it).
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('RemoveLinks', 1122, 'INSTALLDIR', '"[%ComSpec]" /c ""[INSTALLDIR]zerudud-associate.cmd" /remove"')
INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('RemoveLinks', 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', 1700)
# On an upgrade the new zerudud-associate.cmd links again the extensions that CaptureLinks found
# linked, whatever the removal of the version before took back: it runs in the script, once the
# new files and keys are there (deferred, not stopping the install on a failure, as above).
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('RelinkExtensions', 1122, 'INSTALLDIR', '"[%ComSpec]" /c ""[INSTALLDIR]zerudud-associate.cmd" [LINKED]"')
INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('RelinkExtensions', 'LINKED AND NOT REMOVE', 5001)
# The last page's checkboxes: Notepad on the settings file, not waited for (34 + 192), and the
# installed zerudud-associate.cmd on the extensions of the page (cmd takes each ';' as a blank),
# waited for, its status not looked at (34 + 64).
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('OpenSettings', 226, 'INSTALLDIR', '"[WindowsFolder]notepad.exe" "[INSTALLDIR]ZERUDUD.ini"')
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('LinkNow', 98, 'INSTALLDIR', '"[%ComSpec]" /c ""[INSTALLDIR]zerudud-associate.cmd" [EXTENSIONS]"')
