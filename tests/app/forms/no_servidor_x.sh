#!/usr/bin/env bash
# Runs tests of a Qt test program on an X server of their own without a
# session bus, as at a person's desk: the platform xcb, so that the real
# windows and dialogs open. ORVO_TESTE_NA_TELA tells the tests that they
# must find a screen. They run with a home and settings folder of their own,
# removed at the end, so that Qt's dialogs keep nothing of theirs in the
# person's settings.
#
#   no_servidor_x.sh <programa de testes> <filtro do gtest> [LARGURAxALTURA]
set -euo pipefail
programa=$1
filtro=$2
tela=${3:-1024x768}
command -v xvfb-run >/dev/null || { echo "xvfb-run não instalado (rode scripts/setup)" >&2; exit 1; }
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ORVO_TESTE_NA_TELA=1 \
    HOME="$casa" XDG_CONFIG_HOME="$casa/.config" \
    LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan_na_tela.supp" \
    xvfb-run -a -s "-screen 0 ${tela}x24" "$programa" --gtest_filter="$filtro"
