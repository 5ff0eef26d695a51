#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Quorvane need.
# Idempotent and quiet: when all are present it only asks dpkg and exits.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    attr locales
    samba smbclient
    libxcb1-dev xvfb xauth xdotool x11-utils imagemagick openbox
    adwaita-icon-theme hicolor-icon-theme fonts-dejavu-core
    shared-mime-info libqt6svg6
    libcups2-dev cups cups-bsd printer-driver-cups-pdf poppler-utils
    desktop-file-utils libxml2-utils man-db file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
lock=(-o DPkg::Lock::Timeout=600)
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get "${lock[@]}" update -qq
$sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
