# Debian packages Ostrel needs, and a way to install the missing ones.
# Sourced by scripts/run and scripts/test.

# The packages a build needs are the Build-Depends of debian/control, so a
# clean build root and this machine are set up from the same list. Each
# entry's first alternative, without its version or architecture limits.
ostrel_build_depends_text() {
  awk '
    /^[^ \t]/ { in_field = tolower($0) ~ /^build-depends(-arch|-indep)?:/ }
    in_field { sub(/^[^ \t]*:/, ""); printf "%s, ", $0 }
    /^$/ { exit }
  ' "$OSTREL_ROOT/debian/control" | tr -s ' \t' ' ' | sed -e 's/^ *//' -e 's/[ ,]*$//' -e 's/, *,/,/g'
}
ostrel_build_depends() {
  ostrel_build_depends_text | tr ',' '\n' | sed -e 's/|.*//' -e 's/[[(<].*//' -e 's/:[a-z]*//' \
    -e 's/[[:space:]]//g' -e 's/^debhelper-compat$/debhelper/' | grep -v '^$'
}
mapfile -t OSTREL_BUILD_PACKAGES < <(ostrel_build_depends)
OSTREL_BUILD_PACKAGES+=(g++)  # build-essential, which Build-Depends leave out
# What the built program needs to run here, beyond its libraries.
OSTREL_RUN_PACKAGES=(speech-dispatcher speech-dispatcher-espeak-ng)
OSTREL_TEST_PACKAGES=(
  libgtest-dev
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils xclip imagemagick
  dbus dbus-x11 xserver-xorg-core xserver-xorg-video-dummy
  python3 python3-gi gir1.2-gtk-3.0
  chromium fonts-noto-color-emoji firefox-esr at-spi2-core
  xcompmgr xfwm4 playerctl libbenchmark-dev xterm
  locales gsettings-desktop-schemas dunst
  desktop-file-utils appstream man-db debhelper dpkg-dev fakeroot lintian binutils debootstrap
  clang-format clang
  sway foot wtype grim kwin-wayland libglib2.0-bin
  syncthing curl util-linux iproute2
  gnome-shell mutter xwayland gnome-calculator gnome-settings-daemon dconf-gsettings-backend
)

ostrel_install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The page's tests need Node.js; any recent one on PATH will do. Its lint
# comes from npm, pinned by page/package-lock.json.
ostrel_install_node() {
  command -v node >/dev/null 2>&1 || ostrel_install_missing nodejs
  if [ -f "$OSTREL_ROOT/page/package-lock.json" ]; then
    command -v npm >/dev/null 2>&1 || ostrel_install_missing npm
    (cd "$OSTREL_ROOT/page" && npm ci --no-audit --no-fund --silent)
  fi
}

ostrel_build() {
  local build="$1"
  shift
  cmake -S "$OSTREL_ROOT" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" --parallel
}
