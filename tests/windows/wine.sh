#!/usr/bin/env bash
# Runs a Windows program under Wine with the build's own prefix, setting that up on first use:
#   bash tests/windows/wine.sh PREFIX PROGRAM.exe [ARGS...]
# The exit code is the program's.
set -uo pipefail
source "$(dirname "$0")/../../packaging/windows-wine.sh"
wine_prefix "$1" || exit 1
shift
exec "$wine" "$@"
