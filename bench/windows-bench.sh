#!/usr/bin/env bash
# The Windows window's benchmarks under Wine on Xvfb: Varnisk.exe beside a
# bare Win32 program of our own (bench/win32/BareWgl.cpp: one window, one
# WGL child drawing one display list), both from the cross build.
#   start    launch to exit, each ending at once (ExitProcess, no teardown)
#            when its first preview frame is swapped
#            (VARNISK_EXIT_AFTER_FIRST_FRAME=1); median of N runs
#   memory   peak resident memory of the Wine process (/usr/bin/time %M);
#            median of the same runs
#   drag     median milliseconds of a drag step in the view: a move posted
#            through the window's message loop until its frame is swapped
#            (VARNISK_BENCH_DRAG); median of 3 runs of 60 steps
# Goals: start ratio <= 1.3, memory ratio <= 1.5, drag step <= 16.7 ms.
# Both programs run stripped, as a release ships them.
#
#   bench/windows-bench.sh [BUILD_DIR] [RUNS]    (default build-win, 7)
# It configures the cross build there (benchmarks on) and builds Varnisk.exe
# (target varnisk-win, where the build has it), the bare program
# (varnisk-bare-wgl), varnisk-make-game and varnisk-make-textures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-win}")
runs=${2:-7}
if [ -z "${VARNISK_BENCH_BUILT:-}" ]; then
  toolchain=()
  [ -f "$build/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
  cmake -S . -B "$build" "${toolchain[@]}" -DVARNISK_WITH_BENCH=ON >/dev/null
  targets=(varnisk-bare-wgl varnisk-make-game varnisk-make-textures)
  if cmake --build "$build" --target help | grep ' varnisk-win$' >/dev/null; then targets+=(varnisk-win); fi
  nice -n 10 cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null
  export VARNISK_BENCH_BUILT=1
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1400x1000x24" "$0" "$build" "$runs"
fi

app=$(find "$build" -maxdepth 2 -name Varnisk.exe -not -path '*/wine*' | head -1)
bare=$(find "$build" -maxdepth 3 -name varnisk-bare-wgl.exe | head -1)
make_game=$(find "$build" -maxdepth 4 -name varnisk-make-game.exe | head -1)
make_textures=$(find "$build" -maxdepth 4 -name varnisk-make-textures.exe | head -1)
for what in bare make_game make_textures; do
  if [ -z "${!what}" ]; then echo "missing in $build: $what (build it first)" >&2; exit 2; fi
done
if [ -z "$app" ]; then echo "missing in $build: Varnisk.exe (target varnisk-win)" >&2; fi

export WINEPREFIX="$build/wine-bench" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$WINEPREFIX"
timeout 60 wineserver -p
timeout 300 wine cmd /c exit >/dev/null 2>&1
win() { winepath -w "$1" 2>/dev/null; }

# A generated game named by the registry, the textures in the start folder.
wine "$make_game" "$(win "$work")\\game" >/dev/null
wine "$make_textures" "$(win "$work")\\start\\CamTextures" >/dev/null
# Both programs as a release ships them: stripped of their debugging
# sections (which Wine would read into memory with the image), in a folder
# of their own; Varnisk.exe takes its CamTextures from its own folder, as the
# zip has them.
mkdir -p "$work/bin"
x86_64-w64-mingw32-strip -o "$work/bin/varnisk-bare-wgl.exe" "$bare"
bare="$work/bin/varnisk-bare-wgl.exe"
if [ -n "$app" ]; then
  x86_64-w64-mingw32-strip -o "$work/bin/Varnisk.exe" "$app"
  app="$work/bin/Varnisk.exe"
  cp -r "$work/start/CamTextures" "$work/bin/"
fi
wine reg add 'HKLM\Software\Infogrames\Grand Prix 4\1.00\Install Dir' /v Directory /d "$(win "$work/game")" /f /reg:32 \
  >/dev/null 2>&1

median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)]}'; }

# One start: "<ms> <kB>" on standard output.
start_once() {
  local exe=$1 t0 t1
  t0=$(date +%s%N)
  (cd "$work/start" && VARNISK_EXIT_AFTER_FIRST_FRAME=1 timeout 120 /usr/bin/time -f %M -o "$work/mem.txt" \
    wine "$exe" >/dev/null 2>&1) || { echo "$(basename "$exe") did not end after its first frame" >&2; return 1; }
  t1=$(date +%s%N)
  echo "$(((t1 - t0) / 1000000)) $(tail -1 "$work/mem.txt")"
}

# One drag: the median step in ms.
drag_once() {
  local exe=$1 out="$work/drag.txt"
  rm -f "$out"
  (cd "$work/start" && VARNISK_BENCH_DRAG=60 VARNISK_BENCH_OUT="$(win "$out")" timeout 180 wine "$exe" >/dev/null 2>&1) || true
  if ! grep -q '^median_ms' "$out" 2>/dev/null; then
    echo "$(basename "$exe"): no drag times ($(cat "$out" 2>/dev/null | tr '\n' ' '))" >&2
    return 1
  fi
  awk '/^median_ms/ {print $2}' "$out"
}

declare -A start mem drag
programs=(bare)
[ -n "$app" ] && programs+=(app)
for p in "${programs[@]}"; do
  exe=${!p}
  start_once "$exe" >/dev/null  # warm-up: the prefix's and the driver's caches
  : >"$work/$p.start"
  for ((i = 0; i < runs; i++)); do start_once "$exe" >>"$work/$p.start"; done
  start[$p]=$(cut -d' ' -f1 "$work/$p.start" | median)
  mem[$p]=$(cut -d' ' -f2 "$work/$p.start" | median)
  : >"$work/$p.drag"
  for ((i = 0; i < 3; i++)); do drag_once "$exe" >>"$work/$p.drag" || true; done
  drag[$p]=$(median <"$work/$p.drag")
done

for p in "${programs[@]}"; do
  echo "$p runs (ms kB): $(tr '\n' ' ' <"$work/$p.start")  drag medians: $(tr '\n' ' ' <"$work/$p.drag")"
done
printf '%-22s %12s %12s\n' "" "bare WGL" "Varnisk.exe"
printf '%-22s %12s %12s\n' "start to first frame" "${start[bare]} ms" "${start[app]:-—} ms"
printf '%-22s %12s %12s\n' "peak memory" "${mem[bare]} kB" "${mem[app]:-—} kB"
printf '%-22s %12s %12s\n' "drag step (median)" "${drag[bare]} ms" "${drag[app]:-—} ms"
if [ -z "$app" ]; then
  echo "Varnisk.exe is missing: no ratios."
  exit 1
fi
awk -v sa="${start[app]}" -v sb="${start[bare]}" -v ma="${mem[app]}" -v mb="${mem[bare]}" -v d="${drag[app]}" 'BEGIN {
  s = sa / sb; m = ma / mb
  printf "start ratio  %.2f (goal <= 1.3)  %s\n", s, s <= 1.3 ? "met" : "MISSED"
  printf "memory ratio %.2f (goal <= 1.5)  %s\n", m, m <= 1.5 ? "met" : "MISSED"
  printf "drag step    %.2f ms (goal <= 16.7 ms)  %s\n", d, d <= 16.7 ? "met" : "MISSED"
}'
