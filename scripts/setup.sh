#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: when everything is there it only checks and returns.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-multimedia-dev qt6-webengine-dev qt6-svg-dev
  qt6-image-formats-plugins libqt6svg6
  libheif-dev libpng-dev libsndfile1-dev libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas
  adwaita-icon-theme fontconfig fonts-dejavu-core fonts-noto-cjk sound-theme-freedesktop
  libgtest-dev libgmock-dev
  libjpeg-dev  # JPEG decoded with libjpeg itself, so that data ending early are heard
  libnss-wrapper  # tests: a password database of their own, for the user's folders without HOME
  xvfb xauth xdotool x11-utils imagemagick xclip dbus-x11
  libxdamage-dev # bench_startup watches the first paint through the X Damage extension
  # sound tests: a private audio server with a null sink, recorded by parecord
  pulseaudio pulseaudio-utils
  # the help pages' test: links and well-formedness, with html.parser
  python3
  # download tests: a loopback HTTP(S) server (python3, certificates by openssl); the download benchmark compares with curl
  curl openssl
  # the X cursor theme's magnifiers
  libxcursor-dev
  # the end-to-end test reads the X cursor through XFixes
  python3-xlib
  # the session-bus test starts a bus of its own, asks it who is connected and looks for daemons left (pgrep)
  dbus-daemon dbus-bin procps
  # the drop test's stand-in file manager on a private session bus
  python3-dbus python3-gi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
