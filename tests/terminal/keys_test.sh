# The key table through the key-echo tool, as tmux sends each key, under
# several TERM values: every key must arrive as its PC scan/character pair.
#   bash keys_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# tmux key name, then what the tool shows: scan code, character, shift bits, key string.
KEYS=(
  "F1|scan=59 char=0 shift=0 key=0,59"
  "F2|scan=60 char=0 shift=0 key=0,60"
  "F5|scan=63 char=0 shift=0 key=0,63"
  "F10|scan=68 char=0 shift=0 key=0,68"
  "F12|scan=134 char=0 shift=0 key=0,134"
  "Up|scan=72 char=0 shift=0 key=0,72"
  "Down|scan=80 char=0 shift=0 key=0,80"
  "Left|scan=75 char=0 shift=0 key=0,75"
  "Right|scan=77 char=0 shift=0 key=0,77"
  "C-Left|scan=115 char=0 shift=4 key=0,115"
  "C-Right|scan=116 char=0 shift=4 key=0,116"
  "Home|scan=71 char=0 shift=0 key=0,71"
  "End|scan=79 char=0 shift=0 key=0,79"
  "PPage|scan=73 char=0 shift=0 key=0,73"
  "NPage|scan=81 char=0 shift=0 key=0,81"
  "C-Home|scan=119 char=0 shift=4 key=0,119"
  "C-End|scan=117 char=0 shift=4 key=0,117"
  "C-PPage|scan=132 char=0 shift=4 key=0,132"
  "C-NPage|scan=118 char=0 shift=4 key=0,118"
  "IC|scan=82 char=0 shift=0 key=0,82"
  "DC|scan=83 char=0 shift=0 key=0,83"
  "M-a|scan=30 char=0 shift=8 key=0,30"
  "M-x|scan=45 char=0 shift=8 key=0,45"
  "M-1|scan=2 char=0 shift=8 key=0,2"
  "M-0|scan=11 char=0 shift=8 key=0,11"
  "Enter|scan=28 char=13 shift=0 key=13"
  "C-j|scan=28 char=13 shift=0 key=13"
  "BSpace|scan=14 char=8 shift=0 key=8"
  "C-h|scan=14 char=8 shift=0 key=8"
  "Tab|scan=15 char=9 shift=0 key=9"
  "BTab|scan=15 char=0 shift=2 key=0,15"
  "a|scan=30 char=97 shift=0 key=97"
  "A|scan=30 char=65 shift=2 key=65"
  "C-y|scan=21 char=25 shift=4 key=25"
  "Space|scan=57 char=32 shift=0 key=32"
  "Escape|scan=1 char=27 shift=0 key=27"
  "-l é|scan=86 char=130 shift=0 key=130"
  "-l ß|scan=86 char=225 shift=0 key=225"
)

for term in xterm-256color tmux-256color screen-256color linux; do
  TT_TERM="$term" tt_start "$PENWRIGHT_KEYS"
  tt_wait_for "penwright-keys:"
  tt_wait_for "insert=off"
  n=0
  for entry in "${KEYS[@]}"; do
    key="${entry%%|*}" want="${entry#*|}"
    n=$((n + 1))
    if [[ "$key" == "-l "* ]]; then tt_send_raw "${key#-l }"; else tt_send "$key"; fi
    deadline=$((SECONDS + TT_TIMEOUT))
    until tt_screen | grep -qF -- "#$n "; do
      ((SECONDS <= deadline)) || tt_fail "TERM=$term: key $key gave nothing (expected $want)"
      sleep 0.05
    done
    got="$(tt_screen | grep -F -- "#$n " | sed "s/^#$n //")"
    [[ "$got" == "$want" ]] || tt_fail "TERM=$term: key $key gave '$got', expected '$want'"
    # Every Ins flips the Insert bit of the shift byte.
    [[ "$key" == IC ]] && tt_wait_for "insert=on"
    # The ESC key must not become Alt with the next key.
    [[ "$key" == Escape ]] && sleep 0.1
  done
  # Two ESCs in a row end the tool.
  tt_send Escape
  sleep 0.1
  tt_send Escape
  tt_wait_exit
  tt_cleanup
  echo "TERM=$term: ${#KEYS[@]} keys right"
done
# A terminal without colours is a monochrome display; without mouse
# reports there is no mouse, and the keys still arrive.
TT_TERM=vt100 tt_start "$PENWRIGHT_KEYS"
tt_wait_for "display: monochrome"
tt_wait_for "mouse: none"
tt_send Up
tt_wait_for "#1 scan=72 char=0 shift=0 key=0,72"
tt_wait_for "TERM=vt100"
tt_send F1
tt_wait_for "#2 scan=59 char=0 shift=0 key=0,59"
echo "TERM=vt100: monochrome, no mouse"
echo PASS
