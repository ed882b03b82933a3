#!/usr/bin/env bash
# vantrelctl as a user runs it: a script of commands against simulated keyboards of both families,
# read back from the keyboards' saved state and from the tool's own output.
set -uo pipefail
build=$1 source=$2
source "$source/tests/support/scratch_home.sh"
make_scratch_home
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$home"' EXIT
cmake --install "$build" --prefix "$home/prefix" >/dev/null || { echo "install failed"; exit 1; }
ctl=$home/prefix/bin/vantrelctl program=$home/prefix/bin/vantrel
state=$XDG_DATA_HOME/"Vantrel Files"/simulator
passed=0 failed=0
check() { # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $1: expected '$2', got '$3'"; fi
}
code() { "$@" >/dev/null 2>&1; echo $?; }
value() { python3 "$source/tests/cli/sim_state.py" "$@"; }
# held_code STATE KEY: the code in the family-B simple slot that holds KEY (the keyboard gets the
# stored keys back on connection, so which slot is not fixed).
held_code() {
  paste -d' ' <(value "$1" b.simple.keys | tr ' ' '\n') <(value "$1" b.simple.codes | tr ' ' '\n') |
    awk -v k="$2" 'NR > 1 && $1 == k { print $2; exit }'
}
B="$ctl --simulate=201"
A="$ctl --simulate=100"

# Help for everything, with an example.
check "help" 0 "$(code "$ctl" --help)"
for c in list status profile key macro light reset update sim; do
  "$ctl" "$c" --help | grep -q 'Example' && check "help $c" 0 0 || check "help $c" "an example" "none"
done

# Family B: a simple slot, a macro and a shortcut in complex slots, a light mode.
check "key set" 0 "$(code $B key set 'Caps Lock' key:esc)"
check "simple slot key" 57 "$(value "$state/201-0.state" b.simple.keys 1)"
check "simple slot code" 41 "$(value "$state/201-0.state" b.simple.codes 1)"
cat >"$home/Copy paste.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<macro><macroinfo name="x" times="2" type="1" delaytime="0"/><macroitems>
<item desc="A" type="2" value="65" delay_time="20"/><item desc="A" type="3" value="65" delay_time="20"/>
</macroitems></macro>
XML
check "macro import" 0 "$(code $B macro import "$home/Copy paste.xml")"
check "macro on a key" 0 "$(code $B key set X 'macro:Copy paste')"
check "complex slot holds X" 27 "$(value "$state/201-0.state" b.complex.1 2)"
check "macro repeat" 2 "$(value "$state/201-0.state" b.complex.1 3)"
check "shortcut" 0 "$(code $B key set Z shortcut:ctrl+c)"
check "shortcut slot" 29 "$(value "$state/201-0.state" b.complex.2 2)"
check "light" 0 "$(code $B light set 4 --color '#112233')"
check "free colour mode" "3 0 17 34 3 51" "$(value "$state/201-0.state" b.light.feature)"
check "json" 1 "$($B --json status | python3 -c 'import json,sys; d=json.load(sys.stdin); print(int(d["connected"] and d["model"]=="Vantrel T201"))')"

# Modes carry one identifier for scripts in every language; the shown name has a field of its own.
modes_json() { $B --json light list | python3 -c 'import json,sys; m = json.load(sys.stdin)["modes"]; print(" ".join(x[sys.argv[1]] for x in m))' "$1"; }
ids_english=$(modes_json id)
check "mode ids" "static breathing wave" "$(cut -d' ' -f1-3 <<<"$ids_english")"
cp "$XDG_CONFIG_HOME/Vantrel/settings.ini" "$home/settings.saved" 2>/dev/null
printf '[settings]\nLCID=1034\n' >"$XDG_CONFIG_HOME/Vantrel/settings.ini"
check "mode ids in Spanish" "$ids_english" "$(modes_json id)"
check "mode names in Spanish" "yes" "$(modes_json name | grep -q 'Fijo' && echo yes || echo no)"
check "status mode id in Spanish" 1 "$($B --json status | python3 -c 'import json,sys; l=json.load(sys.stdin)["light"]; print(int(l["id"] != "" and " " not in l["id"] and l["id"] in sys.argv[1].split()))' "$ids_english")"
if [ -f "$home/settings.saved" ]; then mv "$home/settings.saved" "$XDG_CONFIG_HOME/Vantrel/settings.ini"; else rm -f "$XDG_CONFIG_HOME/Vantrel/settings.ini"; fi

# Profiles: new, switch, export, import under the file's name.
names() { $B profile list | sed 's/^[* ] //' | sort; }
profilesBefore=$(names)
check "profile new" 0 "$(code $B profile new)"
check "profile new adds the next default name" "Profile 4" "$(comm -13 <(echo "$profilesBefore") <(names))"
check "profile switch" 0 "$(code $B profile switch 'Profile 1')"
check "profile export" 0 "$(code $B profile export 'Profile 1' "$home/Gaming.v1.xml")"
check "profile import" 0 "$(code $B profile import "$home/Gaming.v1.xml")"
check "imported is active" "* Gaming" "$($B profile list | grep '^\*')"
check "imported keys" 3 "$($B key list | wc -l)"

# Bad input: a one-line error, exit 2 for usage and 1 for failures, and nothing changed.
before=$($B key list)
check "unknown command" 2 "$(code $B frobnicate)"
check "unknown key" 2 "$(code $B key set NoSuchKey key:esc)"
check "bad colour" 2 "$(code $B light set 1 --color '#GGG')"
check "colour name" 2 "$(code $B light set 1 --color red-ish)"
check "brightness out of range" 2 "$(code $B light set 1 --brightness 99)"
check "unknown profile" 2 "$(code $B profile switch Nope)"
check "missing file" 1 "$(code $B macro import "$home/missing.xml")"
check "one line" 1 "$($B key set NoSuchKey key:esc 2>&1 | wc -l)"
check "store unchanged" "$before" "$($B key list)"
check "no keyboard" 1 "$(code "$ctl" key set A key:b)"

# Reset: defaults and factory state.
check "reset needs --yes" 2 "$(code $B reset)"
check "reset" 0 "$(code $B reset --yes)"
check "slots freed" 0 "$(value "$state/201-0.state" b.simple.keys 1)"
check "profiles back to three" 3 "$($B profile list | wc -l)"

# Family A: the key table and per-key colours.
position=$(python3 -c "
import xml.etree.ElementTree as E
for k in E.parse('$source/data/layouts/k100.xml').iter('key'):
    if int(k.get('code'), 16) == 4: print(k.get('key_index'), k.get('light_index'))")
read -r index light <<<"$position"
check "family A key" 0 "$(code $A key set A key:b)"
check "key table code" 5 "$(value "$state/100-0.state" a.keys $((2 * index)))"
check "key table kind" 32 "$(value "$state/100-0.state" a.keys $((2 * index + 1)))"
printf 'A #FF8000\n# a comment\n\n' >"$home/colours.txt"
check "per-key colours" 0 "$(code $A light keys "$home/colours.txt")"
check "colour red" 255 "$(value "$state/100-0.state" a.colours $((4 * light)))"
check "colour green" 128 "$(value "$state/100-0.state" a.colours $((4 * light + 1)))"
check "bad colour file" 2 "$(printf 'A blue\n' >"$home/bad.txt"; code $A light keys "$home/bad.txt")"

sentence() { # one line that starts with a capital and ends with a full stop
  local text=${1#vantrelctl: }
  [ "$(wc -l <<<"$1")" -eq 1 ] && [[ $text =~ ^[A-Z].*[.]$ ]] && echo yes || echo "no: $1"
}
has() { grep -qF -- "$1" && echo yes || echo no; } # has TEXT < output

# Discoverability: version, help per command with ranges, the lists of names and functions.
check "--version" "vantrelctl 0.1.0" "$("$ctl" --version)"
check "help COMMAND" "$("$ctl" light --help)" "$("$ctl" help light)"
check "help gives ranges" "yes yes yes yes" "$("$ctl" help light | has 'brightness N (1 to 5)') $("$ctl" help light | has 'speed N (1 to 5)') $("$ctl" help light | has 'preset N (0 to 7)') $("$ctl" help light | has 'area 1 to 6')"
check "help of an unknown command" 2 "$(code "$ctl" help frobnicate)"
for P in "$A" "$B"; do
  model=${P##*=}
  check "$model key names" yes "$($P key names | has 'Caps Lock | Caps | 0x39')"
  check "$model key functions" "yes yes yes" "$($P key functions | has 'media:volume-up') $($P key functions | has 'shortcut:ctrl+c') $($P key functions | has 'key:esc')"
  check "$model light modes" yes "$($P light modes | has '1 Static: --brightness 1 to 5')"
  check "$model --json after the command" 1 "$($P status --json | python3 -c 'import json,sys; print(int("profile" in json.load(sys.stdin)))')"
done
check "areas mode listed with its options" yes "$($B light modes | has '9 Areas: --brightness 1 to 5, --area')"

# The help's example works when pasted, and --option=value is taken as the help shows options.
example=$("$ctl" help light | sed -n 's/^Example: vantrelctl //p')
check "help example pasted" 0 "$(eval "code $A $example")"
check "light --color=#00FF00 --brightness=3" 0 "$(code $B light set 4 --color=#00FF00 --brightness=3)"
check "option=value reached the keyboard" "3 0 0 255 2 0" "$(value "$state/201-0.state" b.light.feature)"
check "status shows direction as a word" yes "$($B light set 3 --direction left | has 'direction left')"
check "status json direction" right "$($B light set 3 --direction=right --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["light"]["direction"])')"

# Area colours only in the Areas mode; status reads them back as area colours.
before=$(value "$state/201-0.state" b.light.feature)
out=$($B light set 1 --area 3=6 2>&1); status=$?
check "--area outside the Areas mode refused" "2 yes" "$status $(sentence "$out")"
check "--area outside the Areas mode changed nothing" "$before" "$(value "$state/201-0.state" b.light.feature)"
check "--area in the Areas mode" 0 "$(code $B light set 9 --area 1=2 --area 6=3)"
check "area colours reached the keyboard" 50 "$(value "$state/201-0.state" b.light.feature 3)"
check "status shows the area colours" yes "$($B status | has 'area colours 1=2 2=0 3=0 4=0 5=0 6=3')"
# One change is one report, with the final values (no flash of the old area colours first).
check "areas sent once" 0 "$(code $B --trace-hid "$home/areas.txt" light set 9 --area 1=3 --area 6=5)"
check "one light report" 1 "$(grep -c 'feature-out .* 07 F7 ' "$home/areas.txt")"
check "with both areas" yes "$(grep -q 'feature-out .* 07 F7 08 00 00 53 ' "$home/areas.txt" && echo yes)"
# Family A: a preset colour reaches the colour field, not colourful red.
check "ripple blue" 0 "$(code $A light set 4 --preset 3)"
check "preset colour sent" "3 0 0 255" "$(value "$state/100-0.state" a.light.parameters | cut -d' ' -f2-5)"
out=$($B light set 9 --speed 2 2>&1); status=$?
check "--speed in the Areas mode refused" "2 yes" "$status $(sentence "$out")"

# An unknown simulated model is a usage error.
out=$("$ctl" --simulate=999 status 2>&1); status=$?
check "unknown simulated model" "2 yes" "$status $(has 'no model 999' <<<"$out")"

# Refusals are texts, never message numbers.
for P in "$A" "$B"; do
  out=$($P key set Fn key:a 2>&1); status=$?
  check "${P##*=} Fn refused with its text" "1 yes" "$status $(sentence "$out")"
done
check "no message numbers" no "$($B key set Fn key:a 2>&1 | has 'message 3')"

# key list shows what key set takes, unknown codes in hexadecimal.
check "media key" 0 "$(code $B key set F5 media:volume-up)"
check "key list media" yes "$($B key list | has 'F5: media:volume-up')"
check "shortcut" 0 "$(code $B key set Z shortcut:ctrl+c)"
check "key list shortcut" yes "$($B key list | has 'Z: shortcut:ctrl+c')"
# A family-A store keeps rows the keyboard does not know (family B's are reconciled away).
check "family A store made" 0 "$(code $A key list)"
python3 - "$XDG_DATA_HOME/Vantrel Files/db/Vantrel K100_data_v3.db" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
p = c.execute("SELECT profile FROM t_profile_data WHERE status = 1").fetchone()[0]
c.execute("INSERT INTO t_key_macro_data(profile, fn_layer, key_code, macro_type, macro_value, macro_desc) VALUES (?, 0, 2147483647, 1, 1, '')", (p,))
c.commit()
PY
check "unknown code in hexadecimal" yes "$($A key list | has 'key 0x7FFFFFFF (not on this keyboard)')"

# Macros from the command line, read back in the same notation, and onto a key.
check "macro add" 0 "$(code $B macro add Hi down:h 30ms up:h down:i 30ms up:i)"
check "macro set" 0 "$(code $B macro set Hi --repeat 3 --delay-mode=recorded)"
check "macro show notation" "Events: down:h 30ms up:h down:i 30ms up:i" "$($B macro show Hi | grep '^Events')"
check "macro show repeat" "Repeat: 3" "$($B macro show Hi | grep '^Repeat')"
check "macro add appends" 0 "$(code $B macro add Hi down:enter up:enter)"
check "macro add appended" "Events: down:h 30ms up:h down:i 30ms up:i down:enter up:enter" "$($B macro show Hi | grep '^Events')"
check "macro on a key" 0 "$(code $B key set Y macro:Hi)"
check "macro reached the keyboard: key Y" 28 "$(value "$state/201-0.state" b.complex.2 2)"
check "macro reached the keyboard: its repeat" 3 "$(value "$state/201-0.state" b.complex.2 3)"
for bad in "macro add Oops 50ms down:a" "macro add Oops down:nosuchkey" "macro add Oops hop:a" "macro set Hi --repeat 100" "macro set Hi --delay-mode sometimes"; do
  out=$($B $bad 2>&1); status=$?
  check "$bad refused" "2 yes" "$status $(sentence "$out")"
done
check "refused macro not made" no "$($B macro list | has Oops)"

# Colour files as people write them: a byte-order mark, labels with spaces.
printf '\xEF\xBB\xBFCaps Lock   #00FF00\n' >"$home/bom.txt"
check "colour file with BOM and spaces" 0 "$(code $A light keys "$home/bom.txt")"
caps=$(python3 -c "
import xml.etree.ElementTree as E
for k in E.parse('$source/data/layouts/k100.xml').iter('key'):
    if int(k.get('code'), 16) == 0x39: print(k.get('light_index'))")
check "Caps Lock green" "0 255 0" "$(for o in 0 1 2; do value "$state/100-0.state" a.colours $((4 * caps + o)); done | paste -sd ' ')"

# Without a keyboard: what was looked for, and the simulator.
out=$("$ctl" status 2>&1)
check "no keyboard explained" "yes yes" "$(has 'Looked for the USB ids 1209:0001' <<<"$out") $(has -- '--simulate' <<<"$out")"

# --device: both families at once, by name and by the number list gives.
AB="$ctl --simulate=100,201"
check "list numbers the keyboards" "1. Vantrel K100 via cable|2. Vantrel T201 via cable" "$($AB list | grep '^  [0-9]\.' | sed 's/^ *//' | paste -sd '|')"
check "--device by name" "Keyboard: Vantrel K100 via cable" "$($AB --device K100 status | head -n 1)"
check "--device by number" "Keyboard: Vantrel T201 via cable" "$($AB --device 2 status | head -n 1)"
check "--device after the command" "Keyboard: Vantrel T201 via cable" "$($AB status --device=T201 | head -n 1)"
check "--device K100 write" 0 "$(code $AB --device K100 key set A key:d)"
check "the K100 took it" 7 "$(value "$state/100-0.state" a.keys $((2 * index)))"
check "--device 2 write" 0 "$(code $AB --device 2 key set 'Caps Lock' key:f1)"
check "the T201 took it" 58 "$(held_code "$state/201-1.state" 57)"
out=$($AB --device 3 status 2>&1); status=$?
check "--device out of range" "2 yes" "$status $(sentence "$out")"
out=$($A --device T201 key set A key:b 2>&1); status=$?
check "--device of a model not plugged in" "1 yes" "$status $(sentence "$out")"

# A running Vantrel answers instead, so the two never drive the keyboard at once.
socket=$XDG_RUNTIME_DIR/Vantrel.sock
# Without a window: the program refuses to start one with no display, and these checks need none.
start_program() { # start_program ARGS...: the program in the background, once its socket answers
  "$program" --no-window "$@" >"$home/program.out" 2>&1 &
  pid=$!
  local out
  for _ in $(seq 600); do [ -S "$socket" ] && break; sleep 0.1; done
  # Its session takes a moment after the socket: until then commands are told to try again.
  for _ in $(seq 600); do
    out=$("$ctl" status 2>&1) && break
    grep -q "still starting" <<<"$out" || break
    sleep 0.1
  done
}
stop_program() { send_quit "$socket"; wait $pid; }

out=$("$ctl" sim plug K100 2>&1); status=$?
check "sim without a program: usage" 2 "$status"
check "sim without a program: a sentence" yes "$(sentence "$out")"

start_program --simulate=201
check "handed over" "Keyboard: Vantrel T201 via cable" "$("$ctl" status 2>&1 | head -n 1)"
found() { "$ctl" list | sed -n '/^Keyboards found:/,/^[^ ]/p' | grep '^  ' | sed 's/^ *[0-9]*\. //' | sort | paste -sd '|'; }
check "sim plug a model not simulated yet" 0 "$(code "$ctl" sim plug K100)"
check "both found" "Vantrel K100 via cable|Vantrel T201 via cable" "$(found)"
check "sim plug by type and connection" 0 "$(code "$ctl" sim plug 201:bluetooth)"
check "sim unplug one connection" 0 "$(code "$ctl" sim unplug 'Vantrel T201:usb')"
check "the program saw both notices" "Vantrel K100 via cable|Vantrel T201 via Bluetooth" "$(found)"
check "sim unplug every connection" 0 "$(code "$ctl" sim unplug t201)"
check "unplugged" "Vantrel K100 via cable" "$(found)"
check "sim list" "Vantrel T201: unplugged|Vantrel K100: plugged in via cable" "$("$ctl" sim list | paste -sd '|')"
for bad in "plug K999" "plug K100:bluetooth" "plug K100:carrier-pigeon" "fault K100 vanish soon" "wobble K100"; do
  out=$("$ctl" sim $bad 2>&1); status=$?
  check "sim $bad refused" "2 yes" "$status $(sentence "$out")"
done
stop_program

# A keyboard pulled out in the middle of a write: the command fails and says so, the keyboard comes
# back with a plug, and the next write lands.
start_program --simulate=100
check "sim fault vanish" 0 "$(code "$ctl" sim fault K100 vanish 3)"
out=$("$ctl" key set A key:b 2>&1); status=$?
check "write to a vanishing keyboard fails" "1 yes" "$status $(sentence "$out")"
check "vanished" "Vantrel K100: vanished" "$("$ctl" sim list | grep K100)"
check "plugged back" 0 "$(code "$ctl" sim plug K100)"
check "write after replug" 0 "$(code "$ctl" key set A key:c)"
check "sim state shows what the keyboard decoded" 6 "$("$ctl" sim state K100 | grep '^a.keys ' | cut -d' ' -f$((2 * index + 2)))"
check "sim state as JSON" 6 "$("$ctl" --json sim state K100 | python3 -c 'import json,sys; print(json.load(sys.stdin)["state"]["a.keys"].split()['$((2 * index))'])')"
stop_program
check "replugged keyboard took the write" 6 "$(value "$state/100-0.state" a.keys $((2 * index)))"

# The running program takes --device too; options it cannot take are refused, not dropped; the
# caller's relative paths are the caller's even though the program runs in /.
pushd / >/dev/null
start_program --simulate=100,201
popd >/dev/null
check "--device over the socket: K100" "Keyboard: Vantrel K100 via cable" "$("$ctl" --device K100 status | head -n 1)"
check "--device over the socket: 2" "Keyboard: Vantrel T201 via cable" "$("$ctl" status --device 2 | head -n 1)"
check "--device over the socket writes the T201" 0 "$(code "$ctl" --device T201 key set 'Caps Lock' key:f2)"
out=$("$ctl" --simulate=100 status 2>&1); status=$?
check "--simulate with a running program" "2 yes" "$status $(sentence "$out")"
out=$("$ctl" --trace-hid "$home/trace.txt" status 2>&1); status=$?
check "--trace-hid with a running program" "2 yes no" "$status $(sentence "$out") $([ -e "$home/trace.txt" ] && echo yes || echo no)"
mkdir -p "$home/work"
pushd "$home/work" >/dev/null
check "relative export" 0 "$(code "$ctl" profile export 'Profile 1' rel.xml)"
check "written in the caller's folder" "yes no" "$([ -s "$home/work/rel.xml" ] && echo yes || echo no) $([ -e /rel.xml ] && echo yes || echo no)"
cp "$home/Copy paste.xml" "$home/work/Relative.xml"
check "relative import" 0 "$(code "$ctl" macro import Relative.xml)"
popd >/dev/null
# Idle clients do not hold the socket: two hundred of them open, a command still answers.
python3 - "$socket" "$home/idle.ready" <<'PY' &
import signal, socket, sys
idle = []
for _ in range(200):
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    idle.append(s)
open(sys.argv[2], "w").close()
signal.pause()
PY
idlers=$!
for _ in $(seq 600); do [ -e "$home/idle.ready" ] && break; sleep 0.1; done
check "status beside 200 idle connections" 0 "$(code "$ctl" status)"
kill $idlers; wait $idlers 2>/dev/null
# A long import does not hold up status: the file is read and checked before the import's turn,
# and status is answered beside the commands, so its answer comes while the import still runs.
python3 - "$home/work/rel.xml" "$home/Long.xml" 300000 <<'PY'
import sys
source, target, events = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(source, encoding="utf-8").read()
end = text.rindex("</profile>")
press = '<item desc="A" type="2" value="65" delay_time="20"/>\n<item desc="A" type="3" value="65" delay_time="20"/>\n'
with open(target, "w", encoding="utf-8") as f:
    f.write(text[:end] + '<macroinfo name="Long" macro_id="9999" times="1" type="1" delaytime="0">\n<macroitems>\n')
    f.write(press * (events // 2) + "</macroitems>\n</macroinfo>\n" + text[end:])
PY
# watch_open FILE: sets a watch that ends ($watcher) when FILE is next opened. vantrelctl only
# names the file, so the opener is the program, reading it for an import.
watch_open() {
  rm -f "$home/watch.out"
  inotifywait -e open "$1" >"$home/watch.out" 2>&1 &
  watcher=$!
  for _ in $(seq 600); do grep -q "Watches established" "$home/watch.out" 2>/dev/null && break; sleep 0.1; done
}
: >"$home/order"
watch_open "$home/Long.xml"
( "$ctl" profile import "$home/Long.xml" >/dev/null 2>&1; echo "import $?" >>"$home/order" ) &
importer=$!
wait $watcher
"$ctl" status >/dev/null 2>&1; echo "status $?" >>"$home/order"
wait $importer
check "status answered while the import ran, then the import" "status 0|import 0" "$(paste -sd '|' "$home/order")"
check "the long import" "* Long" "$("$ctl" profile list | grep '^\*')"
# A long answer comes whole: three thousand macros as JSON.
python3 - "$home/work/rel.xml" "$home/Many.xml" 3000 <<'PY'
import sys
source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(source, encoding="utf-8").read()
end = text.rindex("</profile>")
press = '<item desc="A" type="2" value="65" delay_time="20"/>\n<item desc="A" type="3" value="65" delay_time="20"/>\n'
with open(target, "w", encoding="utf-8") as f:
    f.write(text[:end])
    for i in range(count):
        f.write(f'<macroinfo name="Many {i}" macro_id="{20000 + i}" times="1" type="1" delaytime="0">\n<macroitems>\n')
        f.write(press + "</macroitems>\n</macroinfo>\n")
    f.write(text[end:])
PY
check "a profile of 3000 macros" 0 "$(code "$ctl" profile import "$home/Many.xml")"
check "--json macro list of 3000 macros" yes \
  "$("$ctl" --json macro list | python3 -c 'import json,sys; m=json.load(sys.stdin)["macros"]; print("yes" if sum(x["name"].startswith("Many ") for x in m) == 3000 else len(m))')"
# Another user's vantrelctl does not work on its own beside this user's program: it says so.
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$home"
  out=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$ctl" status 2>&1); status=$?
  check "another user's vantrelctl" "1 yes yes" "$status $(sentence "$out") $(has 'another user' <<<"$out")"
  chmod 700 "$home"
fi
stop_program
check "the program's T201 took the write" 59 "$(held_code "$state/201-1.state" 57)"

# The program killed in the middle of an import: the change may or may not have landed, and the
# answer says so instead of "nothing was done".
start_program --simulate=201
watch_open "$home/Long.xml"
"$ctl" profile import "$home/Long.xml" >"$home/killed.out" 2>&1 &
importer=$!
wait $watcher
kill -9 $pid; wait $pid 2>/dev/null; pid=
rm -f "$socket" # the next start makes its own
wait $importer; status=$?
out=$(cat "$home/killed.out")
check "killed mid-import" "1 yes yes" "$status $(sentence "$out") $(has 'may have been made' <<<"$out")"

start_program
out=$("$ctl" sim plug K100 2>&1); status=$?
check "sim on real keyboards: usage" "2 yes" "$status $(sentence "$out")"
stop_program
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
