#!/usr/bin/env bash
# scripts/check-merge against merges made on purpose in a repository of the
# test's own: one that settles a conflict by taking one side's file whole,
# one that takes a cleanly merged file from one side, and one that keeps
# both sides. The first two must be named with the lines they lost, in
# progress and once committed; the third must pass, except in a shallow
# clone where git cannot redo it, which must not pass.
set -euo pipefail

check_merge=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-merge
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/repository"
cd "$work/repository"

export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
git init -q -b main .
printf '%s\n' one two three four five six seven eight nine > shared.txt
printf '%s\n' alpha beta gamma > theirs-only.txt
git add . && git commit -q -m base

git checkout -q -b ours
sed -i 's/^one$/one, as ours has it/; s/^nine$/nine, changed by ours/' shared.txt
git commit -q -am ours
ours=$(git rev-parse HEAD)

git checkout -q -b theirs main
sed -i 's/^one$/one, as theirs has it/; s/^five$/five, changed by theirs/' shared.txt
sed -i 's/^beta$/beta, changed by theirs/' theirs-only.txt
git commit -q -am theirs

failures=0
expect() {
    local what=$1 status=$2 output=$3
    shift 3
    local actual=0 printed
    printed=$("$check_merge" "$@" 2>&1) || actual=$?
    if [ "$actual" -ne "$status" ] || ! grep -qF -- "$output" <<<"$printed"; then
        echo "FAIL: $what: exit $actual (expected $status), output:"
        printf '%s\n' "$printed"
        failures=$((failures + 1))
    fi
}

start_merge() {
    git checkout -q ours
    git reset -q --hard "$ours"
    git merge -q theirs >/dev/null 2>&1 || true
}

# the conflict settled by taking our file whole: theirs' clean "five" is lost
start_merge
git checkout -q --ours shared.txt
git add shared.txt
expect "one side's file taken whole, in progress" 1 "    five, changed by theirs"
git commit -q --no-edit
expect "one side's file taken whole, committed" 1 "shared.txt: lines that git merged cleanly" HEAD

# the conflict settled well, but the cleanly merged file taken from our side
start_merge
sed -i '/^<<<<<<< /,/^>>>>>>> /c one, as both have it' shared.txt
git checkout -q "$ours" -- theirs-only.txt
git add .
expect "a cleanly merged file taken from one side" 1 "    beta, changed by theirs"

# both sides kept
git checkout -q theirs -- theirs-only.txt
git add .
expect "both sides kept, in progress" 0 "every line that git merged cleanly is in the result"
git commit -q --no-edit
expect "both sides kept, committed" 0 "every line that git merged cleanly is in the result" HEAD

expect "a commit that is no merge" 2 "is not a merge" HEAD^1

# clones cut off below the committed merge, without the base of its sides
# and without its sides: git cannot redo the merge, and the check says so
# instead of passing
for depth in 2 1; do
    rm -rf "$work/shallow"
    git clone -q --depth "$depth" --branch ours "file://$work/repository" "$work/shallow"
    cd "$work/shallow"
    case $depth in
    2) expect "a shallow clone without the base" 2 "git could not redo the merge" HEAD ;;
    1) expect "a shallow clone without the merge's sides" 2 "has no parent here" HEAD ;;
    esac
    cd "$work/repository"
done
[ "$failures" -eq 0 ]
