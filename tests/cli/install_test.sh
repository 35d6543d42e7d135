#!/bin/bash
# What `cmake --install` gives a user: the programs under a prefix that find
# their installed scripts from any folder, the man page that documents every
# command and option the program has, and the bash completion.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
cli=$prefix/bin/romulet-cli
[ -x "$cli" ] || { echo "FAIL: no $cli"; exit 1; }
for f in share/romulet/dumpcore.nut share/romulet/nrom.ad share/romulet/samples/demo.nes \
         share/man/man1/romulet-cli.1 share/bash-completion/completions/romulet-cli; do
    [ -f "$prefix/$f" ] || fail "$f was not installed"
done

# A dump from a folder that holds no scripts, with nothing but the installed
# program: it finds the core and board scripts under the prefix.
mkdir "$work/elsewhere"
cp "$prefix/share/romulet/samples/demo.nes" "$work/elsewhere/cart.nes"
(cd "$work/elsewhere" && "$cli" dump --board nrom.ad --reader sim:cart.nes -o back.nes --no-progress) \
    >"$work/dump.out" 2>&1 || { cat "$work/dump.out"; fail "the installed program did not dump"; }
cmp -s "$work/elsewhere/back.nes" "$work/elsewhere/cart.nes" || fail "the installed program's dump differs"

# The man page names every command and every option of every command.
page=$source_dir/docs/romulet-cli.1
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands in the main help"
for command in $commands; do
    grep -qF -- "${command//-/\\-}" "$page" || fail "the man page does not name the command $command"
    for option in $("$cli" "$command" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
        grep -qF -- "${option//-/\\-}" "$page" || fail "the man page does not document $command $option"
    done
done

# The completion offers the commands, a command's options and the boards.
completion=$prefix/share/bash-completion/completions/romulet-cli
complete_words() {
    PATH=$prefix/bin:$PATH bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _romulet_cli;
        printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
complete_words romulet-cli du | grep -qx dump || fail "completion: no command dump for 'du'"
complete_words romulet-cli dump --bo | grep -qx -- --board || fail "completion: no --board for 'dump --bo'"
(cd "$work/elsewhere" && complete_words romulet-cli dump --board nr) | grep -qx nrom.ad ||
    fail "completion: no nrom.ad for '--board nr'"
complete_words romulet-cli dump --cpu-increase "" | grep -qx auto || fail "completion: no auto for --cpu-increase"

[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit $((failures > 0))
