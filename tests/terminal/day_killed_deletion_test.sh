# A deletion killed for real (SIGKILL) while it renumbers 1,000 letter files;
# the next start finishes it by itself: every record names the file holding
# its own letter, no letter is lost and no scratch file is left.
#   bash day_killed_deletion_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
LETTERS=1000
mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
for ((i = 1; i <= LETTERS; i++)); do
  printf 'letter %d\r\n\x1a' "$i" >"$WORK/$i.frm"
  printf '%-50s%-12s' "Letter $(printf '%05d' "$i")" "$i.frm"
done >"$WORK/letter.idx"

TT_TERM=xterm-256color tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send l Enter
tt_wait_for " Add Letter"
tt_send d Enter
tt_wait_for "TAG Letters To DELETE"
# The program is the pane's process, or its child when the shell did not exec.
program_pid() {
  local pane stat
  pane="$(tt_pid)"
  [[ "$(cat "/proc/$pane/comm" 2>/dev/null)" == penwright ]] && { echo "$pane"; return; }
  for stat in /proc/[0-9]*/stat; do
    read -r -a f <"$stat" 2>/dev/null || continue
    [[ "${f[1]}" == "(penwright)" && "${f[3]}" == "$pane" ]] && { echo "${f[0]}"; return; }
  done
  tt_fail "no penwright process under the pane"
}
pid="$(program_pid)"
# Letter 1 goes: every other letter moves down one number.
tt_send Space Enter
deadline=$((SECONDS + 60))
while [[ ! -e "$WORK/temp.jnl" && -e "$WORK/$LETTERS.frm" ]] && ((SECONDS < deadline)); do :; done
kill -KILL "$pid" 2>/dev/null
if [[ -e "$WORK/temp.jnl" ]]; then echo "killed with the deletion under way"; else echo "killed after the deletion"; fi

# The next start recovers before anything reads the files.
tmux_ respawn-pane -k -t "$TT_TARGET" -c "$WORK" \
  "exec env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 $(printf '%q' "$PENWRIGHT")" || tt_fail "cannot restart"
tt_wait_for " Recipients      Letters" 60
tt_send q Enter
tt_wait_exit

for scratch in temp.jnl temp.idx temp.dat; do
  [[ ! -e "$WORK/$scratch" ]] || tt_fail "$scratch left behind"
done
index="$(cat "$WORK/letter.idx")"
count=$((${#index} / 62))
(( ${#index} % 62 == 0 )) || tt_fail "letter.idx is ${#index} bytes"
case $count in
  $LETTERS) first=1 ;;               # the old records, complete
  $((LETTERS - 1))) first=2 ;;       # the new ones, complete
  *) tt_fail "letter.idx holds $count records" ;;
esac
for ((r = 1; r <= count; r++)); do
  record="${index:$(((r - 1) * 62)):62}"
  letter=$((10#${record:7:5}))
  name="${record:50:12}"
  name="${name%% *}"
  (( letter == r + first - 1 )) || tt_fail "record $r holds letter $letter"
  [[ "$name" == "$r.frm" ]] || tt_fail "record $r names $name"
  [[ "$(cat "$WORK/$name")" == "$(printf 'letter %d\r\n\x1a' "$letter")" ]] || tt_fail "$name does not hold letter $letter"
done
files=$(find "$WORK" -name '*.frm' | wc -l)
(( files == count )) || tt_fail "$files letter files for $count records"
echo PASS
