# Sourced by the scripts: where things live and how Wine runs.
# The Wine prefix lives outside the clone, one per checkout.
LOBBY_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
_lobby_id=$(printf '%s' "$LOBBY_ROOT" | md5sum | cut -c1-10)
export WINEPREFIX=${LOBBY_WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tevland/wine-$_lobby_id}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LC_ALL=zh_CN.UTF-8
export LANG=zh_CN.UTF-8
LOBBY_BUILD=${LOBBY_BUILD:-$LOBBY_ROOT/build}
