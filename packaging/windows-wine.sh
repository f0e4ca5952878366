# Sourced: Wine for running the Windows build. `wine_prefix FOLDER` makes FOLDER Wine's
# prefix (its "C:" drive and registry), setting it up on first use, bounded, and reusing it
# after; it sets `wine`, the program that runs a .exe. Wine's own messages stay off, and so
# do its offers to install Mono and Gecko, which the game needs neither of.
wine_prefix() {
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
    [ -x "$wine" ] || { echo "Wine is not installed (apt-get install wine64)" >&2; return 1; }
    [ -f "$WINEPREFIX/.tervana-ready" ] && return 0
    # Tests started side by side share one prefix: one sets it up, the others wait for it.
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec {wine_lock}>"$WINEPREFIX.lock"
    flock "$wine_lock"
    if [ -f "$WINEPREFIX/.tervana-ready" ]; then exec {wine_lock}>&-; return 0; fi
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # The first set-up writes the registry and the system folders; a few seconds here, a
    # machine ten times slower still within the bound.
    if ! timeout $((300 * ${TERVANA_WAIT_SCALE:-1})) "$wine" wineboot --init >"$WINEPREFIX/setup.log" 2>&1; then
        echo "Wine's first set-up of $WINEPREFIX failed or hung: $(tail -c 400 "$WINEPREFIX/setup.log")" >&2
        exec {wine_lock}>&-
        return 1
    fi
    timeout 60 "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
    touch "$WINEPREFIX/.tervana-ready"
    exec {wine_lock}>&-
}
