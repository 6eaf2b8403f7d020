# The rows of the package that wixl 0.101 cannot write from zerudud.wxs; scripts/package runs
# each line (but for these comments) as one query on the built package, with msibuild.
#
# The settings: Permanent (16), so that an uninstall leaves ZERUDUD.ini, and NeverOverwrite
# (128), so that an upgrade keeps the file the user edited instead of the sample.
UPDATE Component SET Attributes=144 WHERE Component='Settings'
# Extension component N is installed only when the list names an Nth extension.
UPDATE Component SET Condition='EXT1' WHERE Component='Extension1'
UPDATE Component SET Condition='EXT2' WHERE Component='Extension2'
UPDATE Component SET Condition='EXT3' WHERE Component='Extension3'
UPDATE Component SET Condition='EXT4' WHERE Component='Extension4'
UPDATE Component SET Condition='EXT5' WHERE Component='Extension5'
UPDATE Component SET Condition='EXT6' WHERE Component='Extension6'
UPDATE Component SET Condition='EXT7' WHERE Component='Extension7'
UPDATE Component SET Condition='EXT8' WHERE Component='Extension8'
# wixl's own ordering puts these three late. The list is split right after AppSearch has read
# the saved one, before the components' conditions are evaluated (CostFinalize); the installed
# version is removed right after InstallValidate, before anything of the new one is written;
# ARPINSTALLLOCATION, the uninstall entry's install location, is set (a plain property: 51)
# once CostFinalize has resolved INSTALLDIR.
UPDATE InstallExecuteSequence SET Sequence=51 WHERE Action='SplitExtensions'
UPDATE InstallExecuteSequence SET Sequence=1401 WHERE Action='RemoveExistingProducts'
UPDATE CustomAction SET Type=51 WHERE Action='SetInstallLocation'
UPDATE InstallExecuteSequence SET Sequence=1001 WHERE Action='SetInstallLocation'
# The programs that the actions below start are named so that they are found whatever the
# package's bitness: the system's command interpreter (%ComSpec%) and the Notepad in the Windows
# folder (a 32-bit package's SystemFolder is SysWOW64 on a 64-bit Windows).
# On uninstall the installed zerudud-associate.cmd takes back what it wrote itself: the
# extensions' defaults it set, and the other programs' defaults it replaced. It runs in the
# script, before RemoveFiles takes it away (a program in a folder: 34; deferred: 1024; a
# failure does not stop the uninstall: 64), and not during an upgrade, which keeps the links.
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('RemoveLinks', 1122, 'INSTALLDIR', '"[%ComSpec]" /c ""[INSTALLDIR]zerudud-associate.cmd" /remove"')
INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('RemoveLinks', 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE', 1700)
# The last page's checkbox: Notepad on the settings file, not waited for (34 + 192).
INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('OpenSettings', 226, 'INSTALLDIR', '"[WindowsFolder]notepad.exe" "[INSTALLDIR]ZERUDUD.ini"')
