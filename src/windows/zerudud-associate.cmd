@echo off
rem Makes Windows open project files with the zerududw.exe beside this script, for the current
rem user only:
rem   zerudud-associate.cmd .ext [.ext ...]   files ending in each .ext open with zerududw.exe
rem   zerudud-associate.cmd /remove           undoes that
rem Everything lies under HKCU\Software\Classes, so no administrator is needed: the ProgID
rem ZeruDud.Project, whose default value is the type name, whose shell\open\command starts
rem zerududw.exe with the file and whose DefaultIcon is zerududw.exe's icon; and for each
rem extension its default value, which names the ProgID, and the ProgID's value in its
rem OpenWithProgids. /remove takes out exactly that: the ProgID, its OpenWithProgids values, the
rem extensions' default values that still name it, and an extension key (or its OpenWithProgids)
rem only when nothing else is left in it; other programs' values and keys stay. A program chosen
rem in Explorer's "Open with" wins over all of it and is left alone.
rem Exit status: 0 done, 1 the registry refused, 2 usage.
rem Failures are seen by "if errorlevel 1": Wine's cmd does not honour || and &&.
setlocal EnableExtensions DisableDelayedExpansion
set "classes=HKCU\Software\Classes"
set "progid=ZeruDud.Project"
set "type_name=zerudud project"
rem The folder of this script, from whatever folder it was started.
set "exe=%~dp0zerududw.exe"

if "%~1"=="" goto usage
if "%~1"=="/?" goto help
if /i "%~1"=="/remove" (
  if not "%~2"=="" goto usage
  goto remove
)
rem Every extension is checked before the registry is touched.
call :check_extensions %*
if errorlevel 1 goto usage
if not exist "%exe%" (
  echo zerudud-associate: there is no zerududw.exe beside this script>&2
  exit /b 1
)

reg add "%classes%\%progid%" /ve /d "%type_name%" /f >nul
if errorlevel 1 goto failed
rem reg.exe reads \" as a quote. The path goes in by delayed expansion, after cmd has read the
rem line, so that no character of it (such as & or ^) means anything to cmd.
setlocal EnableDelayedExpansion
reg add "%classes%\%progid%\shell\open\command" /ve /d "\"!exe!\" \"%%1\"" /f >nul
if errorlevel 1 goto failed
reg add "%classes%\%progid%\DefaultIcon" /ve /d "\"!exe!\",0" /f >nul
if errorlevel 1 goto failed
echo %progid% opens with "!exe!"
endlocal
call :add_extensions %*
if errorlevel 1 goto failed
exit /b 0

:remove
for /f "delims=" %%k in ('reg query "%classes%" 2^>nul') do (
  call :remove_extension "%%k"
  if errorlevel 1 goto failed
)
reg query "%classes%\%progid%" >nul 2>&1
if errorlevel 1 exit /b 0
reg delete "%classes%\%progid%" /f >nul
if errorlevel 1 goto failed
echo removed %progid%
exit /b 0

:help
call :print_usage
exit /b 0

:usage
call :print_usage 1>&2
exit /b 2

:failed
echo zerudud-associate: the registry refused a change>&2
exit /b 1

:print_usage
echo usage: zerudud-associate.cmd .ext [.ext ...]  ^|  zerudud-associate.cmd /remove
exit /b 0

rem check_extensions EXTENSION...: fails unless each is a dot and then letters, digits, '_' or
rem '-'. A second dot is refused too: Windows takes only what follows the last dot.
:check_extensions
if "%~1"=="" exit /b 0
set "extension=%~1"
if not "%extension:~0,1%"=="." exit /b 1
set "rest=%extension:~1%"
if not defined rest exit /b 1
if not "%rest:.=%"=="%rest%" exit /b 1
rem Every allowed character is a delimiter, so a token is left only by one that is not. The
rem text begins with the dot, so that it never begins with the end-of-line character ';'.
set "allowed=.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
for /f "delims=%allowed%" %%c in ("%extension%") do exit /b 1
shift
goto check_extensions

:add_extensions
if "%~1"=="" exit /b 0
call :default_value "%classes%\%~1"
if not "%value%"=="-" if not "%value%"=="%progid%" (
  echo %~1 opened with %value% before; it now opens with zerudud
)
reg add "%classes%\%~1" /ve /d "%progid%" /f >nul
if errorlevel 1 exit /b 1
reg add "%classes%\%~1\OpenWithProgids" /v "%progid%" /t REG_NONE /f >nul
if errorlevel 1 exit /b 1
echo %~1 is a %type_name% (%progid%)
shift
goto add_extensions

rem default_value KEY: sets value to the key's default value, or "-" when it has none. The
rem last line of the query is the value's: name, type and data apart by four blanks. Only the
rem data is read, since the name "(Default)" depends on the display language.
:default_value
set "value=-"
for /f "tokens=*" %%l in ('reg query "%~1" /ve 2^>nul') do set "value=%%l"
set "value=%value:*REG_SZ    =%"
if "%value%"=="(value not set)" set "value=-"
exit /b 0

rem remove_extension LINE: LINE is one line of "reg query" for the classes key; when it names
rem an extension key, the ProgID's value in its OpenWithProgids and its default value, where
rem that still names the ProgID, are deleted, and then each of the two keys that holds nothing
rem else.
:remove_extension
set "key=%~1"
set "name=%key:*\Software\Classes\=%"
if not "%name:~0,1%"=="." exit /b 0
reg query "%key%\OpenWithProgids" /v "%progid%" >nul 2>&1
if not errorlevel 1 (
  reg delete "%key%\OpenWithProgids" /v "%progid%" /f >nul
  if errorlevel 1 exit /b 1
  call :delete_if_empty "%key%\OpenWithProgids"
  if errorlevel 1 exit /b 1
)
call :default_value "%key%"
if "%value%"=="%progid%" (
  reg delete "%key%" /ve /f >nul
  if errorlevel 1 exit /b 1
  echo removed %name%
)
call :delete_if_empty "%key%"
exit /b

rem delete_if_empty KEY: deletes KEY when "reg query" lists nothing in it: no value, no subkey
rem (it lists the key's own name only above values).
:delete_if_empty
set "left=0"
setlocal EnableDelayedExpansion
set "self=%~1"
for /f "delims=" %%l in ('reg query "%~1" 2^>nul') do (
  set "line=%%l"
  if /i not "!line!"=="!self!" set /a left+=1
)
endlocal & set "left=%left%"
if not "%left%"=="0" exit /b 0
reg delete "%~1" /f >nul
exit /b
