# What the end-to-end scripts under Wine share. Sourced, after the script sets `name` (its name in
# messages); afterwards `here` is the folder of the scripts and `work` a folder removed at exit.
#
#   the start     sources scripts/lib/wine.sh and ends the script unless scripts/test-windows prepared the run
#                 (WINEPREFIX with COM1 and COM2 mapped by it, DISPLAY, ZANBREL_SIM)
#   finish, wait_for, fail        as tests/support/e2e.sh gives them
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/wine.sh"
for v in WINEPREFIX ZANBREL_WINE_COM1 ZANBREL_SIM DISPLAY; do
  if [ -z "${!v:-}" ]; then echo "$name: $v is not set: run through scripts/test-windows" >&2; exit 1; fi
done
wine_env_check || exit 1

. "$here/../support/e2e.sh"
