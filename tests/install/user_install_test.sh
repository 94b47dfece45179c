#!/usr/bin/env bash
# An install that its users cannot write to, used by two users: each gets a
# copy of the filter of their own, a user's options are kept from one run to
# the next, the other user's are their own, and nothing is written into the
# prefix. Run as root, the install belongs to root and the runs are made as two
# unprivileged users (uids without a password entry, through setpriv); run as
# anyone else, the prefix is made read-only and the two users are two homes.
#   user_install_test.sh BUILD_DIR LIBDIR
set -euo pipefail
build=$1
libdir=$2

fail() {
  echo "user_install_test: $*" >&2
  exit 1
}
for tool in jq zbarimg setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

# Under /tmp, open to the users who run the installed program.
work=$(mktemp -d /tmp/brelvo-user-install.XXXXXX)
chmod 755 "$work"
cleanup() {
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
if [ "$(id -u)" -eq 0 ]; then
  # Throwaway uids that no account uses.
  uids=()
  for uid in $(seq 61000 61100); do
    getent passwd "$uid" >/dev/null || uids+=("$uid")
    [ ${#uids[@]} -lt 2 ] || break
  done
  [ ${#uids[@]} -eq 2 ] || fail "found no two free uids"
  chown -R root:root "$prefix"
  chmod -R go-w "$prefix"
else
  uids=("$(id -u)" "$(id -u)")
  chmod -R a-w "$prefix"
fi
before=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)

# as_user N COMMAND...: runs COMMAND as user N (1 or 2) in that user's home.
make_home() {
  local home=$work/home$1
  mkdir -p "$home"
  [ "$(id -u)" -ne 0 ] || chown "${uids[$(($1 - 1))]}:${uids[$(($1 - 1))]}" "$home"
}
as_user() {
  local n=$1
  shift
  local uid=${uids[$((n - 1))]}
  local home=$work/home$n
  # User 1 names its data folder, user 2 takes the default under its home.
  local data=()
  [ "$n" -ne 1 ] || data=(XDG_DATA_HOME="$home/data")
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$home" && env -i PATH="$PATH" HOME="$home" "${data[@]}" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
      ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
      setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@")
  else
    (cd "$home" && env -i PATH="$PATH" HOME="$home" "${data[@]}" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
      ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@")
  fi
}
make_home 1
make_home 2

# The sheet reads back as one record that holds a JPEG.
read_back() {
  local record
  record=$(zbarimg --raw -q -Sbinary "$1" | head -c 40 | LC_ALL=C tr -c '[:print:]' '.')
  case $record in
    CNTS:TYPE:image/jpeg\;LNG:*) ;;
    *) fail "$1 does not read back as a content record: '$record'" ;;
  esac
}

# field JSON NAME: a number or a string of the run's JSON object.
field() { echo "$1" | jq -er ".$2"; }

first=$(as_user 1 "$prefix/bin/brelvo" --json --ui "quality=55 version=12 level=M ok") ||
  fail "user 1's first run failed: $first"
[ "$(field "$first" written)" = true ] || fail "user 1's first run wrote no sheet: $first"
read_back "$work/home1/sample-sheet.png"
second=$(as_user 1 "$prefix/bin/brelvo" --json -o again.png) || fail "user 1's second run failed: $second"
[ "$(field "$second" jpeg.quality)" = 55 ] && [ "$(field "$second" version)" = 12 ] &&
  [ "$(field "$second" level)" = M ] || fail "user 1's second run did not keep the first one's options: $second"
read_back "$work/home1/again.png"

other=$(as_user 2 "$prefix/bin/brelvo" --json) || fail "user 2's run failed: $other"
[ "$(field "$other" jpeg.quality)" = 80 ] && [ "$(field "$other" version)" = 10 ] &&
  [ "$(field "$other" level)" = L ] || fail "user 2 did not start from the defaults: $other"
read_back "$work/home2/sample-sheet.png"

# Pictures opened from the file manager, as the installed desktop entry runs
# brelvo on them (without a display it presses OK as the dialog opens): each
# sheet beside its picture, or in the user's pictures folder where the
# picture's folder is not the user's to write.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/brelvo.desktop")
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
mkdir -p "$work/home2/album" "$work/home2/Pictures" "$work/shared"
cp "$prefix/share/brelvo/sample.png" "$work/home2/album/beach.png"
cp "$prefix/share/brelvo/sample.png" "$work/shared/harbour.png"
if [ "$(id -u)" -eq 0 ]; then
  chown -R "${uids[1]}:${uids[1]}" "$work/home2/album" "$work/home2/Pictures"
fi
chmod a-w "$work/shared"
read -r -a command <<<"${exec_line/\%F/}"
# The program by the path it was installed at, quoted.
command[0]=${command[0]//\"/}
[ "${command[0]}" = "$prefix/bin/brelvo" ] || fail "the desktop entry's Exec does not name the installed program: $exec_line"

opened=$(as_user 2 "${command[@]}" -q --json "$work/home2/album/beach.png" "$work/shared/harbour.png") ||
  fail "the desktop entry's command failed: $opened"
read_back "$work/home2/album/beach-sheet.png"
read_back "$work/home2/Pictures/harbour-sheet.png"
[ ! -e "$work/shared/harbour-sheet.png" ] || fail "a sheet was written into a folder the user cannot write"

# Each user's files are in that user's own folder, and theirs alone.
for n in 1 2; do
  folder=$work/home$n/data/brelvo
  [ "$n" -eq 1 ] || folder=$work/home$n/.local/share/brelvo
  for file in libbrelvo.so brelvo.dat; do
    [ -f "$folder/$file" ] || fail "user $n has no $folder/$file"
    [ "$(stat -c %u "$folder/$file")" = "${uids[$((n - 1))]}" ] || fail "$folder/$file is not user $n's"
  done
  cmp -s "$folder/libbrelvo.so" "$prefix/$libdir/libbrelvo.so" || fail "user $n's filter is not the installed one"
  [ ! -e "$folder/TEMP.jpg" ] || fail "user $n's run left its temporary JPEG"
done
after=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the runs changed the prefix: $(diff <(echo "$before") <(echo "$after"))"
echo "user_install_test: two users ran the installed brelvo with options of their own (uids ${uids[*]})"
