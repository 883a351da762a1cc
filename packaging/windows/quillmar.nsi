; The per-user Windows installer of the launcher (scripts/release-windows builds it with makensis).
; Defined by the script: VERSION (x.y.z), STAGE (the folder holding the program, its files and
; the signed uninstall.exe), FILES and UNFILES (the lines that write and remove each staged file,
; generated from the stage), ICON, FINISH_BITMAP and OUTFILE.
; With UNINSTALLER defined instead (a Windows path), the result only writes the uninstaller
; there and quits: the uninstaller then has a version record of its own, and it is signed and
; checked like every other program before the installer packs it.
; 64-bit, as the program is: it runs where the launcher can (and under wine64 here).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Drawn by Windows at the screen's scale, not stretched as a bitmap.
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinVer.nsh

!define PRODUCT "Quillmar Launcher"
!define PROGRAM "quillmar-launcher.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QuillmarLauncher"
; The launcher keeps this file open without sharing for as long as it runs.
!define INSTANCE_LOCK "$APPDATA\Quillmar\.quillmar-launcher.lock"
!define PLAYER_FOLDER "$APPDATA\Quillmar"

Name "${PRODUCT}"
InstallDir "$LOCALAPPDATA\Programs\Quillmar"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "CompanyName" "Quillmar"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Quillmar"
!ifdef UNINSTALLER
  OutFile "${OUTFILE}"
  VIAddVersionKey /LANG=1049 "FileDescription" "${PRODUCT}: удаление"
  VIAddVersionKey /LANG=1049 "OriginalFilename" "uninstall.exe"
!else
  OutFile "${OUTFILE}"
  VIAddVersionKey /LANG=1049 "FileDescription" "${PRODUCT}: установка"
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!ifdef UNINSTALLER
  ; Nothing is installed here: a figure of space required would mislead. The description goes
  ; under the list, which then has the width for the player's folder and its size.
  SpaceTexts none
  !define MUI_COMPONENTSPAGE_SMALLDESC
  !insertmacro MUI_UNPAGE_CONFIRM
  !define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ComponentsShow
  !insertmacro MUI_UNPAGE_COMPONENTS
  !insertmacro MUI_UNPAGE_INSTFILES
!else
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${FINISH_BITMAP}"
  !define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
  !insertmacro MUI_PAGE_DIRECTORY
  !insertmacro MUI_PAGE_INSTFILES
  !define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
  !insertmacro MUI_PAGE_FINISH
!endif
!insertmacro MUI_LANGUAGE "Russian"

; A running launcher holds its program open: it is asked to close (taskkill without /F sends its
; windows WM_CLOSE, as a click on the cross would) before a file is replaced or removed. A silent
; run closes it without asking.
!macro CLOSE_RUNNING_LAUNCHER UN
Function ${UN}CloseRunningLauncher
  StrCpy $R1 0
  ${Do}
    ClearErrors
    FileOpen $R0 "${INSTANCE_LOCK}" r
    ${IfNot} ${Errors}
      FileClose $R0
      Return
    ${EndIf}
    ${IfNotThen} ${FileExists} "${INSTANCE_LOCK}" ${|} Return ${|}
    ${If} $R1 = 0
      MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${PRODUCT} запущен. Закрыть его и продолжить?" /SD IDOK IDOK +2
      Abort
      nsExec::Exec '"$SYSDIR\taskkill.exe" /IM ${PROGRAM}'
      Pop $R0
    ${ElseIf} $R1 >= 40
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} не закрылся. Закрой его и нажми «Повтор»." /SD IDCANCEL IDRETRY +2
      Abort
      StrCpy $R1 0
    ${EndIf}
    Sleep 250
    IntOp $R1 $R1 + 1
  ${Loop}
FunctionEnd
!macroend

!ifdef UNINSTALLER

Var PLAYER_FILES_TEXT

Function .onInit
  WriteUninstaller "${UNINSTALLER}"
  Quit
FunctionEnd

Section
SectionEnd

!insertmacro CLOSE_RUNNING_LAUNCHER "un."

Section "un.Программа" UnSecProgram
  SectionIn RO
  SetShellVarContext current
  Call un.CloseRunningLauncher
  Delete "${SHORTCUT}"
  ; Only the files the installer wrote, and the two an update may leave beside the program.
  Delete "$INSTDIR\${PROGRAM}.old"
  Delete "$INSTDIR\${PROGRAM}.reboot"
  !include "${UNFILES}"
  ; Only when empty: anything else stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; The game folder, the settings and the sign-in: kept unless the player ticks this, or a silent
; uninstall is given /PURGE.
Section /o "un.Игра, настройки и вход" UnSecPlayerFiles
  SetShellVarContext current
  RMDir /r "${PLAYER_FOLDER}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecProgram} "Программа, её ярлык и запись в списке программ."
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecPlayerFiles} $PLAYER_FILES_TEXT
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecPlayerFiles} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; The folder and its size are read when the page shows, not at start: a big game folder takes a
; moment to add up, and a silent uninstall never needs it.
Function un.ComponentsShow
  StrCpy $PLAYER_FILES_TEXT "Вся папка ${PLAYER_FOLDER}: игра, моды, миры, настройки и вход."
  ${IfNot} ${FileExists} "${PLAYER_FOLDER}\*.*"
    SectionSetText ${UnSecPlayerFiles} "Игра, настройки и вход: папки %APPDATA%\Quillmar нет"
    Return
  ${EndIf}
  ${GetSize} "${PLAYER_FOLDER}" "/S=0K" $0 $1 $2
  ${If} $0 >= 1048576
    IntOp $1 $0 / 1048576
    ; A tenth of a GiB in KiB, near enough; KiB × 10 would overflow past 200 GiB.
    IntOp $2 $0 / 104858
    IntOp $2 $2 % 10
    StrCpy $3 "$1,$2 ГБ"
  ${ElseIf} $0 >= 1024
    IntOp $1 $0 / 1024
    StrCpy $3 "$1 МБ"
  ${Else}
    StrCpy $3 "$0 КБ"
  ${EndIf}
  SectionSetText ${UnSecPlayerFiles} "Игра, настройки и вход: %APPDATA%\Quillmar, $3"
FunctionEnd

!else

!insertmacro CLOSE_RUNNING_LAUNCHER ""

Function .onInit
  ; Qt 6, and so the launcher, starts on Windows 10 and later only.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} работает на Windows 10 и новее. На этой версии Windows он не запустится, установка отменена." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

; $R9: 1 when $INSTDIR is missing, empty or an installation of ours.
Function InstallDirIsOurs
  StrCpy $R9 1
  ${IfNotThen} ${FileExists} "$INSTDIR\*.*" ${|} Return ${|}
  ${If} ${FileExists} "$INSTDIR\${PROGRAM}"
  ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
    Return
  ${EndIf}
  FindFirst $R7 $R8 "$INSTDIR\*.*"
  ${DoWhile} $R8 != ""
    ${If} $R8 != "."
    ${AndIf} $R8 != ".."
      StrCpy $R9 0
      ${Break}
    ${EndIf}
    FindNext $R7 $R8
  ${Loop}
  FindClose $R7
FunctionEnd

; The uninstaller removes its folder when it is left empty, so the program gets a folder of its
; own: a chosen folder that holds other files gets Quillmar appended.
Function ChooseOwnFolder
  Call InstallDirIsOurs
  ${IfThen} $R9 = 1 ${|} Return ${|}
  StrCpy $INSTDIR "$INSTDIR\Quillmar"
  Call InstallDirIsOurs
  ${IfThen} $R9 = 1 ${|} Return ${|}
  MessageBox MB_OK|MB_ICONEXCLAMATION "В папке $INSTDIR уже есть другие файлы. Выбери пустую папку." /SD IDOK
  Abort
FunctionEnd

Function DirectoryLeave
  Call ChooseOwnFolder
FunctionEnd

Section "Quillmar Launcher" SecProgram
  SectionIn RO
  SetShellVarContext current
  Call ChooseOwnFolder
  Call CloseRunningLauncher
  SetOutPath "$INSTDIR"
  ; An update applied earlier may have left its replaced program behind.
  Delete "$INSTDIR\${PROGRAM}.old"
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quillmar"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!endif
