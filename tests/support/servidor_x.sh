# An X server of the script's own (no window manager, no session bus), for
# the shell scripts of the tests and scripts/screenshots; sourced, never run.
# Xvfb itself picks a display nobody holds and tells it once it accepts
# connections (-displayfd), so that runs started together never meet on one
# server and nothing guesses a display. A server that does not start, or
# ends before the script is done with it, fails the script saying how it
# ended and what it wrote, as the tests' ServidorX does.
#
#   source tests/support/servidor_x.sh
#   ao_sair 'rm -rf "$TMP"'                 # in place of trap ... EXIT
#   iniciar_servidor_x [LARGURAxALTURA] || exit 1   # sets TELA_X (":N")
#   ... DISPLAY=$TELA_X programa ...
#   parar_servidor_x || exit 1              # or at the script's end
#
#   rodar_no_servidor_x [LARGURAxALTURA] programa [argumentos]
#       the program with DISPLAY on a server of its own, started and ended
#       around it; its exit code, or 1 when the server failed.
#
# The screen is 1024x768 (24 bits) unless given.

# Commands run when the script ends, by a signal too, the last one given
# first; the server started and not yet ended is stopped there.
_ao_sair_comandos=()
ao_sair() { _ao_sair_comandos=("$1" "${_ao_sair_comandos[@]}"); }
_ao_sair_rodar() {
    local comando
    parar_servidor_x || true
    for comando in "${_ao_sair_comandos[@]}"; do
        eval "$comando" || true
    done
}
trap _ao_sair_rodar EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

TELA_X=
_servidor_x_fim=
_servidor_x_pid=
_servidor_x_pasta=

# How the server ended ("com código N", "pelo sinal N"), into
# _servidor_x_fim, once it has (in this shell: only it can wait for it).
_servidor_x_como() {
    local codigo=0
    wait "$_servidor_x_pid" 2>/dev/null || codigo=$?
    if [ "$codigo" -gt 128 ]; then
        _servidor_x_fim="pelo sinal $((codigo - 128))"
    else
        _servidor_x_fim="com código $codigo"
    fi
}

# True while the server runs: an ended one not yet waited for is no server.
_servidor_x_vivo() {
    local estado
    kill -0 "$_servidor_x_pid" 2>/dev/null || return 1
    estado=$(sed -n 's/^[0-9]* (.*) \(.\) .*/\1/p' "/proc/$_servidor_x_pid/stat" 2>/dev/null)
    [ -n "$estado" ] && [ "$estado" != Z ]
}

# What the server wrote, its last lines, when it wrote anything.
_servidor_x_disse() {
    [ -s "$_servidor_x_pasta/xvfb.log" ] || return 0
    echo "servidor_x.sh: disse:" >&2
    tail -n 20 "$_servidor_x_pasta/xvfb.log" >&2 || true
}

_servidor_x_limpar() {
    rm -rf "$_servidor_x_pasta"
    _servidor_x_pid=
    _servidor_x_pasta=
    TELA_X=
}

# Starts the server and reads the display it chose into TELA_X; on failure
# says why on standard error and returns 1, leaving no server behind.
iniciar_servidor_x() {
    local tela=${1:-1024x768} numero= lido=0 motivo
    parar_servidor_x || return 1
    if ! command -v Xvfb >/dev/null; then
        echo "servidor_x.sh: Xvfb não instalado (rode scripts/setup)" >&2
        return 1
    fi
    _servidor_x_pasta=$(mktemp -d "${TMPDIR:-/tmp}/orvo-xvfb-XXXXXX")
    # The display arrives as a line on the pipe; its end without one when
    # the server ended first. The time limit only bounds a server that hangs.
    mkfifo "$_servidor_x_pasta/tela"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${tela}x24" \
        3>"$_servidor_x_pasta/tela" 2>"$_servidor_x_pasta/xvfb.log" </dev/null &
    _servidor_x_pid=$!
    IFS= read -r -t 60 numero <"$_servidor_x_pasta/tela" || lido=$?
    if [ "$lido" = 0 ] && [[ $numero =~ ^[0-9]+$ ]]; then
        TELA_X=:$numero
        if _servidor_x_vivo; then
            return 0
        fi
        parar_servidor_x
        return 1
    fi
    if [ "$lido" -gt 128 ]; then
        motivo="não disse a tela em 60 s"
    elif [ -n "$numero" ]; then
        motivo="disse \"$numero\" em vez da tela"
    fi
    if [ -n "${motivo:-}" ]; then
        kill -KILL "$_servidor_x_pid" 2>/dev/null || true
        wait "$_servidor_x_pid" 2>/dev/null || true
    else
        _servidor_x_como
        motivo="terminou $_servidor_x_fim antes de dizer a tela"
    fi
    echo "servidor_x.sh: o Xvfb não iniciou: $motivo" >&2
    _servidor_x_disse
    _servidor_x_limpar
    return 1
}

# Ends the server started by iniciar_servidor_x; returns 1, saying so, when
# it had ended on its own before. Nothing to do when none runs.
parar_servidor_x() {
    [ -n "$_servidor_x_pid" ] || return 0
    local resultado=0
    if _servidor_x_vivo; then
        kill "$_servidor_x_pid" 2>/dev/null || true
        wait "$_servidor_x_pid" 2>/dev/null || true
    else
        _servidor_x_como
        echo "servidor_x.sh: o Xvfb da tela $TELA_X terminou $_servidor_x_fim antes do fim do" \
             "teste" >&2
        _servidor_x_disse
        resultado=1
    fi
    _servidor_x_limpar
    return $resultado
}

rodar_no_servidor_x() {
    local tela=1024x768 codigo=0
    if [[ ${1:-} =~ ^[0-9]+x[0-9]+$ ]]; then
        tela=$1
        shift
    fi
    iniciar_servidor_x "$tela" || return 1
    DISPLAY=$TELA_X "$@" || codigo=$?
    parar_servidor_x || codigo=1
    return $codigo
}
