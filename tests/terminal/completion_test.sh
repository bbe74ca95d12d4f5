#!/usr/bin/env bash
# The bash completion with the built program: a table of partial command
# lines (as bash splits them into COMP_WORDS, the last word the one being
# completed) and what they complete to; then every subcommand and option the
# help lists must complete.
set -uo pipefail
PENWRIGHT="$(realpath -m -- "${1:-penwright}")"
SOURCE_DIR="$(realpath -m -- "${PENWRIGHT_SOURCE_DIR:-$(dirname "$0")/../..}")"
COMPLETION="$(realpath -m -- "${PENWRIGHT_COMPLETION:-$SOURCE_DIR/app/penwright.bash}")"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/penwright-completion.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The program as the completion calls it: by the name typed.
mkdir -p "$scratch/bin"
ln -s "$PENWRIGHT" "$scratch/bin/penwright"
export PATH="$scratch/bin:$PATH"
unset PENWRIGHT_DIR XDG_DATA_HOME
export HOME="$scratch/home"

# here/: the current directory, holding user.dat and three letters;
# other/: twelve letters; here/sub/: a file of its own.
pad() { printf '%-*s' "$2" "$1"; }
mkdir -p "$scratch/here/sub" "$scratch/here/other"
cd "$scratch/here" || exit 1
pad "Writer Wendy" 196 >user.dat
{ pad "Spring news" 50; pad 1.frm 12; pad "Invitation" 50; pad 2.frm 12; pad $'Gr\x81\xE1e' 50; pad 3.frm 12; } >letter.idx
for n in $(seq 1 12); do pad "Letter $n" 50; pad "$n.frm" 12; done >other/letter.idx
touch a.csv b.vcf sub/c.csv

# shellcheck source=/dev/null
source "$COMPLETION"

# reply WORD...: COMPREPLY for the line, one candidate a line.
reply() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _penwright
  printf '%s\n' "${COMPREPLY[@]}"
}
# values WORD...: the candidates without their descriptions, sorted, on one line.
values() { reply "$@" | sed 's/  (.*)$//' | sort | paste -sd' '; }

# expected | the line
cases=(
  "check envelopes export help import labels merge print|penwright|"
  "import|penwright|im"
  "--directory --help --version -C -V -h|penwright|-"
  "--directory|penwright|--d"
  "csv vcard|penwright|export|--format|"
  "csv vcard|penwright|export|--format|="
  "vcard|penwright|export|--format|=|v"
  "csv|penwright|export|-f|c"
  "a.csv b.vcf letter.idx other sub user.dat|penwright|export|-o|"
  "sub|penwright|import|s"
  "b.vcf|penwright|import|a.csv|b"
  "other sub|penwright|-C|"
  "c.csv|penwright|-C|sub|import|"
  "1 2 3|penwright|merge|"
  "1 10 11 12|penwright|-C|other|print|1"
  "1 10 11 12|penwright|--directory|=|other|merge|1"
  "--all --check --help --output --recipient --text|penwright|merge|--"
  "a.csv|penwright|merge|1|--output|a"
  "check envelopes export help import labels merge print|penwright|help|"
  "|penwright|check|--repair|"
  "--all --help --recipient -a -h -r|penwright|print|-r|x|-"
)
for row in "${cases[@]}"; do
  expected="${row%%|*}"
  IFS='|' read -ra line <<<"${row#*|}|"
  got="$(values "${line[@]}")"
  [[ "$got" == "$expected" ]] || fail "'${line[*]}': got '$got', expected '$expected'"
done

# Letters show their descriptions (in UTF-8) when several fit, and one goes
# in alone.
got="$(reply penwright merge "" | paste -sd'|')"
[[ "$got" == "1  (Spring news)|2  (Invitation)|3  (Grüße)" ]] || fail "letter descriptions: '$got'"
got="$(reply penwright merge 2)"
[[ "$got" == "2" ]] || fail "a single letter: '$got'"
# PENWRIGHT_DIR chooses the letters as it chooses the data directory.
got="$(PENWRIGHT_DIR=other values penwright merge 1)"
[[ "$got" == "1 10 11 12" ]] || fail "PENWRIGHT_DIR letters: '$got'"

# Everything the help names completes.
subcommands="$(penwright --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')"
[[ -n "$subcommands" ]] || fail "no subcommands in --help"
all="$(values penwright "")"
for sub in $subcommands; do
  [[ " $all " == *" $sub "* ]] || fail "subcommand $sub does not complete"
  options="$(values penwright "$sub" -)"
  for option in $(penwright "$sub" --help | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u); do
    [[ " $options " == *" $option "* ]] || fail "option $option of $sub does not complete (got: $options)"
  done
done
for option in $(penwright --help | sed '/^Subcommands:/,$d' | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u); do
  [[ " $(values penwright -) " == *" $option "* ]] || fail "option $option does not complete"
done

((failures == 0)) || exit 1
echo "completion: ${#cases[@]} lines and the help's subcommands and options complete"
