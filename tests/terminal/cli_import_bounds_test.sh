# Imports that memory must not hold whole end with a message under a memory
# limit: 3,000,000 rows are refused at the record limit as soon as it is
# certain (nothing written), and a 200 MB value comes in cut to its field
# with a report line that quotes its start and gives its length.
#   bash cli_import_bounds_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PENWRIGHT="$1"
PYTHON=/usr/bin/python3
[[ -x "$PYTHON" ]] || PYTHON=python3
mkdir -p "$TT_DIR/rows" "$TT_DIR/field"

"$PYTHON" - "$TT_DIR" <<'PY'
import os, sys
d = sys.argv[1]
with open(os.path.join(d, 'rows.csv'), 'w') as f:
    f.write('Name,Street,City\n')
    f.writelines('Person%07d Given,%d Main St,Town\n' % (i, i) for i in range(3000000))
with open(os.path.join(d, 'field.csv'), 'w') as f:
    f.write('Name,Note\n"Jo Doe","' + 'x' * 200000000 + '"\nAl Bo,short\n')
PY

limited() { (ulimit -v 1000000; "$@"); }

status=0
limited "$PENWRIGHT" -C "$TT_DIR/rows" import "$TT_DIR/rows.csv" 2>"$TT_DIR/rows.err" || status=$?
tt_expect_eq "$status" "1" "3,000,000 rows under a 1 GB limit ($(head -c 300 "$TT_DIR/rows.err"))"
tt_expect_eq "$(tail -n 1 "$TT_DIR/rows.err")" \
  "penwright: $TT_DIR/rows.csv: line 32769: the new recipients and the 0 stored would be more than the 32767 recipients the files can hold; nothing was imported" \
  "the refusal names the first row with no room"
[[ ! -e "$TT_DIR/rows/recip.dat" ]] || tt_fail "a refused import wrote recip.dat"

status=0
limited "$PENWRIGHT" -C "$TT_DIR/field" import "$TT_DIR/field.csv" 2>"$TT_DIR/field.err" || status=$?
tt_expect_eq "$status" "0" "a 200 MB value under a 1 GB limit ($(head -c 300 "$TT_DIR/field.err"))"
size=$(stat -c %s "$TT_DIR/field.err")
((size < 2000)) || tt_fail "the report of a 200 MB value is $size bytes long"
grep -q '^.*line 2: note1 cut to 43 characters: "x* ..." (200000000 bytes) became "x\{43\}"$' "$TT_DIR/field.err" ||
  tt_fail "the cut is not quoted by its start and length: $(head -c 400 "$TT_DIR/field.err")"
tt_expect_eq "$(stat -c %s "$TT_DIR/field/recip.dat")" "392" "both recipients stored"
echo PASS
