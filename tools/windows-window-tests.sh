#!/usr/bin/env bash
# The Windows window (Varnisk.exe) under Wine on a virtual X display: first
# the window's own tests of the cross build (CTest label `window`), then the
# zip that tools/windows-tests.sh packed, end to end as a person uses it:
# unpacked into a fresh folder, started in a fresh Wine prefix whose registry
# names a generated game, and driven from outside with xdotool through the
# mouse and the keys. What it exported is read back by the Linux varnisk-cli
# (build/), and the preview's pictures the window saves are looked at.
#
# Runs after tools/windows-tests.sh (./test runs it), or alone:
#   tools/windows-window-tests.sh [--screenshot] [--zip-only]
# --screenshot also writes docs/screenshot-windows.png; --zip-only leaves out
# the window's own tests. Everything it makes,
# the screen grabs included, stays in build-win/window-test/; a failure
# names the grab of the screen as it failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ -z "${VARNISK_ON_XVFB:-}" ]; then
  export VARNISK_ON_XVFB=1
  exec xvfb-run -a -s "-screen 0 1400x1000x24" "$0" "$@"
fi
started=$SECONDS
screenshot=0 window_tests=1
for arg in "$@"; do
  case $arg in
    --screenshot) screenshot=1 ;;
    --zip-only) window_tests=0 ;;
    *) echo "usage: $0 [--screenshot] [--zip-only]" >&2; exit 2 ;;
  esac
done
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
probe() { python3 "$root/tools/windows-window-probe.py" "$@"; }
cli=$root/build/varnisk-cli
make_game=$root/build/tools/gamegen/varnisk-make-game
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
name=varnisk-$version-windows-x86_64
zip=$root/build-win/$name.zip
for f in "$cli" "$make_game" "$zip"; do
  [ -e "$f" ] || { echo "FAILED: $f is missing: run tools/build.sh and tools/windows-tests.sh first" >&2; exit 1; }
done

# (a) The window's tests, in the prefix of tools/windows-tests.sh, which
# builds them (and has CTest list each program's tests, without a display).
if [ $window_tests = 1 ]; then
echo "== the window's tests of build-win (ctest -L window)"
(
  export WINEPREFIX="$root/build-win/wine"
  mkdir -p "$WINEPREFIX"
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  timeout 60 wineserver -p
  # Wine's services and display driver up before the first test, which
  # otherwise may wait for them past its time.
  timeout 300 wine cmd /c exit
  ctest --test-dir build-win -L window --output-on-failure --timeout 120
)
echo "the window's tests took $((SECONDS - started)) s"
fi

# (b) The zip, end to end.
echo "== $name.zip under Wine, driven with xdotool"
work=$root/build-win/window-test
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/wine
mkdir -p "$WINEPREFIX"
app=$work/unpacked/$name
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

shot() { xwd -root -silent | probe shot "$1" "${@:2}"; }
fail() {
  shot "$work/failure.png" || true
  echo "FAILED: $1 (the screen: $work/failure.png)" >&2
  exit 1
}
ok() { echo "ok      $1"; }
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local until=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    [ $SECONDS -lt "$until" ] || return 1
    sleep 0.2
  done
}
windows() { xdotool search --onlyvisible --name "^Varnisk $version\$" 2>/dev/null || true; }
# Every other window with a title that shows: the program's dialogs.
others() { xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$wid" || true; }
# For wait_for: the main window shows; another window of the program shows
# (a dialog) or none does.
main_shows() { [ -n "$(windows)" ]; }
dialog_shows() { [ -n "$(others)" ]; }
no_dialog() { [ -z "$(others)" ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
# The mouse over the middle of a control of the main window (at 100 %).
over() {
  local x y
  read -r x y < <(probe where "$1")
  xdotool mousemove $((wx + x)) $((wy + y))
}
click() { over "$1"; xdotool click 1; sleep 0.4; }
keys() { xdotool key --delay 60 "$@"; sleep 0.4; }
# The Linux varnisk-cli on the same game, through a registry file naming it.
read_back() { VARNISK_REGISTRY=$work/registry.ini "$cli" import dump "$1" 2>"$work/cli-err.txt" >/dev/null; }
# Saves the preview through Ctrl+Shift+S and the save dialog.
save_preview() {
  local file=$work/$1
  keys ctrl+shift+s
  wait_for 10 dialog_shows || fail "Ctrl+Shift+S opens the save dialog"
  sleep 0.5
  xdotool type --delay 20 "$(winepath -w "$file")"
  keys Return
  wait_for 10 test -s "$file" || fail "the preview is saved as $file"
  wait_for 10 no_dialog || fail "the save dialog closes"
  sleep 0.3
}

python3 -m zipfile -e "$zip" "$work/unpacked"
[ -f "$app/Varnisk.exe" ] || fail "the zip holds $name/Varnisk.exe"
"$make_game" "$work/game" >/dev/null
printf '[HKEY_LOCAL_MACHINE\\Software\\Infogrames\\Grand Prix 4\\1.00\\Install Dir]\nDirectory=%s\n' \
  "$work/game" >"$work/registry.ini"
read_back "$work/before.json" || fail "the Linux varnisk-cli reads the fresh game"
timeout 60 wineserver -p
timeout 120 wine reg add 'HKLM\Software\Infogrames\Grand Prix 4\1.00\Install Dir' /v Directory \
  /d "$(winepath -w "$work/game")" /f /reg:32 >/dev/null 2>&1 || fail "wine reg add names the game"
ok "a fresh prefix whose registry names $work/game ($((SECONDS - started)) s so far)"

# Started from another folder than its own: it finds its textures beside it.
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && exec wine "$app/Varnisk.exe" >"$work/varnisk.log" 2>&1) &
pid=$!
wait_for 60 main_shows || fail "Varnisk.exe shows its main window"
wid=$(windows | head -n 1)
xdotool windowfocus "$wid" 2>/dev/null || true
sleep 1
keys ctrl+0  # 100 %: the form's units are pixels
eval "$(xdotool getwindowgeometry --shell "$wid")"
wx=$X wy=$Y
ok "the main window shows, ${WIDTH}x${HEIGHT} at $wx,$wy"
shot "$work/started.png"

# The preview of the cockpit camera, team 1: sky above, the team's colour.
save_preview cockpit.png
probe sky "$work/cockpit.png" || fail "sky above in the cockpit camera's picture"
arms=$(python3 -c 'import json,sys; c=json.load(open(sys.argv[1]))["controls"]; print(c["PanelAC0"]["colour"], c["PanelAC3"]["colour"])' "$work/before.json")
read -r arm0 arm3 <<<"$arms"
probe colour "$work/cockpit.png" "$arm0" || fail "the first team's colour in the cockpit picture"

# Typing at the cursor: Camera 1 X takes 321 in place of its selected text.
click LMDEdit2
keys Home shift+End
xdotool type --delay 60 321
sleep 0.3
# A drag on Camera 2 X, 30 pixels to the right in steps.
over LMDEdit3
read -r mx my < <(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd' ')
xdotool mousedown 1
for step in 5 10 15 20 25 30; do xdotool mousemove $((mx + step)) "$my"; sleep 0.05; done
xdotool mouseup 1
sleep 0.3
# Another drag, on Camera 3 X, and Ctrl+Z takes it back (one step).
over LMDEdit4
read -r mx my < <(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd' ')
xdotool mousedown 1
for step in 4 8 12; do xdotool mousemove $((mx + step)) "$my"; sleep 0.05; done
xdotool mouseup 1
sleep 0.3
keys ctrl+z
ok "typed into Camera 1 X, dragged Camera 2 X and Camera 3 X, Ctrl+Z"

# A team switch: a click on the fourth team's arm colour (Cockpit tab) shows
# its car.
click Tab:Cockpit
click PanelAC3
save_preview team4.png
probe colour "$work/team4.png" "$arm3" || fail "the fourth team's colour after the switch"
probe no-colour "$work/team4.png" "$arm0" || fail "the first team's colour gone after the switch"
probe differ "$work/cockpit.png" "$work/team4.png" || fail "another picture after the team switch"
# The window as it looks. Wine on Xvfb shows no pixels of a GL child window
# in a screen grab, so the preview in it is the picture the window saved.
shot "$work/window-grab.png" "$wx" "$wy" "$WIDTH" "$HEIGHT"
read -r px py _ < <(probe box GLView)
probe paste "$work/window-grab.png" "$work/team4.png" "$px" "$py" "$work/window.png"
if [ $screenshot = 1 ]; then
  cp "$work/window.png" "$root/docs/screenshot-windows.png"
  ok "docs/screenshot-windows.png written"
fi

# Another camera: pressing a field of Camera 3's row shows what it sees.
click Tab:Cameras
click LMDEdit14
save_preview camera3.png
probe differ "$work/team4.png" "$work/camera3.png" || fail "another picture from Camera 3"

# Export All, and the game as the Linux varnisk-cli reads it back.
click ExportButton
exported() { read_back "$work/exported.json" && probe values "$work/before.json" "$work/exported.json" LMDEdit2=321 LMDEdit3=+30 >/dev/null; }
wait_for 15 exported || true
read_back "$work/exported.json" || fail "the Linux varnisk-cli reads the exported game ($(cat "$work/cli-err.txt"))"
probe values "$work/before.json" "$work/exported.json" LMDEdit2=321 LMDEdit3=+30 ||
  fail "the game holds the typed and dragged values and nothing else (Camera 3 X undone)"

# An edit not kept, and closing: the question; Cancel keeps the window,
# Discard closes it and exports nothing.
click LMDEdit5
keys Home shift+End
xdotool type --delay 60 555
sleep 0.3
keys alt+F4
wait_for 10 dialog_shows || fail "closing with an edit not kept asks the question"
sleep 1
dialog=$(others | head -n 1)
[ "$(xdotool getwindowname "$dialog")" = "Varnisk $version" ] || fail "the question bears the program's title"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
shot "$work/question.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
# The question is there and answers (below); its picture is kept for a
# person to look at but not judged: on Xvfb without a window manager Wine
# leaves this dialog of Varnisk.exe black in a screen grab (the same task
# dialog in tests/windows/ui_dialogs.sh draws), a fault not yet understood.
if probe drawn "$work/question.png" >/dev/null; then
  ok "the question shows ($work/question.png)"
else
  echo "note    the question is asked but reads black from the X server ($work/question.png)"
fi
keys Escape
wait_for 10 no_dialog || fail "Cancel closes the question"
sleep 0.5
kill -0 "$pid" 2>/dev/null && [ -n "$(windows)" ] || fail "after Cancel the window stays"
ok "Cancel keeps the window"
keys alt+F4
wait_for 10 dialog_shows || fail "closing again asks again"
sleep 0.5
keys Tab space  # from Export, the default, to Discard
wait_for 20 ended || fail "Discard closes the window and ends the program"
wait "$pid" || fail "Varnisk.exe ends with status 0 (log: $work/varnisk.log)"
pid=
read_back "$work/closed.json" || fail "the Linux varnisk-cli reads the game after closing"
probe values "$work/exported.json" "$work/closed.json" || fail "Discard exported nothing"
ok "Discard closes and exports nothing"

echo "the end-to-end test took $((SECONDS - started)) s"
