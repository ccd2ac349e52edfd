#!/usr/bin/env bash
# Runs a command as a desktop with a screen reader would run it: a private session bus
# with the accessibility bus started on it, a virtual display, and Qt's bridge told to
# stay on. Without those tools (scripts/setup.sh installs them) the command runs on the
# offscreen platform, where nothing listens.
set -euo pipefail
if command -v dbus-run-session >/dev/null && command -v xvfb-run >/dev/null && command -v dbus-send >/dev/null \
    && [ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] && dbus-run-session -- true 2>/dev/null; then
  # The bridge only watches for the accessibility bus; a desktop session starts it, here a
  # first call to it does.
  exec dbus-run-session -- xvfb-run -a bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$@"' bash "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi
echo "no session bus or accessibility bus here: running offscreen, nothing listens" >&2
QT_QPA_PLATFORM=offscreen exec "$@"
