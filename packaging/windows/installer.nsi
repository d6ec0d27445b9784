; The Windows installer: zanbrel-VERSION-setup.exe, a 64-bit installer of the programs, the README, the
; licence and the third-party notes into Program Files, with a Start-menu shortcut to zanbrel.exe, an
; entry under Add/Remove Programs and an uninstaller that takes all of it away again.
;
; makensis -DZANBREL_FACTS=installer.nsh -DZANBREL_STAGE=DIR -DZANBREL_FILES=files.nsh -DZANBREL_OUT=FILE
;   ZANBREL_FACTS  the version, publisher, home page and icon (installer.nsh.in, written by CMake)
;   ZANBREL_STAGE  the folder of the files to install (cmake --install of the Windows tree, stripped)
;   ZANBREL_FILES  one `!insertmacro ZanbrelFile NAME` line for each file in it
;   ZANBREL_OUT    the installer to write
; scripts/windows-installer makes all four.
;
; `/S` installs silently, `/D=FOLDER` (the last argument, unquoted) installs elsewhere; a `/D=` that is
; quoted or not last, which NSIS would pass over, is refused (.onInit). An install already in the
; folder is first taken away by its own uninstaller, waited for. The same input gives the same bytes: no
; file time is stored (SetDateSave off) and nothing here reads the clock.
;
; The uninstaller takes `/S` too. Started plainly, NSIS's uninstaller copies itself into Temp, starts
; the copy and ends at once, so that the copy can remove uninstall.exe: whoever started it cannot wait
; for it. With `_?=FOLDER` (the entry's QuietUninstallString) it runs in place and its caller waits for
; the whole of it; its own file, which a running program cannot delete, it moves into Temp under a
; name of its own, which Windows removes at the next restart (un.MoveOwnFileAway). Nothing in the
; folder is ever left to be removed at a restart: that would take the next install's files with it.

!include "${ZANBREL_FACTS}"
!include "MUI2.nsh"
!include "FileFunc.nsh"

Unicode true
Target amd64-unicode
; zlib: its decompressor in the stub is under the zlib licence, like the rest of NSIS (THIRD-PARTY.md).
SetCompressor /SOLID zlib
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zanbrel"

Name "Zanbrel ${ZANBREL_VERSION}"
OutFile "${ZANBREL_OUT}"
InstallDir "$PROGRAMFILES64\Zanbrel"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${ZANBREL_VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "Zanbrel"
VIAddVersionKey /LANG=0 "ProductVersion" "${ZANBREL_VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${ZANBREL_VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Zanbrel ${ZANBREL_VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${ZANBREL_PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT licence, ${ZANBREL_PUBLISHER}"

!define MUI_ICON "${ZANBREL_ICON}"
!define MUI_UNICON "${ZANBREL_ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${ZANBREL_STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The pages in the language of the user's Windows when it is one of these, else in English.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

; NSIS reads /D= only as the last argument and unquoted, and takes it out of the command line when it
; does: one still there was passed over, and the installer would go into Program Files instead of the
; folder asked for. It stops with status 2 and says why: in a box, or, silent, on standard error (the
; console it was started from).
Function .onInit
  ${GetParameters} $R0
  StrLen $R1 $R0
  StrCpy $R2 0
  look:
    IntCmp $R2 $R1 taken 0 taken
    StrCpy $R3 $R0 3 $R2
    ; StrCmp ignores case: a "/d=", which NSIS does not read either, is refused too.
    StrCmp $R3 "/D=" refuse
    IntOp $R2 $R2 + 1
    Goto look
  refuse:
    StrCpy $R4 "Zanbrel setup: the folder of /D= is not taken: /D= must be the last argument, unquoted, spaces and all (/S /D=C:\Bench Tools\Zanbrel). Nothing was installed."
    IfSilent 0 box
      System::Call 'kernel32::AttachConsole(i -1)'
      System::Call 'kernel32::GetStdHandle(i -12) p .r0'
      StrLen $R5 $R4
      IntOp $R5 $R5 + 2
      System::Call 'kernel32::WriteFile(p r0, m "$R4$\r$\n", i R5, *i 0, p 0)'
      Goto stop
    box:
      MessageBox MB_ICONSTOP|MB_OK "$R4"
    stop:
      SetErrorLevel 2
      Quit
  taken:
FunctionEnd

; The files, one list for both directions: the installer puts each in place, the uninstaller removes
; exactly these.
!macro ZanbrelFile NAME
  !ifdef ZANBREL_UNINSTALLING
    Delete "$INSTDIR\${NAME}"
  !else
    File "${ZANBREL_STAGE}\${NAME}"
  !endif
!macroend

Section "Zanbrel" Main
  SectionIn RO
  SetShellVarContext all
  ; An install already in the folder goes first, by its own uninstaller run in place and waited for:
  ; the files of that version which this one does not have go too, and the entry and the shortcut
  ; are written anew. What an older uninstaller leaves of itself goes here (this one writes its own).
  IfFileExists "$INSTDIR\uninstall.exe" 0 fresh
    DetailPrint "Removing the install already in $INSTDIR"
    ClearErrors
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR' $0
    IfErrors 0 +2
      StrCpy $0 "not started"
    StrCmp $0 0 +2
      DetailPrint "Its uninstaller ended with $0: its files are written over"
    Delete "$INSTDIR\uninstall.exe"
  fresh:
  SetOutPath "$INSTDIR"
  !include "${ZANBREL_FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Zanbrel.lnk" "$INSTDIR\zanbrel.exe" "" "$INSTDIR\zanbrel.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Zanbrel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${ZANBREL_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${ZANBREL_PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zanbrel.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; In place (_?=, the rest of the line, unquoted), so that a script or a deployment tool that runs it
  ; waits until everything is gone, and the next install cannot race it.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${ZANBREL_HOMEPAGE}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; EstimatedSize is in KiB: what the folder holds once everything is in it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!define ZANBREL_UNINSTALLING

; The uninstaller running in place (_?=) from $EXEPATH: moves its own file out of the folder, into Temp
; under a name no install writes, and tells Windows to remove it at the next restart. A running
; program's file cannot be deleted but can be renamed within its volume, once nothing holds it open
; without sharing its deletion: NSIS itself keeps a handle on it to read its data, which this finds
; (the open file whose volume and file index are $EXEPATH's) and closes: no data is read after the
; files are gone. When the move cannot be made (the folder is on another volume than Temp, or the
; file is held), uninstall.exe stays, and the folder with it; the next install writes over it.
Function un.MoveOwnFileAway
  ; The identity of $EXEPATH, from a handle that asks for no access to its data.
  System::Call 'kernel32::CreateFileW(w "$EXEPATH", i 0x80, i 7, p 0, i 3, i 0, p 0) p .r1'
  ; BY_HANDLE_FILE_INFORMATION, 52 bytes: the volume's serial number at 28, the file index at 44.
  System::Call '*(&i52) p .r2'
  System::Call 'kernel32::GetFileInformationByHandle(p r1, p r2) i .r3'
  System::Call '*$2(&i28, i .r4, &i12, i .r5, i .r6)'
  ; (A failed open gives INVALID_HANDLE_VALUE, of which nothing can be read.)
  IntCmp $3 0 closed
  ; NSIS opens its file among the first handles of the process: the scan ends at 4096.
  StrCpy $8 4
  look:
    IntCmp $8 $1 next
    System::Call 'kernel32::GetFileType(p r8) i .r3'
    IntCmp $3 1 0 next next  ; FILE_TYPE_DISK
    System::Call 'kernel32::GetFileInformationByHandle(p r8, p r2) i .r3'
    IntCmp $3 0 next
    System::Call '*$2(&i28, i .R4, &i12, i .R5, i .R6)'
    StrCmp "$R4 $R5 $R6" "$4 $5 $6" 0 next
      System::Call 'kernel32::CloseHandle(p r8)'
      Goto closed
    next:
    IntOp $8 $8 + 4
    IntCmp $8 4096 closed look closed
  closed:
  System::Call 'kernel32::CloseHandle(p r1)'
  System::Free $2
  ; A name of its own in Temp (GetTempFileName makes the file), taken over by the move.
  GetTempFileName $R0
  StrCmp $R0 "" done
  System::Call 'kernel32::MoveFileExW(w "$EXEPATH", w R0, i 1) i .r3'  ; MOVEFILE_REPLACE_EXISTING
  IntCmp $3 0 0 moved moved
    Delete $R0
    Goto done
  moved:
  System::Call 'kernel32::MoveFileExW(w R0, p 0, i 4) i .r3'  ; MOVEFILE_DELAY_UNTIL_REBOOT
  IntCmp $3 0 0 pending pending
    DetailPrint "Moved $EXEPATH to $R0, which Windows refused to remove at the next restart"
    Goto done
  pending:
  DetailPrint "Moved $EXEPATH to $R0, which Windows removes at the next restart"
  done:
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Zanbrel.lnk"
  !include "${ZANBREL_FILES}"
  ; Started plainly, this runs from a copy in Temp and deletes uninstall.exe; with _?= it is
  ; uninstall.exe and moves itself away.
  GetFullPathName $0 "$INSTDIR\uninstall.exe"
  StrCmp $0 $EXEPATH 0 +3
    Call un.MoveOwnFileAway
    Goto +2
  Delete "$INSTDIR\uninstall.exe"
  ; The folder goes only when it is empty: nothing the user put there is removed. Not while it is the
  ; current folder of this program, which it may be when the caller's was.
  SetDetailsPrint none
  SetOutPath "$TEMP"
  SetDetailsPrint lastused
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
