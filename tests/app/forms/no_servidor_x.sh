#!/usr/bin/env bash
# Runs tests of a Qt test program on an X server of their own without a
# session bus, as at a person's desk: the platform xcb, so that the real
# windows and dialogs open. ORVO_TESTE_NA_TELA tells the tests that they
# must find a screen. They run with a home and settings folder of their own,
# removed at the end, so that Qt's dialogs keep nothing of theirs in the
# person's settings.
#
# Xvfb itself picks a display nobody holds and tells it once it accepts
# connections (-displayfd), so that runs started together never meet on one
# server; one that does not start ends the run with what it wrote.
#
#   no_servidor_x.sh <programa de testes> <filtro do gtest> [LARGURAxALTURA]
set -euo pipefail
programa=$1
filtro=$2
tela=${3:-1024x768}
command -v Xvfb >/dev/null || { echo "Xvfb não instalado (rode scripts/setup)" >&2; exit 1; }
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
casa=$(mktemp -d)
servidor=$(mktemp -d)
xvfb=
fim() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$casa" "$servidor"
}
trap fim EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The display arrives as a line on the pipe; its end without one when the
# server ended first. The time limit only bounds a server that hangs.
mkfifo "$servidor/tela"
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${tela}x24" 3>"$servidor/tela" 2>"$servidor/xvfb.log" &
xvfb=$!
numero=
lido=0
read -r -t 60 numero <"$servidor/tela" || lido=$?
if ! [[ $numero =~ ^[0-9]+$ ]]; then
    if [ "$lido" -gt 128 ]; then
        motivo="não disse a tela em 60 s"
    elif [ -n "$numero" ]; then
        motivo="disse \"$numero\" em vez da tela"
    else
        codigo=0
        wait "$xvfb" || codigo=$?
        xvfb=
        if [ "$codigo" -gt 128 ]; then
            motivo="terminou pelo sinal $((codigo - 128)) antes de dizer a tela"
        else
            motivo="terminou com código $codigo antes de dizer a tela"
        fi
    fi
    echo "no_servidor_x.sh: o Xvfb não iniciou: $motivo; disse:" >&2
    tail -n 20 "$servidor/xvfb.log" >&2
    exit 1
fi

env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY DISPLAY=":$numero" QT_QPA_PLATFORM=xcb \
    ORVO_TESTE_NA_TELA=1 HOME="$casa" XDG_CONFIG_HOME="$casa/.config" \
    LSAN_OPTIONS="suppressions=$ROOT/tests/support/lsan_na_tela.supp" \
    "$programa" --gtest_filter="$filtro"
