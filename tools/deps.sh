#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need
# (the tests' build links the sanitizers' run-time libraries), when any is
# missing. Run as root on Debian 12.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libsqlcipher-dev libssl-dev libsodium-dev libicu-dev
          libxlsxwriter-dev libfreexl-dev libquazip1-qt6-dev libzint-dev fonts-wqy-microhei xdg-utils
          qt6-translations-l10n libasan8 libubsan1)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
