# Sourced by the scripts that run Windows programs under wine (set `root` first; the wine
# prefix and the locale are theirs to choose, see wine_prefix and wine_locale).
"$root/scripts/setup" wine64 locales
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Wine brings builtin copies of DLLs that Windows lacks, and a program that imports one passes
# here and fails on a player's machine: zlib1.dll stands in system32, and it can't be switched
# off, since wine's own user32.dll (and cabinet, dbghelp, windowscodecs, wininet) import it.
# So no program of the project runs under wine before windows_only has read its import table.
# The menu builder is off: it would put the installer's shortcuts and icons into the host's
# ~/.local/share. Mono and Gecko are never asked for.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=;mscoree,mshtml="

# windows_only PROGRAM...: fails unless each imports only DLLs that every Windows 10 has.
windows_only() {
  "$root/packaging/windows/check-imports" "$@"
}

# wine_locale english|russian FOLDER: the locale the Windows programs see. Russian is ru-RU,
# whose ANSI code page is 1251, as on a Russian Windows. The locales are compiled into FOLDER
# (glibc reads them there through LOCPATH), so the machine's own locale setup is left alone.
wine_locale() {
  local name=$1 folder=$2 locale
  case $name in
    english) locale=en_US ;;
    russian) locale=ru_RU ;;
    *) echo "wine_locale: english or russian, not $name" >&2; return 1 ;;
  esac
  if [[ ! -d $folder/$locale.UTF-8 ]]; then
    mkdir -p "$folder"
    localedef -i "$locale" -f UTF-8 "$folder/$locale.UTF-8" 2>/dev/null || [[ -d $folder/$locale.UTF-8 ]]
  fi
  export LOCPATH=$folder
  # bash itself would warn that it can't take the locale: it read LOCPATH only at its start.
  { export LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8; } 2>/dev/null
}

# wine_prefix FOLDER: a fresh private prefix, made and settled before the first program runs.
wine_prefix() {
  export WINEPREFIX=$1
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >"$WINEPREFIX.boot.log" 2>&1
  "$wineserver" -w
}

# windows_path FILE: the path a Windows program sees for a file of this machine (drive Z:).
windows_path() {
  local path
  path=$(readlink -f "$1")
  echo "Z:${path//\//\\}"
}
