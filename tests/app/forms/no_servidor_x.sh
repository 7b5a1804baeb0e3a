#!/usr/bin/env bash
# Runs tests of a Qt test program on an X server of their own without a
# session bus, as at a person's desk: the platform xcb, so that the real
# windows and dialogs open. ORVO_TESTE_NA_TELA tells the tests that they
# must find a screen. They run with a home and settings folder of their own,
# removed at the end, so that Qt's dialogs keep nothing of theirs in the
# person's settings.
#
# The server is tests/support/servidor_x.sh's: Xvfb picks its display; one
# that does not start, or ends before the tests do, fails the run with what
# it wrote, whatever the tests answered.
#
#   no_servidor_x.sh <programa de testes> <filtro do gtest> [LARGURAxALTURA]
set -euo pipefail
programa=$1
filtro=$2
tela=${3:-1024x768}
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
source "$ROOT/tests/support/servidor_x.sh"
casa=$(mktemp -d)
ao_sair 'rm -rf "$casa"'

iniciar_servidor_x "$tela" || exit 1
codigo=0
env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY DISPLAY="$TELA_X" QT_QPA_PLATFORM=xcb \
    ORVO_TESTE_NA_TELA=1 HOME="$casa" XDG_CONFIG_HOME="$casa/.config" \
    LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan_na_tela.supp" \
    "$programa" --gtest_filter="$filtro" || codigo=$?
parar_servidor_x || codigo=1
exit $codigo
