#!/usr/bin/env bash
# Installs every Debian package Quorvel needs to build, run and test.
# Skips what is installed already; says what it installs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-translations-l10n
  libasound2-dev libasound2-plugins alsa-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps x11-utils x11-xserver-utils imagemagick libx11-dev libxtst-dev libxcb1-dev
  pulseaudio pipewire wireplumber pipewire-pulse openbox xdg-utils xclip tesseract-ocr
  mutter kwin-wayland xwayland qt6-wayland dbus gsettings-desktop-schemas libgl1-mesa-dri libegl-mesa0
  msmtp python3-aiosmtpd stress-ng
  at-spi2-core python3-pyatspi
  fonts-dejavu-core locales
  appstream desktop-file-utils lintian dpkg-dev file
)

# A name that an installed package provides at its own version is there too:
# on Debian 13 qt6-base-dev provides libqt6opengl6-dev, a package of its own on 12.
provided=" $(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null |
  awk '$1 == "installed" { $1 = ""; print }' | tr ',' '\n' | sed -n 's/^ *\([^ ]*\) *(= *[^ )].*/\1/p' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && [[ $provided != *" $p "* ]]; then
    missing+=("$p")
  fi
done

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  SUDO=(false)
fi
if [ "${SUDO[*]}" = false ] && [ ${#missing[@]} -gt 0 ]; then
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that dates stay English under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf-\?8$'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  "${SUDO[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
