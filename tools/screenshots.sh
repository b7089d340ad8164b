#!/bin/bash
# Screenshots of the login dialog and of the main window with a menu open,
# taken under a virtual X server, for a look at fonts and layout.
#
#   tools/screenshots.sh [BUILD_DIR] [OUT_DIR] [MENU_KEY]
#
# BUILD_DIR defaults to build, OUT_DIR to screenshots/ in the build folder,
# MENU_KEY (the accelerator of the top menu to open) to alt+r (报表, the
# longest menu). Needs: xvfb, xdotool, x11-utils and ImageMagick
# (apt-get install -y xvfb xdotool x11-utils imagemagick) and a Chinese font
# (fonts-wqy-microhei).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
OUT="${2:-$BUILD/screenshots}"
MENU_KEY="${3:-alt+r}"
mkdir -p "$OUT"

HOME_DIR="$(mktemp -d)"
RUNTIME="$(mktemp -d)"
chmod 700 "$RUNTIME"
DISPLAY_NUM=":97"
cleanup() {
    [[ -n "${APP_PID:-}" ]] && kill "$APP_PID" 2>/dev/null || true
    [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$HOME_DIR" "$RUNTIME"
}
trap cleanup EXIT

# A fresh program folder with a new database; the administrator is
# remembered so that Enter logs him in.
"$BUILD/bin/tovanel-setup" --folder "$HOME_DIR" >/dev/null
printf '[Default]\nText=管理员\n' > "$HOME_DIR/myDefault.ini"

Xvfb "$DISPLAY_NUM" -screen 0 1366x768x24 -nolisten tcp &
XVFB_PID=$!
export DISPLAY="$DISPLAY_NUM"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

IMPORT=import
[[ -x /usr/bin/import ]] && IMPORT=/usr/bin/import
shot() {
    # ImageMagick's import also catches the open menu, which xwd misses.
    "$IMPORT" -window root "$OUT/$1.png"
    echo "$OUT/$1.png"
}

TOVANEL_HOME="$HOME_DIR" XDG_RUNTIME_DIR="$RUNTIME" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$BUILD/bin/tovanel" &
APP_PID=$!
xdotool search --sync --name "软件登录" >/dev/null
sleep 1
shot login

# Log in, then open a top menu by its accelerator.
xdotool key Return
xdotool search --sync --name "^Tovanel生产管理软件$" >/dev/null
sleep 1.5
xdotool key "$MENU_KEY"
sleep 2
shot main-menu
