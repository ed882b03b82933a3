#!/usr/bin/env bash
# Damaged installed and user files, keyboards that forgot, and writes with no keyboard to name the
# model: nothing is used half-read, nothing is written to a keyboard from a damaged model, and
# nothing the user had is lost. Checked against an installed copy, the simulated keyboards' saved
# state and the database files of a scratch home.
set -uo pipefail
build=$1 source=$2
source "$source/tests/support/scratch_home.sh"
make_scratch_home
trap 'rm -rf "$home"' EXIT
cmake --install "$build" --prefix "$home/prefix" >/dev/null || { echo "install failed"; exit 1; }
ctl=$home/prefix/bin/vantrelctl
share=$home/prefix/share/vantrel
state=$XDG_DATA_HOME/"Vantrel Files"/simulator
dbs=$XDG_DATA_HOME/"Vantrel Files"/db
passed=0 failed=0
check() { # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $1: expected '$2', got '$3'"; fi
}
has() { grep -qF -- "$1" && echo yes || echo no; } # has TEXT < output
value() { python3 "$source/tests/cli/sim_state.py" "$@"; }
fresh() { rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"; }
# damage KIND FILE: the file cut in the middle of a line, a few bytes garbled in the middle, or emptied.
damage() {
  python3 - "$1" "$2" <<'PY'
import sys
kind, path = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
if kind == "truncated":
    # Half-way through the line two thirds in, wherever the line breaks happen to fall.
    start = data.rfind(b"\n", 0, len(data) * 2 // 3) + 1
    end = data.find(b"\n", start)
    data = data[: start + max(3, (end - start) // 2)]
elif kind == "garbled":
    middle = data.rfind(b"\n", 0, len(data) // 2) + 1  # at the start of a line: markup, not a value
    data = data[:middle] + b"\x00\xff<</\x01>" + data[middle + 8 :]
else:
    data = b""
open(path, "wb").write(data)
PY
}
B="$ctl --simulate=201"
cp "$share/layouts/k100.xml" "$home/k100.xml"
cp "$share/config.xml" "$home/config.xml"

# ---- a damaged layout: the model is unusable, named with its file and line, and never written -----
for kind in truncated garbled empty; do
  fresh
  cp "$home/k100.xml" "$share/layouts/k100.xml"
  damage $kind "$share/layouts/k100.xml"
  out=$("$ctl" list 2>&1)
  check "layout $kind: listed as unusable" "yes yes" "$(has 'K100 (type 100): cannot be used' <<<"$out") $(has k100.xml <<<"$out")"
  [ $kind = empty ] || check "layout $kind: line named" yes "$(grep 'K100' <<<"$out" | grep -qE 'line [0-9]+' && echo yes || echo no)"
  out=$("$ctl" --simulate=100 --device K100 key set 'Caps Lock' key:esc 2>&1); status=$?
  check "layout $kind: write refused" "1 yes" "$status $(has k100.xml <<<"$out")"
  # The simulated K100 got no key table: not the T201's positions (Caps at 50), not any.
  check "layout $kind: nothing written" 0 "$(value "$state/100-0.state" a.keys | tr ' ' '\n' | grep -cv '^0$')"
  check "layout $kind: the T201 still works" 0 "$($B key set 'Caps Lock' key:esc >/dev/null 2>&1; echo $?)"
done
cp "$home/k100.xml" "$share/layouts/k100.xml"

# ---- a damaged config.xml: no model, said with the file; no database appears -------------------
for kind in truncated garbled empty; do
  fresh
  cp "$home/config.xml" "$share/config.xml"
  damage $kind "$share/config.xml"
  out=$("$ctl" list 2>&1)
  check "config $kind: said" yes "$(has 'config.xml' <<<"$out")"
  out=$("$ctl" --simulate macro new 2>&1); status=$?
  check "config $kind: write refused" "1 yes" "$status $(has 'config.xml' <<<"$out")"
  check "config $kind: no database made" 0 "$(ls "$dbs" 2>/dev/null | wc -l)"
done
cp "$home/config.xml" "$share/config.xml"

# ---- a family-B keyboard that forgot: the store is written back, never wiped ---------------------
fresh
check "forgetful: key set" 0 "$($B key set 'Caps Lock' key:esc >/dev/null 2>&1; echo $?)"
check "forgetful: slot holds Caps" 57 "$(value "$state/201-0.state" b.simple.keys 1)"
for run in 1 2; do
  rm -f "$state/201-0.state" # reset on another computer, or a new keyboard of the same model
  check "forgetful $run: store kept" 1 "$($B key list 2>/dev/null | wc -l)"
  check "forgetful $run: slot written back" "57 41" "$(value "$state/201-0.state" b.simple.keys 1) $(value "$state/201-0.state" b.simple.codes 1)"
done

# ---- store-only writes with no keyboard: the model is named, or the command is refused -----------
fresh
cat >"$home/Greeting.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<macro><macroinfo name="x" times="1" type="1" delaytime="0"/><macroitems>
<item desc="H" type="2" value="72" delay_time="20"/><item desc="H" type="3" value="72" delay_time="20"/>
</macroitems></macro>
XML
out=$("$ctl" macro import "$home/Greeting.xml" 2>&1); status=$?
check "no keyboard: refused with the models" "2 yes yes" "$status $(has 'Vantrel K100' <<<"$out") $(has 'Vantrel T201' <<<"$out")"
check "no keyboard: nothing stored" 0 "$("$ctl" --device T201 macro list 2>/dev/null | grep -c Greeting)"
check "no keyboard: rename refused" 2 "$("$ctl" profile rename 'Profile 1' Mine >/dev/null 2>&1; echo $?)"
check "no keyboard, --device: stored" 0 "$("$ctl" --device K100 macro import "$home/Greeting.xml" >/dev/null 2>&1; echo $?)"
check "no keyboard, --device: in that model" "1 0" "$("$ctl" --device K100 macro list | grep -c Greeting) $("$ctl" --device T201 macro list | grep -c Greeting)"
# One model configured: it is the one, and the answer says so.
python3 - "$share/config.xml" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
open(sys.argv[1], "w").write(re.sub(r'<keyboard name="Vantrel K100".*?</keyboard>\n', "", text, flags=re.S))
PY
fresh
out=$("$ctl" macro import "$home/Greeting.xml" 2>&1); status=$?
check "one model: stored and named" "0 yes" "$status $(has 'Stored for the model Vantrel T201' <<<"$out")"
cp "$home/config.xml" "$share/config.xml"

# ---- a damaged settings.ini: kept beside, defaults used, said once ------------------------------
for kind in truncated garbled empty; do
  fresh
  mkdir -p "$XDG_CONFIG_HOME/Vantrel"
  printf '[settings]\nLCID=1033\nexit_mode=2\n' >"$XDG_CONFIG_HOME/Vantrel/settings.ini"
  damage $kind "$XDG_CONFIG_HOME/Vantrel/settings.ini"
  cp "$XDG_CONFIG_HOME/Vantrel/settings.ini" "$home/settings.copy"
  out=$($B status 2>&1 >/dev/null)
  check "settings $kind: said" yes "$(has 'settings.ini.damaged' <<<"$out")"
  check "settings $kind: copy kept" 0 "$(cmp -s "$home/settings.copy" "$XDG_CONFIG_HOME/Vantrel/settings.ini.damaged"; echo $?)"
  check "settings $kind: said once" "" "$($B status 2>&1 >/dev/null | grep settings.ini)"
done

# ---- a damaged language file: English texts, the file named once --------------------------------
fresh
english=$($B status 2>/dev/null)
cp "$share/language/1034.lan" "$home/1034.lan"
for kind in truncated garbled empty; do
  cp "$home/1034.lan" "$share/language/1034.lan"
  damage $kind "$share/language/1034.lan"
  mkdir -p "$XDG_CONFIG_HOME/Vantrel"
  printf '[settings]\nLCID=1034\n' >"$XDG_CONFIG_HOME/Vantrel/settings.ini"
  $B status >"$home/out" 2>"$home/err"
  check "language $kind: English texts" "$english" "$(cat "$home/out")"
  check "language $kind: named once" 1 "$(grep -c '1034.lan is damaged' "$home/err")"
done
cp "$home/1034.lan" "$share/language/1034.lan"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
