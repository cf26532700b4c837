#!/usr/bin/env bash
# The Windows window's dialogs under Wine on an X display: each opens, takes
# the keys a person would press (xdotool) and answers what it should.
# VARNISK_UI_DIALOGS: varnisk_ui_dialogs.exe; VARNISK_WINE: wine. Wine's
# prefix and the display come from the caller (tools/windows-window-tests.sh
# runs it under xvfb-run with label `window`).
set -u
dialogs=${VARNISK_UI_DIALOGS:?set VARNISK_UI_DIALOGS to varnisk_ui_dialogs.exe}
wine=${VARNISK_WINE:-wine}
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# The Windows path of a Linux one (Wine's drive Z: is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# run NAME TITLE EXPECTED KEYS... -- ARGS...: starts the program with ARGS,
# waits for its window titled TITLE, presses each key (a "type:" key types
# the text after it; "pause" waits a moment), and compares the program's
# output with EXPECTED. A key given as "alive" checks the dialog is still
# open at that point.
run() {
  local name=$1 title=$2 expected=$3
  shift 3
  local keys=()
  while [ "$1" != "--" ]; do keys+=("$1"); shift; done
  shift
  "$wine" "$dialogs" "$@" >"$work/out" 2>"$work/err" &
  local pid=$! window=""
  for _ in $(seq 1 60); do
    window=$(xdotool search --name "^${title}\$" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.5
  done
  if [ -z "$window" ]; then
    echo "FAILED $name: no window titled \"$title\""
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    fail=1
    return
  fi
  sleep 1
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null
  for key in "${keys[@]}"; do
    case $key in
      type:*) xdotool type --delay 30 "${key#type:}" ;;
      pause) sleep 1 ;;
      alive)
        sleep 1
        if ! kill -0 "$pid" 2>/dev/null; then
          echo "FAILED $name: the dialog closed too early ($(cat "$work/out"))"
          fail=1
        fi ;;
      *) xdotool key "$key" ;;
    esac
    sleep 0.3
  done
  for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAILED $name: the dialog did not close"
    kill "$pid" 2>/dev/null
    fail=1
  fi
  wait "$pid" 2>/dev/null
  local out
  out=$(tr -d '\r' <"$work/out")
  if [ "$out" = "$expected" ]; then
    echo "ok $name: $out"
  else
    echo "FAILED $name: \"$out\", expected \"$expected\""
    fail=1
  fi
}

folder="$work/Value sets é"
mkdir -p "$folder"
printf 'x' >"$folder/old.cam"
dir=$(winpath "$folder")

run message "Varnisk 6.6" "message closed" Return -- message
run error "Varnisk 6.6" "error closed" Return -- error
# Return takes the default answer, Escape and the close box (Alt+F4) the
# escape answer; without one, they leave the question open.
run ask_default "Three answers" "answer 1" Return -- ask3
run ask_escape "Three answers" "answer 2" Escape -- ask3
run ask_no_escape "Varnisk 6.6" "answer 1" Escape alive alt+F4 alive Return -- ask2
run ask_close_box "Three answers" "answer 2" alt+F4 -- ask3
run ask_other_button "Three answers" "answer 0" Tab Tab space -- ask3
# The file dialogs start in the folder given, with the filter asked for.
run open_typed "Load CamSet" "path $dir\\old.cam filter 2" "type:old.cam" Return -- open "$dir"
run open_cancel "Load CamSet" "cancelled" Escape -- open "$dir"
run save_typed "Save CamSet" "path $dir\\set1.cam filter 2" ctrl+a "type:set1" Return -- save "$dir"
run save_existing "Save CamSet" "path $dir\\old.cam filter 2" ctrl+a "type:old.cam" Return -- save "$dir"
run colour "Color" "colour 0000FF" Return -- colour
run colour_cancel "Color" "cancelled" Escape -- colour
exit $fail
