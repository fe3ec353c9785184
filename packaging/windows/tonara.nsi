; The Tonara installer: a per-user install (no administrator rights), a
; Start-menu entry, the .wvt file type and an uninstaller.
; Made by cpack -G NSIS (NSIS.template.in gives VERSION, STAGE and OUTFILE), or by hand:
; makensis -DVERSION=1.10 -DSTAGE=<folder of the portable zip> -DOUTFILE=<setup.exe> tonara.nsi
; Tonara is a 64-bit program, so is its installer (it also runs where Wine
; has no 32-bit side).
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define APP "Tonara"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonara"
!define PROGID "Tonara.wvt"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${STAGE}/velmora.ico"
!define MUI_UNICON "${STAGE}/velmora.ico"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION start_tonara
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

; The window keeps system.ini and reads velmora.ico in its working directory,
; so the menu entry starts it in a folder of the user's own, not in the
; program folder.
!define WORKDIR "$APPDATA\${APP}"

Function start_tonara
  SetOutPath "${WORKDIR}"
  Exec '"$INSTDIR\tonara.exe"'
FunctionEnd

Section "Tonara"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "${WORKDIR}"
  File "${STAGE}/velmora.ico"
  ; A shortcut starts in the current output folder.
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\tonara.exe" "" "$INSTDIR\tonara.exe" 0

  WriteRegStr HKCU "Software\Classes\.wvt" "" "${PROGID}"
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Tonara waveform"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tonara.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tonara.exe" "%1"'
  ; Tell Explorer that file types changed (SHCNE_ASSOCCHANGED).
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tonara.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder the user chose may hold more.
  Delete "$INSTDIR\tonara.exe"
  Delete "$INSTDIR\tonara-cli.exe"
  Delete "$INSTDIR\tonara-cli-render.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\velmora.ico"
  Delete "$INSTDIR\README.md"
  RMDir /r "$INSTDIR\docs"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\imageformats"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${APP}.lnk"
  ; The user's language choice stays; the icon copy goes, and so does the
  ; folder when nothing else is left in it.
  Delete "${WORKDIR}\velmora.ico"
  RMDir "${WORKDIR}"

  ReadRegStr $0 HKCU "Software\Classes\.wvt" ""
  StrCmp $0 "${PROGID}" 0 +2
    DeleteRegKey HKCU "Software\Classes\.wvt"
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
