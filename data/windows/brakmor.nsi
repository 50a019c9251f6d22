; The Windows installer of Brakmor, built by makensis in the cross build (data/windows/
; CMakeLists.txt), which defines VERSION, FILE_VERSION, FOLDER (the portable folder to install),
; ICON, FILE_LIST (the macro that deletes the installed files) and OUTFILE.
;
; It installs for the user who runs it, without administrator rights, into
; %LOCALAPPDATA%\Programs\Brakmor, with a Start-menu entry and an entry under the installed apps.
; Its uninstaller removes the program and keeps the player's settings, best games and
; screenshots unless the player ticks their removal.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS Win10

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "${FILE_LIST}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brakmor"

Name "Brakmor"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brakmor"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "Brakmor"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Brakmor ${VERSION} setup"
VIAddVersionKey "CompanyName" "The Brakmor developers"
VIAddVersionKey "LegalCopyright" "Copyright 2026 The Brakmor developers; MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The details stay until the player goes on: they name what was put where.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_RUN "$INSTDIR\brakmor.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "The program is removed. Your settings and best games stay \
    unless you tick them here; your screenshots always stay."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "Brakmor" Program
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "${FOLDER}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcut starts the game in its folder, where it finds its data files.
    CreateShortCut "$SMPROGRAMS\Brakmor.lnk" "$INSTDIR\brakmor.exe" "" "$INSTDIR\brakmor.exe" 0 \
        SW_SHOWNORMAL "" "Brakmor: stop the invasion fleet from your submarine"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Brakmor"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Brakmor developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brakmor.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.Brakmor" UnProgram
    SectionIn RO
    SetShellVarContext current
    Delete "$SMPROGRAMS\Brakmor.lnk"
    !insertmacro DeleteInstalledFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Only an empty folder goes: whatever else the player put there stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Settings and best games" UnPlayerFiles
    SetShellVarContext current
    RMDir /r "$APPDATA\Brakmor"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${UnProgram} "The program files, the Start-menu entry and \
        the entry under the installed apps."
    !insertmacro MUI_DESCRIPTION_TEXT ${UnPlayerFiles} "Your settings and the ten best games with \
        their recordings ($APPDATA\Brakmor). Screenshots in your Pictures folder always stay."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
