@echo off
rem Links project files to the zerududw.exe beside this script, for the current user only:
rem   zerudud-associate.cmd .ext [.ext ...]   files ending in each .ext open with zerududw.exe
rem   zerudud-associate.cmd                   asks for the extensions in its console, then links
rem                                           them (the Start menu entry "Link project files to
rem                                           zerudud" starts it so)
rem   zerudud-associate.cmd /remove           takes it all back, asking nothing
rem Everything lies under HKCU, so no administrator is needed. Under HKCU\Software\Classes: the
rem ProgID ZeruDud.Project, whose default value is the type name, whose DefaultIcon is
rem zerududw.exe's icon, whose shell\open\command starts zerududw.exe with the file, and whose
rem shell\explain, with the menu text "Explain with zerudud-check", starts zerudud-check.exe with
rem it (a console program: Windows gives it a console of its own, where it waits for a key); and
rem for each extension its default value, which names the ProgID, and the ProgID's value in its
rem OpenWithProgids. An extension's default that named another ProgID is recorded under
rem HKCU\Software\zerudud\Replaced: one value per extension, named as the extension with its dot,
rem whose data is that ProgID.
rem /remove takes out exactly that: the ProgID, its OpenWithProgids values, the extensions'
rem default values that still name it (given back to the recorded ProgID where there is one),
rem the record, and an extension key (or its OpenWithProgids, or HKCU\Software\zerudud) only
rem when nothing else is left in it; other programs' values and keys stay. A program chosen in
rem Explorer's "Open with" wins over all of it and is left alone.
rem Exit status: 0 done (also when nothing was linked, or there was nothing to remove), 1 a
rem program is missing or the registry refused a change, 2 usage.
rem The registry is read through :query, which tells a key or value that is not there from a
rem reading that failed (Wine's reg now and then ends with status 1 and says nothing, for a key
rem that is there), and reads again then. Failures are seen by "if errorlevel 1": Wine's cmd
rem does not honour || and &&. Every exit /b names its status: Wine's cmd ends a bare exit /b
rem with 0. Its lines fit an 80-column console.
setlocal EnableExtensions DisableDelayedExpansion
set "classes=HKCU\Software\Classes"
set "progid=ZeruDud.Project"
set "type_name=zerudud project"
set "explain_text=Explain with zerudud-check"
set "replaced=HKCU\Software\zerudud\Replaced"
rem The folder of this script, from whatever folder it was started. Wine's cmd expands the %
rem of a folder's name (R&D tools (50%)) once more and loses it, so that the script is not
rem where %~f0 says: there the short name of the folder, which holds no %, stands in.
set "here=%~dp0"
if exist "%~f0" goto here_known
for %%i in ("%~dps0.") do set "here=%%~fi\"
:here_known
set "folder=%here:~0,-1%"
set "exe=%here%zerududw.exe"
set "check=%here%zerudud-check.exe"
rem The file that :query leaves reg's answer in.
set "answer_file=%TEMP%\zerudud-associate-%RANDOM%.txt"
rem The characters of an extension after its dot.
set "allowed=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
set "bad="

if "%~1"=="" (
  if not "%~2"=="" goto usage
  goto ask
)
if "%~1"=="/?" goto help
if /i "%~1"=="/remove" (
  if not "%~2"=="" goto usage
  call :remove
  goto done
)
rem Every extension is checked before the registry is touched.
call :check_extensions %*
if errorlevel 1 goto usage
call :link %*
goto done

rem The end of a run that read the registry: its status, and no file of :query left behind.
:done
set "status=%errorlevel%"
if exist "%answer_file%" del "%answer_file%"
exit /b %status%

rem Started without arguments, as from the Start menu: the console is the script's own and
rem closes when it ends, so it asks first and waits for a key at the end.
:ask
echo Link project files to zerudud
echo.
echo Project files whose names end in the extensions you give will open with
echo zerudud when you double-click them (for you alone). Write the extensions
echo apart by blanks or ;, as in: .proj;.prj
:ask_again
echo.
set "answer="
set "bad="
set /p "answer=Extensions (Enter alone links none): "
call :check_answer
if errorlevel 2 goto ask_again_why
if errorlevel 1 goto ask_nothing
call :link %answer%
set "status=%errorlevel%"
if exist "%answer_file%" del "%answer_file%"
goto ask_end
:ask_again_why
if defined bad goto ask_again_bad
echo Write each extension as a dot and then letters, digits, _ or -, apart by
echo blanks or ;.
goto ask_again
:ask_again_bad
setlocal EnableDelayedExpansion
echo !bad! is not an extension: write a dot and then letters, digits, _ or -.
endlocal
goto ask_again
:ask_nothing
echo Nothing was linked. To link project files later, choose "Link project
echo files to zerudud" in the Start menu, or run: zerudud-associate.cmd .proj
set "status=0"
:ask_end
echo.
echo Press a key to close.
pause >nul
exit /b %status%

rem check_answer: errorlevel 0 when the answer is a list of extensions, 1 when it is empty or
rem holds only blanks, tabs and ;, 2 when it is not a list of extensions (with bad set when one
rem word is not). Enter alone leaves the answer undefined, or under Wine defined and empty.
:check_answer
if not defined answer exit /b 1
rem The answer is tested as quoted text, which a quote in it would end early: each quote becomes
rem a '+', which is refused as well. Wine's cmd expands no !var:a=b!, so only %%var:a=b%% is used,
rem and never on a variable that is not defined: Wine then leaves text of the expression.
set "probe=%answer:"=+%"
if defined probe set "probe=%probe: =%"
if defined probe set "probe=%probe:	=%"
if defined probe set "probe=%probe:;=%"
if not defined probe exit /b 1
for /f "delims=.%allowed%" %%c in (".%probe%") do exit /b 2
rem Only allowed characters, blanks, tabs and ; are left, so the answer can be read as
rem arguments: cmd takes a ; between them as a blank.
call :check_extensions %answer%
if errorlevel 1 exit /b 2
exit /b 0

:help
call :print_usage
echo.
echo Makes the project files whose names end in each .ext open with the
echo zerududw.exe beside this script when you double-click them, for you alone (no
echo administrator is needed), and adds "%explain_text%" to their
echo menu, which shows what zerudud would do with a project. Another program's file
echo type that an extension named is noted, and /remove gives the extension back
echo to it. Started without arguments, it asks for the extensions, apart by blanks
echo or ;. /remove takes back all it did.
exit /b 0

:usage
if not defined bad goto usage_lines
setlocal EnableDelayedExpansion
echo !bad! is not an extension: write a dot and then letters, digits, _ or -.>&2
endlocal
:usage_lines
call :print_usage 1>&2
exit /b 2

:print_usage
echo Usage: zerudud-associate.cmd .ext [.ext ...]  link files ending in each .ext
echo        zerudud-associate.cmd                  ask for the extensions, then link
echo        zerudud-associate.cmd /remove          take back all it did
exit /b 0

rem check_extensions EXTENSION...: fails, with bad set to the first that is not one, unless each
rem is a dot and then allowed characters. A second dot is refused too: Windows takes only what
rem follows the last dot.
:check_extensions
if "%~1"=="" exit /b 0
set "extension=%~1"
set "bad=%~1"
if not "%extension:~0,1%"=="." exit /b 1
set "rest=%extension:~1%"
if not defined rest exit /b 1
if not "%rest:.=%"=="%rest%" exit /b 1
rem Every allowed character is a delimiter, so a token is left only by one that is not. The
rem text begins with the dot, so that it never begins with the end-of-line character ';'.
for /f "delims=.%allowed%" %%c in ("%extension%") do exit /b 1
set "bad="
shift
goto check_extensions

rem link EXTENSION...: writes the ProgID with its icon and its two verbs, then points each
rem extension at it. Returns 0, or 1 after a message.
:link
set "missing=zerududw.exe"
if not exist "%exe%" goto missing
set "missing=zerudud-check.exe"
if not exist "%check%" goto missing
reg add "%classes%\%progid%" /ve /d "%type_name%" /f >nul
if errorlevel 1 goto refused
rem reg.exe reads \" as a quote. The paths go in by delayed expansion, after cmd has read the
rem line, so that no character of them (such as & or ^) means anything to cmd.
setlocal EnableDelayedExpansion
reg add "%classes%\%progid%\DefaultIcon" /ve /d "\"!exe!\",0" /f >nul
if errorlevel 1 goto refused
reg add "%classes%\%progid%\shell\open\command" /ve /d "\"!exe!\" \"%%1\"" /f >nul
if errorlevel 1 goto refused
reg add "%classes%\%progid%\shell\explain" /ve /d "%explain_text%" /f >nul
if errorlevel 1 goto refused
reg add "%classes%\%progid%\shell\explain\command" /ve /d "\"!check!\" \"%%1\"" /f >nul
if errorlevel 1 goto refused
echo Project files open with "!exe!".
endlocal
call :add_extensions %*
if errorlevel 1 goto refused
echo Their menu also offers "%explain_text%", which shows what
echo zerudud would do with one.
exit /b 0

:missing
setlocal EnableDelayedExpansion
echo There is no %missing% beside this script (in !folder!); nothing was changed.>&2
endlocal
exit /b 1

:refused
echo The registry refused a change, so not all was done. Run the script again, or>&2
echo run zerudud-associate.cmd /remove to take back what was done.>&2
exit /b 1

:add_extensions
if "%~1"=="" exit /b 0
call :default_value "%classes%\%~1"
if errorlevel 1 exit /b 1
if "%value%"=="%progid%" goto add_extension_linked
if "%value%"=="-" goto forget_replaced
rem Another program's file type: recorded, so that /remove can give the extension back to it.
reg add "%replaced%" /v "%~1" /d "%value%" /f >nul
if errorlevel 1 exit /b 1
echo Files ending in %~1 opened with %value%; they now open with zerudud.
goto add_extension
rem A record left from an earlier link would give the extension to a program it no longer names.
:forget_replaced
call :query "%replaced%" /v "%~1"
if errorlevel 2 exit /b 1
if errorlevel 1 goto add_extension_said
reg delete "%replaced%" /v "%~1" /f >nul
if errorlevel 1 exit /b 1
:add_extension_said
echo Files ending in %~1 now open with zerudud.
goto add_extension
:add_extension_linked
echo Files ending in %~1 already open with zerudud.
:add_extension
reg add "%classes%\%~1" /ve /d "%progid%" /f >nul
if errorlevel 1 exit /b 1
reg add "%classes%\%~1\OpenWithProgids" /v "%progid%" /t REG_NONE /f >nul
if errorlevel 1 exit /b 1
shift
goto add_extensions

:remove
set "removed=0"
call :query "%classes%"
if errorlevel 2 goto refused
if errorlevel 1 goto remove_progid
rem The list of keys is kept apart: each extension's own readings take answer_file.
copy /y "%answer_file%" "%answer_file%.keys" >nul
for /f "usebackq delims=" %%k in ("%answer_file%.keys") do (
  call :remove_extension "%%k"
  if errorlevel 1 goto remove_refused
)
del "%answer_file%.keys"
:remove_progid
call :query "%classes%\%progid%"
if errorlevel 2 goto refused
if errorlevel 1 goto remove_record
reg delete "%classes%\%progid%" /f >nul
if errorlevel 1 goto refused
echo Removed the file type %progid%, with its Open and Explain commands.
set /a removed+=1
:remove_record
call :query "%replaced%"
if errorlevel 2 goto refused
if errorlevel 1 goto removed
reg delete "%replaced%" /f >nul
if errorlevel 1 goto refused
call :delete_if_empty "HKEY_CURRENT_USER\Software\zerudud"
if errorlevel 1 goto refused
:removed
if "%removed%"=="0" echo Nothing to remove: no project files are linked to zerudud.
exit /b 0
:remove_refused
del "%answer_file%.keys"
goto refused

rem remove_extension LINE: LINE is one line of "reg query" for the classes key; when it names
rem an extension key, the ProgID's value in its OpenWithProgids is deleted, and its default
rem value, where that still names the ProgID, is given back to the recorded ProgID or deleted;
rem then each of the two keys that it changed and that holds nothing else is deleted.
:remove_extension
set "key=%~1"
set "name=%key:*\Software\Classes\=%"
if not "%name:~0,1%"=="." exit /b 0
set "listed=no"
call :query "%key%\OpenWithProgids" /v "%progid%"
if errorlevel 2 exit /b 1
if errorlevel 1 goto remove_default
reg delete "%key%\OpenWithProgids" /v "%progid%" /f >nul
if errorlevel 1 exit /b 1
set "listed=yes"
call :delete_if_empty "%key%\OpenWithProgids"
if errorlevel 1 exit /b 1
:remove_default
call :default_value "%key%"
if errorlevel 1 exit /b 1
if "%value%"=="%progid%" goto remove_ours
if "%listed%"=="no" exit /b 0
set /a removed+=1
echo Files ending in %name% no longer list zerudud under Open with.
goto remove_if_empty
:remove_ours
set /a removed+=1
call :read_value "%replaced%" /v "%name%"
if errorlevel 1 exit /b 1
if "%value%"=="-" goto remove_default_value
reg add "%key%" /ve /d "%value%" /f >nul
if errorlevel 1 exit /b 1
echo Files ending in %name% open with %value% again.
exit /b 0
:remove_default_value
reg delete "%key%" /ve /f >nul
if errorlevel 1 exit /b 1
echo Files ending in %name% no longer open with zerudud.
:remove_if_empty
call :delete_if_empty "%key%"
exit /b %errorlevel%

rem query ARGUMENT...: "reg query ARGUMENT...", its answer (or reg's message) in answer_file.
rem errorlevel 0 when the key or value is there, 1 when reg says that it is not, 2 when reg
rem said nothing in five readings a second apart: Wine's reg now and then ends with status 1
rem and says nothing, for a key that is there.
:query
set "tries=0"
:query_again
reg query %* >"%answer_file%" 2>&1
if not errorlevel 1 exit /b 0
for /f "usebackq delims=" %%l in ("%answer_file%") do exit /b 1
set /a tries+=1
if %tries% geq 5 exit /b 2
ping -n 2 127.0.0.1 >nul
goto query_again

rem default_value KEY: sets value to the key's default value; "-" when it has none or it is empty.
rem errorlevel 1 when the registry could not be read.
:default_value
call :read_value "%~1" /ve
exit /b %errorlevel%

rem read_value KEY /ve | KEY /v NAME: sets value to the data of the value, as "reg query" shows
rem it; "-" when there is none or it is empty. The last line of the query is the value's: name,
rem type and data apart by four blanks. Only the data is read, since the name "(Default)"
rem depends on the display language. errorlevel 1 when the registry could not be read.
:read_value
set "value=-"
call :query %*
if errorlevel 2 exit /b 1
if errorlevel 1 exit /b 0
for /f "usebackq tokens=*" %%l in ("%answer_file%") do set "value=%%l"
set "value=%value:*REG_SZ    =%"
if not defined value set "value=-"
if "%value%"=="(value not set)" set "value=-"
exit /b 0

rem delete_if_empty KEY: deletes KEY, named in full (HKEY_CURRENT_USER\...), when "reg query"
rem lists nothing in it: no value, no subkey (it lists the key's own name only above values).
:delete_if_empty
call :query "%~1"
if errorlevel 2 exit /b 1
if errorlevel 1 exit /b 0
set "left=0"
setlocal EnableDelayedExpansion
set "self=%~1"
for /f "usebackq delims=" %%l in ("%answer_file%") do (
  set "line=%%l"
  if /i not "!line!"=="!self!" set /a left+=1
)
endlocal & set "left=%left%"
if not "%left%"=="0" exit /b 0
reg delete "%~1" /f >nul
exit /b %errorlevel%
