# The installer's own pages, which wixl 0.101 cannot write: scripts/package runs each line (but
# for these comments) as one query on the built package, with msibuild, after tables.sql.
# A double-click (a full user interface) shows, on a first install or an upgrade, a first page
# that says where zerudud goes and for whom, a page with the extensions to register, and a last
# page that names the settings file and offers to link the extensions; while the same version is
# installed, a maintenance page instead of the first: change the extensions, repair, remove.
# `msiexec /qn` shows none of them. Texts are formatted: [INSTALLDIR] is the folder, {\Style} a
# row of TextStyle. Sizes are in installer units, 370 by 270 a page. A control whose attributes
# lack the visible bit (1) shows where its ControlCondition row says so.
CREATE TABLE `TextStyle` (`TextStyle` CHAR(72) NOT NULL, `FaceName` CHAR(32) NOT NULL, `Size` SHORT NOT NULL, `Color` LONG, `StyleBits` SHORT PRIMARY KEY `TextStyle`)
CREATE TABLE `Dialog` (`Dialog` CHAR(72) NOT NULL, `HCentering` SHORT NOT NULL, `VCentering` SHORT NOT NULL, `Width` SHORT NOT NULL, `Height` SHORT NOT NULL, `Attributes` LONG, `Title` CHAR(128) LOCALIZABLE, `Control_First` CHAR(50) NOT NULL, `Control_Default` CHAR(50), `Control_Cancel` CHAR(50) PRIMARY KEY `Dialog`)
CREATE TABLE `Control` (`Dialog_` CHAR(72) NOT NULL, `Control` CHAR(50) NOT NULL, `Type` CHAR(20) NOT NULL, `X` SHORT NOT NULL, `Y` SHORT NOT NULL, `Width` SHORT NOT NULL, `Height` SHORT NOT NULL, `Attributes` LONG, `Property` CHAR(72), `Text` LONGCHAR LOCALIZABLE, `Control_Next` CHAR(50), `Help` CHAR(50) LOCALIZABLE PRIMARY KEY `Dialog_`, `Control`)
CREATE TABLE `ControlEvent` (`Dialog_` CHAR(72) NOT NULL, `Control_` CHAR(50) NOT NULL, `Event` CHAR(50) NOT NULL, `Argument` CHAR(255) NOT NULL, `Condition` CHAR(255), `Ordering` SHORT PRIMARY KEY `Dialog_`, `Control_`, `Event`, `Argument`, `Condition`)
CREATE TABLE `ControlCondition` (`Dialog_` CHAR(72) NOT NULL, `Control_` CHAR(50) NOT NULL, `Action` CHAR(50) NOT NULL, `Condition` CHAR(255) NOT NULL PRIMARY KEY `Dialog_`, `Control_`, `Action`, `Condition`)
CREATE TABLE `CheckBox` (`Property` CHAR(72) NOT NULL, `Value` CHAR(64) PRIMARY KEY `Property`)
INSERT INTO `TextStyle` (`TextStyle`, `FaceName`, `Size`, `StyleBits`) VALUES ('ZdText', 'Tahoma', 8, 0)
INSERT INTO `TextStyle` (`TextStyle`, `FaceName`, `Size`, `StyleBits`) VALUES ('ZdHeading', 'Tahoma', 12, 1)
INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'ZdText')
# The first page of an install or an upgrade (WIX_UPGRADE_DETECTED: an earlier version is
# installed). Attributes: 3 is visible and modal for a page; 3 visible and enabled, 7 also sunken
# (an edit field), 1 visible only (a line), 131072 more for a control without & as a key.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('WelcomeDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Next', 'Next', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'Heading', 'Text', 20, 20, 330, 20, 2, '{\ZdHeading}Install zerudud')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'UpgradeHeading', 'Text', 20, 20, 330, 20, 2, '{\ZdHeading}Upgrade zerudud')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'About', 'Text', 20, 55, 330, 30, 3, 'zerudud opens each project file in the tool of its family, as your settings file says.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'Where', 'Text', 20, 90, 330, 40, 131075, 'It is installed for you alone, into %LOCALAPPDATA%\Programs\zerudud ([INSTALLDIR]). You need no administrator for this.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'Upgrade', 'Text', 20, 135, 330, 40, 2, 'It replaces the version installed now. Your settings file stays as you wrote it, and the project files you linked to zerudud stay linked.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('WelcomeDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('WelcomeDlg', 'Next', 'PushButton', 236, 243, 56, 17, 3, 'Next', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('WelcomeDlg', 'Cancel', 'PushButton', 304, 243, 56, 17, 3, 'Cancel', 'Next')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('WelcomeDlg', 'Heading', 'Show', 'NOT WIX_UPGRADE_DETECTED')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('WelcomeDlg', 'UpgradeHeading', 'Show', 'WIX_UPGRADE_DETECTED')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('WelcomeDlg', 'Upgrade', 'Show', 'WIX_UPGRADE_DETECTED')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('WelcomeDlg', 'Next', 'NewDialog', 'ExtensionsDlg', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('WelcomeDlg', 'Cancel', 'EndDialog', 'Exit', '1', 1)
# The maintenance page, which opening the package again shows while its version is installed (and
# the uninstall entry's Modify): Change goes to the page of extensions; Repair puts the package's
# files, shortcuts and keys back (e: files of an older or the same version, c: damaged ones, m
# and u: the machine's and the user's keys, s: shortcuts; the settings file is never
# overwritten); Remove uninstalls: MAINTENANCE names the choice, for the last page and for
# SetRemove (tables.sql), which sets REMOVE as msiexec /x does. (Wine's Remove event, which
# sets the features' states here, has Wine's execute sequence unregister the product and leave
# its files and keys.)
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('MaintenanceDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Change', 'Change', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('MaintenanceDlg', 'Heading', 'Text', 20, 20, 330, 20, 3, '{\ZdHeading}Change, repair or remove zerudud')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('MaintenanceDlg', 'About', 'Text', 20, 50, 330, 30, 131075, 'zerudud [ProductVersion] is installed for you.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('MaintenanceDlg', 'Change', 'PushButton', 20, 85, 70, 17, 3, 'Change', 'Repair')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('MaintenanceDlg', 'ChangeText', 'Text', 100, 87, 250, 30, 3, 'Choose the extensions of your project files for which Windows offers zerudud.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('MaintenanceDlg', 'Repair', 'PushButton', 20, 125, 70, 17, 3, 'Repair', 'Remove')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('MaintenanceDlg', 'RepairText', 'Text', 100, 127, 250, 40, 3, 'Put the programs, Start menu entries and keys of zerudud back as installed. Your settings file stays as you wrote it.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('MaintenanceDlg', 'Remove', 'PushButton', 20, 175, 70, 17, 3, 'Remove', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('MaintenanceDlg', 'RemoveText', 'Text', 100, 177, 250, 40, 3, 'Remove zerudud, its keys and the links of your project files. Your settings file stays.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('MaintenanceDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('MaintenanceDlg', 'Cancel', 'PushButton', 304, 243, 56, 17, 3, 'Cancel', 'Change')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Change', '[MAINTENANCE]', 'Change', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Change', 'NewDialog', 'ExtensionsDlg', '1', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Repair', '[MAINTENANCE]', 'Repair', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Repair', 'ReinstallMode', 'ecmus', '1', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Repair', 'Reinstall', 'ALL', '1', 3)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Repair', 'EndDialog', 'Return', '1', 4)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Remove', '[MAINTENANCE]', 'Remove', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Remove', 'EndDialog', 'Return', '1', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MaintenanceDlg', 'Cancel', 'EndDialog', 'Exit', '1', 1)
# The extensions, as EXTENSIONS takes them on a command line: the field starts with the list of
# the install before (PrefillExtensions). Its button (Install, or Change while the version is
# installed) has the list checked first (CheckExtensions): a slip is named in a small page over
# this one, which stays. EXTENSIONS_ASKED tells SplitExtensions that the list was asked for, so
# that an emptied field registers none instead of the saved ones.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('ExtensionsDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Extensions', 'Install', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('ExtensionsDlg', 'Heading', 'Text', 20, 20, 330, 20, 3, '{\ZdHeading}Your project files')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('ExtensionsDlg', 'About', 'Text', 20, 55, 330, 40, 131075, 'Write the extensions of your project files, separated by ;, for example .proj;.prj. Windows then offers zerudud to open them.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Extensions', 'Edit', 20, 100, 330, 18, 7, 'EXTENSIONS', '{200}', 'Back')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('ExtensionsDlg', 'Later', 'Text', 20, 130, 330, 40, 3, 'You can leave the field empty and link them later: choose "Link project files to zerudud" in the zerudud folder of the Start menu.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('ExtensionsDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Back', 'PushButton', 168, 243, 56, 17, 3, 'Back', 'Install')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Install', 'PushButton', 236, 243, 56, 17, 2, 'Install', 'Change')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Change', 'PushButton', 236, 243, 56, 17, 2, 'Change', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Cancel', 'PushButton', 304, 243, 56, 17, 3, 'Cancel', 'Extensions')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('ExtensionsDlg', 'Install', 'Show', 'NOT Installed')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('ExtensionsDlg', 'Change', 'Show', 'Installed')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('ExtensionsDlg', 'Change', 'Default', 'Installed')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Back', 'NewDialog', 'WelcomeDlg', 'NOT Installed', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Back', 'NewDialog', 'MaintenanceDlg', 'Installed', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Install', 'DoAction', 'CheckExtensions', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Install', 'SpawnDialog', 'ExtensionsErrorDlg', 'EXTENSIONS_ERROR', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Install', '[EXTENSIONS_ASKED]', '1', 'NOT EXTENSIONS_ERROR', 3)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Install', 'EndDialog', 'Return', 'NOT EXTENSIONS_ERROR', 4)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Change', 'DoAction', 'CheckExtensions', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Change', 'SpawnDialog', 'ExtensionsErrorDlg', 'EXTENSIONS_ERROR', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Change', '[EXTENSIONS_ASKED]', '1', 'NOT EXTENSIONS_ERROR', 3)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Change', 'EndDialog', 'Return', 'NOT EXTENSIONS_ERROR', 4)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Cancel', 'EndDialog', 'Exit', '1', 1)
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('ExtensionsErrorDlg', 50, 50, 280, 100, 3, 'zerudud setup', 'OK', 'OK', 'OK')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('ExtensionsErrorDlg', 'Error', 'Text', 15, 15, 250, 50, 131075, '[EXTENSIONS_ERROR]')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsErrorDlg', 'OK', 'PushButton', 209, 73, 56, 17, 3, 'OK', 'OK')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsErrorDlg', 'OK', 'EndDialog', 'Return', '1', 1)
# The last page, after a successful run: what was done (an install, an upgrade, a change, a
# repair or a removal), where the settings are, with a checkbox that opens them in Notepad
# (OpenSettings), and how a double-click opens a project in zerudud: the package only has Windows
# offer zerudud under Open with, and the other checkbox links the extensions (LinkNow, which runs
# zerudud-associate.cmd) when Finish is pressed.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('FinishDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Finish', 'Finish', 'Finish')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Installed', 'Text', 20, 20, 330, 20, 2, '{\ZdHeading}zerudud is installed')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Upgraded', 'Text', 20, 20, 330, 20, 2, '{\ZdHeading}zerudud is upgraded')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Changed', 'Text', 20, 20, 330, 20, 2, '{\ZdHeading}The extensions are changed')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Repaired', 'Text', 20, 20, 330, 20, 2, '{\ZdHeading}zerudud is repaired')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Removed', 'Text', 20, 20, 330, 20, 2, '{\ZdHeading}zerudud is removed')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Installed', 'Show', 'NOT Installed AND NOT WIX_UPGRADE_DETECTED')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Upgraded', 'Show', 'NOT Installed AND WIX_UPGRADE_DETECTED')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Changed', 'Show', 'Installed AND MAINTENANCE="Change"')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Repaired', 'Show', 'Installed AND (MAINTENANCE="Repair" OR (REINSTALL AND NOT MAINTENANCE))')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Removed', 'Show', 'Installed AND (MAINTENANCE="Remove" OR REMOVE="ALL")')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'About', 'Text', 20, 50, 330, 15, 2, 'Write the tools of your project families in your settings file:')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Path', 'Text', 20, 66, 330, 20, 131074, '[INSTALLDIR]ZERUDUD.ini')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`, `Text`, `Control_Next`) VALUES ('FinishDlg', 'Open', 'CheckBox', 20, 88, 330, 17, 2, 'OPEN_SETTINGS', 'Open the settings file', 'Link')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Offered', 'Text', 20, 115, 330, 45, 131074, 'Windows offers zerudud under Open with for [EXTENSIONS] files. To have a double-click open them in zerudud, tick the box below, or choose "Link project files to zerudud" in the zerudud folder of the Start menu later.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`, `Text`, `Control_Next`) VALUES ('FinishDlg', 'Link', 'CheckBox', 20, 162, 330, 17, 2, 'LINK_NOW', 'Open [EXTENSIONS] files with zerudud by double-click', 'Finish')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'NoneOffered', 'Text', 20, 115, 330, 30, 2, 'To have a double-click open your project files in zerudud, choose "Link project files to zerudud" in the zerudud folder of the Start menu.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Kept', 'Text', 20, 50, 330, 40, 131074, 'Your settings file stays: [INSTALLDIR]ZERUDUD.ini. Delete the folder when you no longer want it.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('FinishDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('FinishDlg', 'Finish', 'PushButton', 304, 243, 56, 17, 3, 'Finish', 'Open')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'About', 'Show', 'NOT (REMOVE="ALL" OR MAINTENANCE="Remove")')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Path', 'Show', 'NOT (REMOVE="ALL" OR MAINTENANCE="Remove")')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Open', 'Show', 'NOT (REMOVE="ALL" OR MAINTENANCE="Remove")')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Offered', 'Show', 'NOT (REMOVE="ALL" OR MAINTENANCE="Remove") AND EXTENSIONS')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Link', 'Show', 'NOT (REMOVE="ALL" OR MAINTENANCE="Remove") AND EXTENSIONS')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'NoneOffered', 'Show', 'NOT (REMOVE="ALL" OR MAINTENANCE="Remove") AND NOT EXTENSIONS')
INSERT INTO `ControlCondition` (`Dialog_`, `Control_`, `Action`, `Condition`) VALUES ('FinishDlg', 'Kept', 'Show', 'REMOVE="ALL" OR MAINTENANCE="Remove"')
INSERT INTO `CheckBox` (`Property`, `Value`) VALUES ('OPEN_SETTINGS', '1')
INSERT INTO `CheckBox` (`Property`, `Value`) VALUES ('LINK_NOW', '1')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('FinishDlg', 'Finish', 'DoAction', 'LinkNow', 'LINK_NOW = "1"', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('FinishDlg', 'Finish', 'DoAction', 'OpenSettings', 'OPEN_SETTINGS = "1"', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('FinishDlg', 'Finish', 'EndDialog', 'Return', '1', 3)
# The page after a failed run: the installer has rolled back what it did.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('FailedDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Close', 'Close', 'Close')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FailedDlg', 'Heading', 'Text', 20, 20, 330, 20, 3, '{\ZdHeading}zerudud setup did not finish')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FailedDlg', 'About', 'Text', 20, 55, 330, 60, 131075, 'Nothing was changed. To learn why, start the installer from a command prompt with a log, as in: msiexec /i zerudud.msi /l*v setup.log')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('FailedDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('FailedDlg', 'Close', 'PushButton', 304, 243, 56, 17, 3, 'Close', 'Close')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('FailedDlg', 'Close', 'EndDialog', 'Exit', '1', 1)
# When the pages show: after AppSearch has read the saved list into EXTENSIONS_SAVED, the field
# is filled from it unless EXTENSIONS was given (51: a property set); the first page once the
# folder is known (after CostFinalize); the maintenance page before the costing (CostInitialize),
# so that the features' states are worked out once, from the choice made there (Wine works out
# no removal when REMOVE comes after a costing), with SetRemove right after it, and only where no
# choice was made on the command line (Preselected: REMOVE, REINSTALL and the like); the last one
# on success (-1), the failed one on a fatal error (-3).
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('PrefillExtensions', 51, 'EXTENSIONS', '[EXTENSIONS_SAVED]')
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('PrefillExtensions', 'NOT EXTENSIONS', 51)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('WelcomeDlg', 'NOT Installed', 1100)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('MaintenanceDlg', 'Installed AND NOT Preselected', 790)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('SetRemove', 'MAINTENANCE="Remove" AND NOT REMOVE', 791)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('FinishDlg', '1', -1)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('FailedDlg', '1', -3)
