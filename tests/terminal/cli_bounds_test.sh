# Runs that memory cannot hold in one piece end with a message, never a
# signal: merge --all streams a long letter for the most recipients the files
# hold under a memory limit far below its output, and sparse 64 GB data files
# are read no further than their records reach.
#   bash cli_bounds_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
PYTHON=/usr/bin/python3
[[ -x "$PYTHON" ]] || PYTHON=python3
WORK="$TT_DIR/data"
mkdir -p "$WORK"

# 32767 recipients and a letter of 1300 lines: about 2.7 GB merged.
"$PYTHON" - "$WORK" <<'PY'
import os, sys
d = sys.argv[1]
with open(os.path.join(d, 'recip.dat'), 'wb') as dat, open(os.path.join(d, 'recip.idx'), 'wb') as idx:
    for i in range(32767):
        name = ('Person%05d Given' % i).ljust(30).encode()
        dat.write((name + b'1 Main St'.ljust(30) + b'Springfield').ljust(196))
        idx.write(name)
open(os.path.join(d, 'user.dat'), 'wb').write(b'Writer Wendy'.ljust(196))
open(os.path.join(d, 'letter.idx'), 'wb').write(b'Long'.ljust(50) + b'1.frm'.ljust(12))
lines = [b'Dear <NAME>, this is line %d of a long letter.' % i for i in range(1300)]
open(os.path.join(d, '1.frm'), 'wb').write(b'\r\n'.join(lines) + b'\r\n\x1a')
PY

limited() { (ulimit -v 1000000; "$@"); }
for text in "" --text; do
  limited "$PENWRIGHT" -C "$WORK" merge 1 --all $text 2>"$TT_DIR/merge.err" | wc -c >"$TT_DIR/bytes" &&
    status=${PIPESTATUS[0]} || status=${PIPESTATUS[0]}
  bytes=$(cat "$TT_DIR/bytes")
  tt_expect_eq "$status" "0" "merge --all $text under a 1 GB limit ($(head -c 200 "$TT_DIR/merge.err"))"
  ((bytes > 2000000000)) || tt_fail "merge --all $text wrote only $bytes bytes"
done

# Each data file in turn sparse and 64 GB long: every subcommand ends with a
# status of its own (and a message when it fails), never by a signal.
printf 'Last name,First name,Street\r\nSmith,John,2 Oak Ave\r\n' >"$TT_DIR/a.csv"
for file in user.dat recip.dat recip.idx letter.idx 1.frm; do
  rm -rf "$TT_DIR/sparse"
  cp -r "$WORK" "$TT_DIR/sparse"
  truncate -s 64G "$TT_DIR/sparse/$file"
  for command in "check" "check --repair" "export" "export --sender" "merge 1 -r Person00001" \
                 "merge 1 --check" "print 1 -r Person00001" "import -n $TT_DIR/a.csv" "import $TT_DIR/a.csv"; do
    status=0
    PENWRIGHT_PRINTER=file:/dev/null limited "$PENWRIGHT" -C "$TT_DIR/sparse" $command \
      >/dev/null 2>"$TT_DIR/sparse.err" || status=$?
    ((status < 128)) || tt_fail "$file 64 GB: $command ended by signal $((status - 128)): $(head -c 300 "$TT_DIR/sparse.err")"
    if ((status != 0)) && [[ ! -s "$TT_DIR/sparse.err" ]] && [[ "$command" != check* ]]; then
      tt_fail "$file 64 GB: $command failed ($status) without a message"
    fi
  done
done
echo PASS
