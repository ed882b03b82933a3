#!/usr/bin/env bash
# The store and the programs over it never report as done what was not done: full and read-only
# disks, damaged files, profile state, imports, exports, names, settings and long writes, each
# checked against the real database file of a scratch home.
set -uo pipefail
build=$1 source=$2
source "$source/tests/support/scratch_home.sh"
make_scratch_home
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$home"
}
trap cleanup EXIT
cmake --install "$build" --prefix "$home/prefix" >/dev/null || { echo "install failed"; exit 1; }
ctl=$home/prefix/bin/vantrelctl
passed=0 failed=0 skipped=0
check() { # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $1: expected '$2', got '$3'"; fi
}
code() { "$@" >/dev/null 2>&1; echo $?; }
has() { grep -qF -- "$1" && echo yes || echo no; } # has TEXT < output
sql() { python3 -c 'import sqlite3,sys; print("|".join(str(r[0]) for r in sqlite3.connect(sys.argv[1]).execute(sys.argv[2])))' "$@"; }
B="$ctl --simulate=201"
A="$ctl --simulate=100"
db_b() { echo "$XDG_DATA_HOME/Vantrel Files/db/Vantrel T201_data_v3.db"; }
fresh() { rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"; }
big_macro() { # big_macro FILE EVENTS
  python3 - "$1" "$2" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<macro><macroinfo times="1" type="1" delaytime="0"/><macroitems>\n')
    for i in range(int(sys.argv[2])):
        f.write('<item desc="A" type="%d" value="65" delay_time="5"/>\n' % (2 + i % 2))
    f.write('</macroitems></macro>\n')
PY
}

# ---- a full disk: nothing is reported as stored that was not, and the space comes back ----------
if [ "$(id -u)" -eq 0 ] && mkdir -p "$home/small" && mount -t tmpfs -o size=1m tmpfs "$home/small" 2>/dev/null; then
  mounts+=("$home/small")
  saved=$XDG_DATA_HOME
  export XDG_DATA_HOME=$home/small
  big_macro "$home/Huge.xml" 100000
  $B macro new >/dev/null 2>&1
  out=$($B macro import "$home/Huge.xml" 2>&1); status=$?
  check "full: import fails" 1 "$status"
  check "full: names the file and the cause" "yes yes" "$(has "$(db_b)" <<<"$out") $(has "disk is full" <<<"$out")"
  check "full: one line" 1 "$(wc -l <<<"$out")"
  check "full: nothing of it kept" "no" "$($B macro list 2>&1 | has Huge)"
  check "full: space given back" 0 "$(code $B key set F3 key:c)"
  # The write-ahead log keeps the space it once took; fold it into the file so that every new
  # write needs room, then take all the room there is.
  python3 -c 'import sqlite3,sys; c = sqlite3.connect(sys.argv[1]); c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); c.close()' "$(db_b)"
  dd if=/dev/zero of="$XDG_DATA_HOME/filler" bs=4k >/dev/null 2>&1
  dd if=/dev/zero of="$XDG_DATA_HOME/filler2" bs=512 >/dev/null 2>&1
  for command in "key set F4 key:d" "profile new" "light set 2" "macro new"; do
    out=$($B $command 2>&1); status=$?
    check "full: $command fails" "1 yes" "$status $(has "disk is full" <<<"$out")"
  done
  rm -f "$XDG_DATA_HOME/filler" "$XDG_DATA_HOME/filler2"
  check "full: delete frees" 0 "$(code $B macro delete 'Macro 1')"
  check "full: earlier data intact" "yes" "$($B key list 2>&1 | has F3)"
  export XDG_DATA_HOME=$saved
else
  skipped=$((skipped + 1)); echo "SKIP full disk: needs root to mount a small tmpfs"
fi

# ---- damaged, foreign, empty and read-only databases -------------------------------------------
fresh
$B profile list >/dev/null 2>&1
db=$(db_b)
head -c 5000 /dev/urandom >"$db"; rm -f "$db-wal" "$db-shm"
cp "$db" "$home/damaged.copy"
for command in "profile list" "key set F3 key:c" "light set 2" "profile import $home/none.xml"; do
  out=$($B $command 2>&1); status=$?
  check "damaged: $command" "1 yes yes" "$status $(has "$db" <<<"$out") $(has damaged <<<"$out")"
done
check "damaged: file kept byte for byte" 0 "$(cmp -s "$db" "$home/damaged.copy"; echo $?)"
out=$($B reset --yes 2>&1); status=$?
check "damaged: reset sets it aside" "0 yes" "$status $(has "$db.damaged" <<<"$out")"
check "damaged: set aside unchanged" 0 "$(cmp -s "$db.damaged" "$home/damaged.copy"; echo $?)"
check "damaged: fresh store after reset" 3 "$($B profile list 2>/dev/null | wc -l)"

fresh
$B profile list >/dev/null 2>&1
: >"$(db_b)"; rm -f "$(db_b)-wal" "$(db_b)-shm"
check "empty file set up again" 3 "$($B profile list 2>/dev/null | wc -l)"

if [ "$(id -u)" -eq 0 ] && mkdir -p "$home/ro" && mount -t tmpfs -o size=4m tmpfs "$home/ro" 2>/dev/null; then
  mounts+=("$home/ro")
  saved=$XDG_DATA_HOME
  export XDG_DATA_HOME=$home/ro
  $B profile list >/dev/null 2>&1
  mount -o remount,ro "$home/ro"
  out=$($B key set F3 key:c 2>&1); status=$?
  check "read-only: key set fails naming the file" "1 yes" "$status $(has "$(db_b)" <<<"$out")"
  out=$($B reset --yes 2>&1); status=$?
  check "read-only: reset does not claim success" "1 no" "$status $(has Restored <<<"$out")"
  export XDG_DATA_HOME=$saved
else
  skipped=$((skipped + 1)); echo "SKIP read-only folder: needs root to mount a read-only tmpfs"
fi

# ---- profile state: one owner of the active profile, each profile keeps its light -------------
for model in 201 100; do
  fresh
  P="$ctl --simulate=$model"
  $P light set 3 --brightness 2 >/dev/null 2>&1
  $P profile switch 'Profile 2' >/dev/null 2>&1
  $P profile switch 'Profile 1' >/dev/null 2>&1
  check "$model: light kept across switches" "* 3" "$($P light list 2>/dev/null | grep '^\*' | cut -c1-3)"
  check "$model: status shows the light" "yes" "$($P status 2>/dev/null | has 'Light: 3')"
done
fresh
$B profile switch 'Profile 2' >/dev/null 2>&1
check "delete another: exit" 0 "$(code $B profile delete 'Profile 3')"
check "delete another: active stays" "* Profile 2" "$($B profile list 2>/dev/null | grep '^\*')"
check "new: says it" "Active profile: Profile 3" "$($B profile new 2>/dev/null)"
check "new: the store agrees" "Profile 3" "$(sql "$(db_b)" 'SELECT name FROM t_profile_data WHERE status = 1')"
check "new: the list agrees" "* Profile 3" "$($B profile list 2>/dev/null | grep '^\*')"

# ---- exports that cannot be written -------------------------------------------------------------
if mknod "$home/full" c 1 7 2>/dev/null; then
  for command in "profile export 'Profile 1'" "macro export 'Macro 1'"; do
    $B macro new >/dev/null 2>&1
    out=$(eval "$B $command '$home/full'" 2>&1); status=$?
    check "export to a full device: $command" "1 no" "$status $(has Exported <<<"$out")"
  done
  check "the device stays a device" yes "$([ -c "$home/full" ] && echo yes || echo no)"
else
  skipped=$((skipped + 1)); echo "SKIP export to a full device: cannot make a device node"
fi

# ---- names: no two entries share one, none is empty --------------------------------------------
fresh
out=$($B profile rename 'Profile 1' 'Profile 2' 2>&1); status=$?
check "rename to a taken name refused" "1 yes" "$status $(has exists <<<"$out")"
printf '<macro><macroinfo times="1"/><macroitems><item desc="A" type="2" value="65" delay_time="1"/></macroitems></macro>\n' >"$home/Same.xml"
cp "$home/Same.xml" "$home/..m.xml"; cp "$home/Same.xml" "$home/.hidden.xml"
for f in Same.xml Same.xml ..m.xml .hidden.xml; do $B macro import "$home/$f" >/dev/null 2>&1; done
check "macro names unique and not empty" "Same|Same 1|Macro 1|Macro 2" \
  "$(sql "$(db_b)" 'SELECT name FROM t_macro_data ORDER BY macro_id' | tr '\n' '|' | sed 's/|$//')"
$B profile export 'Profile 1' "$home/Gaming.xml" >/dev/null 2>&1
$B profile import "$home/Gaming.xml" >/dev/null 2>&1
$B profile import "$home/Gaming.xml" >/dev/null 2>&1
check "profile imported twice: two names" "* Gaming 1" "$($B profile list 2>/dev/null | grep '^\*')"
check "both reachable" 0 "$(code $B profile switch Gaming)"

# ---- values no keyboard holds ------------------------------------------------------------------
for bad in "times='-1'|type='2'|delay_time='10'|1" "times='2147483647'|type='2'|delay_time='10'|99" \
           "times='1'|type='2'|delay_time='-2147483648'|0" "times='1'|type='7'|delay_time='0'|refused" \
           "times='1'|type='-1'|delay_time='0'|refused"; do
  IFS='|' read -r times type delay want <<<"$bad"
  printf "<macro><macroinfo %s/><macroitems><item desc='A' %s value='65' %s/></macroitems></macro>\n" \
    "$times" "$type" "$delay" >"$home/Odd.xml"
  out=$($B macro import "$home/Odd.xml" 2>&1); status=$?
  name=$(sed -n 's/^Imported //p' <<<"$out")
  if [ "$want" = refused ]; then
    check "import $type refused" "1 yes" "$status $(has "$home/Odd.xml" <<<"$out")"
  elif [ "$times" = "times='1'" ]; then
    check "import $delay" "$want" "$(sql "$(db_b)" "SELECT r.delay_time FROM t_macrorecord r JOIN t_macro_data m USING (macro_id) WHERE m.name = '$name'")"
  else
    check "import $times" "$want" "$(sql "$(db_b)" "SELECT play_times FROM t_macro_data WHERE name = '$name'")"
  fi
done
printf "<profile><keyitems><item key_code='4' macro_type='3' macro_value='777'/></keyitems></profile>\n" >"$home/Orphan.xml"
out=$($B profile import "$home/Orphan.xml" 2>&1); status=$?
check "key bound to a missing macro refused" "1 yes" "$status $(has "macro 777" <<<"$out")"

# ---- settings that cannot be read mean the defaults, with a warning -----------------------------
fresh
mkdir -p "$XDG_CONFIG_HOME/Vantrel/settings.ini"
out=$(LANG=C.UTF-8 $B profile new 2>&1); status=$?
check "unreadable settings: English defaults" "0 yes" "$status $(has 'Active profile: Profile 4' <<<"$out")"
check "unreadable settings: warned" "yes" "$(has 'settings.ini' <<<"$out")"

# ---- a long write is waited for, not timed out -------------------------------------------------
fresh
python3 - "$home/Long.xml" "$source/data/layouts/k100.xml" <<'PY'
import sys, xml.etree.ElementTree as E
codes = sorted({int(k.get("code"), 16) for k in E.parse(sys.argv[2]).iter("key") if int(k.get("code"), 16) not in (0, 175)})[:104]
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<profile><profileinfo name="Long"/><keyitems>\n')
    for i, c in enumerate(codes):
        f.write('<item fn_layer="0" key_code="%d" layout_value="%d" layout_desc="k" macro_type="3" macro_value="%d" macro_value2="0" macro_value3="0" macro_desc="m"/>\n' % (c, c, 500 + i))
    f.write('</keyitems>\n')
    for i in range(len(codes)):
        f.write('<macroinfo name="M%d" macro_id="%d" times="1" type="1" delaytime="0"><macroitems>\n' % (i, 500 + i))
        for e in range(100):
            f.write('<item desc="A" type="%d" value="65" delay_time="1"/>\n' % (2 + e % 2))
        f.write('</macroitems></macroinfo>\n')
    f.write('</profile>\n')
PY
out=$($A profile import "$home/Long.xml" 2>&1); status=$?
check "long write: succeeds" "0 Active profile: Long" "$status $out"

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
