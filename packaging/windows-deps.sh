#!/usr/bin/env bash
# Installs what the Windows build needs and builds the libraries Debian packages only for
# Linux (SDL2, libpng, libogg, libvorbis) with the cross compiler, from Debian's own source
# packages of this release. Each library is built once and kept outside the clone, keyed by
# its source version and by the recipe below, so later runs and other clones reuse it:
#   ${TERVANA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/tervana/windows-deps}/<package>-<version>-r<recipe>/
# each an install prefix (include/, lib/, lib/pkgconfig/, share/doc/<package>/copyright).
# A library counts as built only once its whole folder is in place: it is built and
# installed under a temporary name and renamed when complete.
#
# Sourced or run: prints (and, sourced, exports) TERVANA_WINDOWS_PKG_CONFIG_LIBDIR, the
# pkg-config search path of the built libraries.
set -euo pipefail

# Bump when the build of the libraries changes, so every cache built the old way is redone.
windows_deps_recipe=1
windows_host=x86_64-w64-mingw32
windows_cache=${TERVANA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/tervana/windows-deps}

windows_install_packages() {
  local packages="mingw-w64 wine64 libz-mingw-w64-dev googletest dpkg-dev make cmake pkg-config xz-utils"
  local missing="" p
  for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
}

# The source package and version Debian builds the given binary package of this release
# from (the "Source:" field names the version when it differs, as after a binary-only upload).
windows_source_of() {
  apt-cache show --no-all-versions "$1" | awk '
    /^Package:/ { pkg = $2 }
    /^Version:/ { ver = $2 }
    /^Source:/  { src = $2; if ($3 != "") { sver = $3; gsub(/[()]/, "", sver) } }
    END { if (src == "") src = pkg; if (sver == "") sver = ver; print src, sver }'
}

# The machine's own Debian entries (one-line .list and deb822 .sources files alike) turned
# into deb-src lines, so the sources come from the registry the machine already uses.
windows_deb_src_lines() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush(   u, s, nu, ns, i, j, opt) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "") {
          nu = split(uris, u, " "); ns = split(suites, s, " ")
          opt = signed != "" ? "[signed-by=" signed "] " : ""
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
            print "deb-src " opt u[i] " " s[j] " " comps
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0; else if (key == "uris") uris = $0
        else if (key == "suites") suites = $0; else if (key == "components") comps = $0
        else if (key == "signed-by") signed = $0; else if (key == "enabled") enabled = tolower($0) }
      END { flush() }' "$f"
  done
}

# A sources list, package lists and cache of our own, made on the first library that needs
# building: the machine's apt set-up is left as it was.
windows_apt_dir=""
windows_apt_options=()
windows_prepare_apt() {
  [ -n "$windows_apt_dir" ] && return 0
  windows_apt_dir=$(mktemp -d "$windows_cache/.apt-XXXXXX")
  mkdir -p "$windows_apt_dir/lists/partial" "$windows_apt_dir/cache/archives/partial"
  windows_deb_src_lines | grep -E '[[:space:]][a-z]+://[^ ]*/debian(-security)?/?[[:space:]]' \
    > "$windows_apt_dir/sources.list" || true
  if [ ! -s "$windows_apt_dir/sources.list" ]; then
    echo "No Debian entry in /etc/apt/sources.list* to take the sources from" >&2
    return 1
  fi
  windows_apt_options=(-o "Dir::Etc::SourceList=$windows_apt_dir/sources.list"
    -o Dir::Etc::SourceParts=/dev/null -o "Dir::State::Lists=$windows_apt_dir/lists"
    -o "Dir::Cache=$windows_apt_dir/cache")
  # apt downloads as its own user where it can: let it write here.
  if id _apt >/dev/null 2>&1; then chown -R _apt "$windows_apt_dir"; fi
  apt-get "${windows_apt_options[@]}" update -q
}

# How each library is configured; the cross compiler with POSIX threads, static libraries only.
windows_configure() {
  ./configure --host=$windows_host --prefix="$1" --enable-static --disable-shared \
    CC=$windows_host-gcc-posix CXX=$windows_host-g++-posix "${@:2}"
}
windows_build_libogg() { windows_configure "$1"; }
windows_build_libvorbis() { windows_configure "$1" --disable-examples --disable-docs; }
windows_build_libpng1.6() { windows_configure "$1" --disable-tools; }
windows_build_libsdl2() {
  # Windows' own backends only: video with the Direct3D, OpenGL and software renderers,
  # WASAPI and DirectSound audio, XInput and raw-input pads; no libraries beside the system's.
  windows_configure "$1" --disable-sdltest --disable-libsamplerate --disable-dbus --disable-ibus
}

# Fetches and builds one version of a source package into its folder: 0 when built, 2 when
# the registry does not serve that version, 1 when its build failed (the files are kept).
windows_build_version() {
  local src=$1 version=$2 dir=$3 tmp
  tmp=$(mktemp -d "$windows_cache/.build-$src-XXXXXX")
  if id _apt >/dev/null 2>&1; then chown _apt "$tmp"; fi
  if ! (cd "$tmp" && apt-get "${windows_apt_options[@]}" source -q "$src=$version"); then
    rm -rf "$tmp"
    return 2
  fi
  echo "Building $src $version for Windows into $dir"
  local tree
  tree=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d -name "$src-*" | head -n 1)
  # The prefix is the final folder; the files are installed beside it and renamed there.
  (cd "$tree" && export PKG_CONFIG_LIBDIR=$TERVANA_WINDOWS_PKG_CONFIG_LIBDIR PKG_CONFIG_PATH= &&
    "windows_build_$src" "$dir" && nice -n 10 make -j2 && make install DESTDIR="$tmp/stage" &&
    mkdir -p "$tmp/stage$dir/share/doc/$src" && cp debian/copyright "$tmp/stage$dir/share/doc/$src/copyright" &&
    find "$tmp/stage$dir" -name '*.la' -delete && touch "$tmp/stage$dir/.complete") ||
    { echo "Building $src $version for Windows failed; its files are in $tmp" >&2; return 1; }
  rm -rf "$dir"
  mv "$tmp/stage$dir" "$dir"
  rm -rf "$tmp"
}

# The versions of a source package the sources list offers, newest first.
windows_source_versions() {
  apt-cache "${windows_apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u |
    while read -r v; do echo "$v"; done | sort -r -V
}

# Builds the library of one binary package unless it is built already; sets windows_prefix
# to its folder. The version is the one this release installs. Where the registry no longer
# serves that version's sources (a security update's, at times), the newest one it serves
# is built instead, said loudly, and <package>-<wanted version>-r<recipe>.uses names it, so
# later runs reuse it without asking the registry.
windows_build() {
  local binary=$1 src wanted dir version built status
  read -r src wanted < <(windows_source_of "$binary")
  dir="$windows_cache/$src-$wanted-r$windows_deps_recipe"
  windows_prefix=$dir
  [ -f "$dir/.complete" ] && return 0
  if [ -f "$dir.uses" ] && [ -f "$(cat "$dir.uses")/.complete" ]; then
    windows_prefix=$(cat "$dir.uses")
    return 0
  fi
  windows_prepare_apt
  for version in "$wanted" $(windows_source_versions "$src" | grep -vxF "$wanted"); do
    built="$windows_cache/$src-$version-r$windows_deps_recipe"
    status=0
    [ -f "$built/.complete" ] || windows_build_version "$src" "$version" "$built" || status=$?
    [ $status = 2 ] && continue
    [ $status = 0 ] || return 1
    windows_prefix=$built
    if [ "$version" != "$wanted" ]; then
      echo "WARNING: the sources of $src $wanted are not to be had; built $src $version instead" >&2
      echo "$built" > "$dir.uses"
    fi
    return 0
  done
  echo "No version of $src could be fetched from the sources list" >&2
  return 1
}

windows_deps_main() {
  windows_install_packages
  mkdir -p "$windows_cache"
  TERVANA_WINDOWS_PKG_CONFIG_LIBDIR=""
  local binary
  # In the order they build on each other: vorbis needs ogg.
  for binary in libogg-dev libvorbis-dev libpng-dev libsdl2-dev; do
    windows_build "$binary"
    TERVANA_WINDOWS_PKG_CONFIG_LIBDIR="${TERVANA_WINDOWS_PKG_CONFIG_LIBDIR:+$TERVANA_WINDOWS_PKG_CONFIG_LIBDIR:}$windows_prefix/lib/pkgconfig"
  done
  if [ -n "$windows_apt_dir" ]; then rm -rf "$windows_apt_dir"; windows_apt_dir=""; fi
  export TERVANA_WINDOWS_PKG_CONFIG_LIBDIR
  echo "TERVANA_WINDOWS_PKG_CONFIG_LIBDIR=$TERVANA_WINDOWS_PKG_CONFIG_LIBDIR"
}

windows_deps_main
