# The installer's own pages, which wixl 0.101 cannot write: scripts/package runs each line (but
# for these comments) as one query on the built package, with msibuild, after tables.sql.
# A double-click (a full user interface) shows, on a first install or an upgrade, a first page
# that says where zerudud goes and for whom, a page with the extensions to link, and a last page
# that names the settings file; `msiexec /qn` shows none of them. Texts are formatted: [INSTALLDIR]
# is the folder, {\Style} a row of TextStyle. Sizes are in installer units, 370 by 270 a page.
CREATE TABLE `TextStyle` (`TextStyle` CHAR(72) NOT NULL, `FaceName` CHAR(32) NOT NULL, `Size` SHORT NOT NULL, `Color` LONG, `StyleBits` SHORT PRIMARY KEY `TextStyle`)
CREATE TABLE `Dialog` (`Dialog` CHAR(72) NOT NULL, `HCentering` SHORT NOT NULL, `VCentering` SHORT NOT NULL, `Width` SHORT NOT NULL, `Height` SHORT NOT NULL, `Attributes` LONG, `Title` CHAR(128) LOCALIZABLE, `Control_First` CHAR(50) NOT NULL, `Control_Default` CHAR(50), `Control_Cancel` CHAR(50) PRIMARY KEY `Dialog`)
CREATE TABLE `Control` (`Dialog_` CHAR(72) NOT NULL, `Control` CHAR(50) NOT NULL, `Type` CHAR(20) NOT NULL, `X` SHORT NOT NULL, `Y` SHORT NOT NULL, `Width` SHORT NOT NULL, `Height` SHORT NOT NULL, `Attributes` LONG, `Property` CHAR(72), `Text` LONGCHAR LOCALIZABLE, `Control_Next` CHAR(50), `Help` CHAR(50) LOCALIZABLE PRIMARY KEY `Dialog_`, `Control`)
CREATE TABLE `ControlEvent` (`Dialog_` CHAR(72) NOT NULL, `Control_` CHAR(50) NOT NULL, `Event` CHAR(50) NOT NULL, `Argument` CHAR(255) NOT NULL, `Condition` CHAR(255), `Ordering` SHORT PRIMARY KEY `Dialog_`, `Control_`, `Event`, `Argument`, `Condition`)
CREATE TABLE `CheckBox` (`Property` CHAR(72) NOT NULL, `Value` CHAR(64) PRIMARY KEY `Property`)
INSERT INTO `TextStyle` (`TextStyle`, `FaceName`, `Size`, `StyleBits`) VALUES ('ZdText', 'Tahoma', 8, 0)
INSERT INTO `TextStyle` (`TextStyle`, `FaceName`, `Size`, `StyleBits`) VALUES ('ZdHeading', 'Tahoma', 12, 1)
INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'ZdText')
#
# The first page. Attributes: 3 is visible and modal for a page; 3 visible and enabled, 7 also
# sunken (an edit field), 1 visible only (a line), 131075 without & as a key for a control.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('WelcomeDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Next', 'Next', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'Heading', 'Text', 20, 20, 330, 20, 3, '{\ZdHeading}Install zerudud')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'About', 'Text', 20, 55, 330, 30, 3, 'zerudud opens each project file in the tool of its family, as your settings file says.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('WelcomeDlg', 'Where', 'Text', 20, 90, 330, 60, 131075, 'It is installed for you alone, into %LOCALAPPDATA%\Programs\zerudud ([INSTALLDIR]). You need no administrator for this.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('WelcomeDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('WelcomeDlg', 'Next', 'PushButton', 236, 243, 56, 17, 3, 'Next', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('WelcomeDlg', 'Cancel', 'PushButton', 304, 243, 56, 17, 3, 'Cancel', 'Next')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('WelcomeDlg', 'Next', 'NewDialog', 'ExtensionsDlg', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('WelcomeDlg', 'Cancel', 'EndDialog', 'Exit', '1', 1)
#
# The extensions, as EXTENSIONS takes them on a command line: the field starts with the list of
# the install before (PrefillExtensions). EXTENSIONS_ASKED tells SplitExtensions that the list
# was asked for, so that an emptied field links none instead of the saved ones.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('ExtensionsDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Extensions', 'Install', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('ExtensionsDlg', 'Heading', 'Text', 20, 20, 330, 20, 3, '{\ZdHeading}Your project files')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('ExtensionsDlg', 'About', 'Text', 20, 55, 330, 40, 131075, 'Write the extensions of your project files, separated by ; (eight at most), for example .proj;.prj. Windows then offers zerudud to open them.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Extensions', 'Edit', 20, 100, 330, 18, 7, 'EXTENSIONS', '{200}', 'Back')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('ExtensionsDlg', 'Later', 'Text', 20, 130, 330, 40, 3, 'You can leave the field empty and link them later: choose "Link project files to zerudud" in the zerudud folder of the Start menu.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('ExtensionsDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Back', 'PushButton', 168, 243, 56, 17, 3, 'Back', 'Install')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Install', 'PushButton', 236, 243, 56, 17, 3, 'Install', 'Cancel')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('ExtensionsDlg', 'Cancel', 'PushButton', 304, 243, 56, 17, 3, 'Cancel', 'Extensions')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Back', 'NewDialog', 'WelcomeDlg', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Install', '[EXTENSIONS_ASKED]', '1', '1', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Install', 'EndDialog', 'Return', '1', 2)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('ExtensionsDlg', 'Cancel', 'EndDialog', 'Exit', '1', 1)
#
# The last page, after a successful install: where the settings are, and a checkbox that opens
# them in Notepad (OpenSettings) when Finish is pressed.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('FinishDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Finish', 'Finish', 'Finish')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Heading', 'Text', 20, 20, 330, 20, 3, '{\ZdHeading}zerudud is installed')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'About', 'Text', 20, 55, 330, 20, 3, 'Write the tools of your project families in your settings file:')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Path', 'Text', 20, 80, 330, 30, 131075, '[INSTALLDIR]ZERUDUD.ini')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FinishDlg', 'Later', 'Text', 20, 115, 330, 30, 3, 'The zerudud folder of the Start menu opens it again, and the readme.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`, `Text`, `Control_Next`) VALUES ('FinishDlg', 'Open', 'CheckBox', 20, 150, 330, 17, 3, 'OPEN_SETTINGS', 'Open the settings file', 'Finish')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('FinishDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('FinishDlg', 'Finish', 'PushButton', 304, 243, 56, 17, 3, 'Finish', 'Open')
INSERT INTO `CheckBox` (`Property`, `Value`) VALUES ('OPEN_SETTINGS', '1')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('FinishDlg', 'Finish', 'DoAction', 'OpenSettings', 'OPEN_SETTINGS = "1"', 1)
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('FinishDlg', 'Finish', 'EndDialog', 'Return', '1', 2)
#
# The page after a failed install, such as one with a faulty list of extensions.
INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('FailedDlg', 50, 50, 370, 270, 3, 'zerudud setup', 'Close', 'Close', 'Close')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FailedDlg', 'Heading', 'Text', 20, 20, 330, 20, 3, '{\ZdHeading}zerudud was not installed')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('FailedDlg', 'About', 'Text', 20, 55, 330, 60, 131075, 'Nothing was changed. If you wrote extensions, each must be a dot and then letters, digits, _ or -, eight at most, separated by ;. Then start the installer again.')
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`) VALUES ('FailedDlg', 'Rule', 'Line', 0, 234, 370, 0, 1)
INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('FailedDlg', 'Close', 'PushButton', 304, 243, 56, 17, 3, 'Close', 'Close')
INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('FailedDlg', 'Close', 'EndDialog', 'Exit', '1', 1)
#
# When the pages show: after AppSearch has read the saved list into EXTENSIONS_SAVED, the field
# is filled from it unless EXTENSIONS was given (51: a property set); the first page once the
# folder is known (after CostFinalize); the last one on success (-1), the failed one on a fatal
# error (-3). An installed product shows none (a repair, an uninstall).
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('PrefillExtensions', 51, 'EXTENSIONS', '[EXTENSIONS_SAVED]')
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('PrefillExtensions', 'NOT EXTENSIONS', 51)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('WelcomeDlg', 'NOT Installed', 1100)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('FinishDlg', 'NOT Installed', -1)
INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('FailedDlg', 'NOT Installed', -3)
