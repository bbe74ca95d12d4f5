# The large libraries only some runs need are opened at their first use,
# not at start-up: the print libraries (CUPS, cairo, fontconfig) at the
# first print, ICU at the first text outside ASCII. The main menu runs
# without them in the process; where they cannot be loaded the program
# starts as ever, a print that needs one ends with a message naming it
# (never a crash, never a file left half made) and an import says why the
# letters of another script were left out.
#   bash libraries_at_first_use_test.sh PENWRIGHT PENWRIGHT_KEYS
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
WORK="$TT_DIR/work"
mkdir -p "$WORK"
printf '%-196s' 'Writer Wendy' >"$WORK/user.dat"
printf '%-50s%-12s' 'Thanks for the visit' '1.frm' >"$WORK/letter.idx"
printf 'Dear <NAME>,\r\n\r\nthank you for coming.\r\n' >"$WORK/1.frm"
printf '%-196s' "$(printf '%-30s%-30s%s' 'Smith John' '1 Main St' 'Springfield')" >"$WORK/recip.dat"
printf '%-30s' 'Smith John' >"$WORK/recip.idx"

# Libraries of the same names that cannot be loaded, found before the real
# ones (the loader takes LD_LIBRARY_PATH first).
BROKEN="$TT_DIR/broken-libraries"
mkdir -p "$BROKEN"
: >"$BROKEN/libcups.so.2"
: >"$BROKEN/libcairo.so.2"
icu="$(ldconfig -p | grep -oE 'libicui18n\.so\.[0-9]+' | head -n 1)"
[[ -n "$icu" ]] || tt_fail "ldconfig knows no libicui18n"
: >"$BROKEN/$icu"

first_use_libraries_mapped() { grep -oE 'lib(cups|cairo|fontconfig|icu[a-z0-9]+)\.so[.0-9]*' "/proc/$1/maps" | sort -u | tr '\n' ' '; }

# At the main menu, with the real libraries installed: none of them is in the process.
tt_start "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
mapped="$(first_use_libraries_mapped "$(tt_pid)")"
[[ -z "$mapped" ]] || tt_fail "the main menu has libraries of first use loaded: $mapped"

# With libraries that cannot be loaded the program starts and quits as ever.
tt_start bash -c 'LD_LIBRARY_PATH="$1" "$2"; echo "status $?"' quit "$BROKEN" "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send q Enter
tt_wait_for "status 0"
# A print run from the menu to a PDF: the not-ready message names cairo, ESC stops the run.
tt_start bash -c 'LD_LIBRARY_PATH="$1" PENWRIGHT_PRINTER="pdf:$2" "$3"; echo "status $?"' print \
  "$BROKEN" "$TT_DIR/run.pdf" "$PENWRIGHT"
tt_wait_for " Recipients      Letters"
tt_send p Enter
tt_wait_for " Print Letters"
tt_send p Enter
tt_wait_for "TAG Recipients To Receive Letter"
tt_send +
tt_wait_for "1 of 1 tagged"
tt_send Enter
tt_wait_for "Select Letter To Print"
tt_send Enter
tt_wait_for "PRINTER NOT READY ..."
# The row keeps the end of the reason: the library and why it failed.
tt_wait_for "broken-libraries/libcairo.so.2: "
tt_send Escape
tt_wait_for "0 of 1 letter printed; 1 not printed"
tt_send x
tt_wait_for " Recipients      Letters"
tt_send q Enter
tt_wait_for "status 0"
[[ ! -e "$TT_DIR/run.pdf" ]] || tt_fail "run.pdf was made without the PDF library"

got="$(LD_LIBRARY_PATH="$BROKEN" "$PENWRIGHT" --version)" || tt_fail "--version failed without the libraries"
tt_expect_eq "$got" "penwright 1.1" "--version without the libraries"

# A print that needs a library that cannot be loaded: status 2 and the library named.
expect_refused() {  # WORDS TARGET COMMAND...: WORDS name the library in the message
  local words="$1" target="$2"
  shift 2
  local status=0
  LD_LIBRARY_PATH="$BROKEN" PENWRIGHT_PRINTER="$target" "$PENWRIGHT" -C "$WORK" "$@" >"$TT_DIR/out" 2>"$TT_DIR/err" ||
    status=$?
  tt_expect_eq "$status" "2" "$* to $target without the library ($(cat "$TT_DIR/err"))"
  grep -qF "$words cannot be loaded ($BROKEN/" "$TT_DIR/err" ||
    tt_fail "$* to $target: the message does not name the library: $(cat "$TT_DIR/err")"
}
expect_refused "the PDF library cairo" "pdf:$TT_DIR/letters.pdf" print 1 --all
expect_refused "the PDF library cairo" "pdf:$TT_DIR/envelopes.pdf" envelopes --all
expect_refused "the CUPS library" cups:office print 1 --all
expect_refused "the CUPS library" cups labels --all
for made in letters.pdf envelopes.pdf; do
  [[ ! -e "$TT_DIR/$made" ]] || tt_fail "$made was made without the PDF library"
done

# Text to a file needs none of them.
LD_LIBRARY_PATH="$BROKEN" PENWRIGHT_PRINTER="file:$TT_DIR/letters.txt" "$PENWRIGHT" -C "$WORK" print 1 --all \
  >/dev/null 2>"$TT_DIR/err" || tt_fail "print to a file without the print libraries: $(cat "$TT_DIR/err")"
grep -q "Smith John" "$TT_DIR/letters.txt" || tt_fail "the letter to a file lacks its recipient"
# An import without ICU: the Cyrillic name cannot be romanized, and the report says why.
printf 'Name,Street\r\n\xd0\x9c\xd0\xb0\xd1\x80\xd0\xb8\xd1\x8f Smith,1 Main St\r\n' >"$TT_DIR/people.csv"
LD_LIBRARY_PATH="$BROKEN" "$PENWRIGHT" -C "$WORK" import --dry-run "$TT_DIR/people.csv" >/dev/null 2>"$TT_DIR/err"
grep -qF "not representable (ICU cannot be loaded ($BROKEN/$icu" "$TT_DIR/err" ||
  tt_fail "the import does not say that ICU is missing: $(cat "$TT_DIR/err")"
echo PASS
