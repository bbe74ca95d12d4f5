#!/usr/bin/env bash
# The Debian package, checked without installing it: its file list, its
# fields, the extracted program's --version and check on a scratch data
# directory, its manuals rendered with man -l, and its bash completion
# completing with the extracted program.
#   tests/package/deb_test.sh PACKAGE.deb
set -uo pipefail
deb="$(realpath -- "${1:?usage: $0 PACKAGE.deb}")"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/penwright-deb.XXXXXX")"
chmod 755 "$scratch"  # man reads the pages as another user when run as root
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

root="$scratch/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb" >&2; exit 1; }
version="$(dpkg-deb -f "$deb" Version)"

# The files a user gets.
listing="$(dpkg-deb -c "$deb" | awk '{ print $6 }')"
for path in ./usr/bin/penwright ./usr/bin/penwright-keys \
            ./usr/share/man/man1/penwright.1.gz ./usr/share/man/man1/penwright-keys.1.gz \
            ./usr/share/bash-completion/completions/penwright \
            ./usr/share/doc/penwright/README.md.gz ./usr/share/doc/penwright/copyright \
            ./usr/share/doc/penwright/changelog.gz; do
  grep -qxF -- "$path" <<<"$listing" || fail "the package lacks $path"
done
stray="$(grep -vE '^\./(usr/(bin|share/(man/man1|bash-completion/completions|doc/penwright))(/.*)?|usr/share/(man|bash-completion|doc)/?|usr/share/?|usr/?)?$' <<<"$listing")"
[[ -z "$stray" ]] || fail "files outside the expected places: $stray"

# Its fields: the libraries dh_shlibdeps found and what printing needs (the
# libraries opened when first needed, print libraries and ICU, are named by
# debian/control and debian/rules).
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libc6 libcups2 libcairo2 libfontconfig1 libncursesw6 fonts-dejavu-core; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -qE "(^|, )libicu[0-9]+ \(>= [0-9.]+\)" <<<"$depends" || fail "Depends lacks ICU's library package: $depends"
[[ "$(dpkg-deb -f "$deb" Package)" == penwright ]] || fail "Package is not penwright"

# The extracted program runs, on a scratch data directory.
program="$root/usr/bin/penwright"
got="$("$program" --version)" || fail "--version failed"
[[ "$got" == "penwright $version" ]] || fail "--version says '$got', the package is $version"
mkdir "$scratch/data"
printf '%-196s' "Writer Wendy" >"$scratch/data/user.dat"
got="$(env -u PENWRIGHT_DIR "$program" -C "$scratch/data" check 2>&1)"
status=$?
((status == 0)) || fail "check exited with $status: $got"
grep -qxF "data directory: $scratch/data (from -C)" <<<"$got" || fail "check does not name its directory: $got"
grep -qxF "no problems found" <<<"$got" || fail "check found problems: $got"
got="$("$root/usr/bin/penwright-keys" </dev/null 2>&1)" && fail "penwright-keys ran without a terminal: $got"

# The manuals render.
for page in penwright penwright-keys; do
  text="$(MANWIDTH=80 MANPAGER=cat PAGER=cat man -l "$root/usr/share/man/man1/$page.1.gz" 2>"$scratch/man.err")"
  [[ -s "$scratch/man.err" ]] && fail "man -l $page: $(cat "$scratch/man.err")"
  grep -q "^NAME" <<<"$text" && grep -q "^       $page " <<<"$text" || fail "man -l $page renders no NAME section"
done

# The packaged completion with the packaged program.
got="$(PATH="$root/usr/bin:$PATH" bash -c '
  source "$1"
  COMP_WORDS=(penwright ch); COMP_CWORD=1; _penwright; echo "${COMPREPLY[*]}"' completion \
  "$root/usr/share/bash-completion/completions/penwright")"
[[ "$got" == check ]] || fail "the packaged completion of 'penwright ch' gives '$got'"

((failures == 0)) || exit 1
echo "package $deb: files, fields, program, manuals and completion as expected"
