#!/usr/bin/env bash
# The programs people run, as scripts/setup builds them (its install folder,
# given as the second argument): an optimised build that links no sanitizer
# runtime; its install folder copied elsewhere issues and prints on its own;
# under an X server without a session bus a host's -opENVIAR ends with 0 and
# orvo-danfe with 0 on a filed invoice and 4 on a tampered one, with nothing
# but the programs' own lines on standard error.
set -euo pipefail
ROOT=$1
BUILD=$2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }

# 1. The build: optimised, no sanitizers.
CACHE="$BUILD/CMakeCache.txt"
[ -f "$CACHE" ] || falha "não há build dos programas em $BUILD (rode scripts/setup)"
grep -Eq '^CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo)$' "$CACHE" ||
    falha "o build de $BUILD não é otimizado: $(grep '^CMAKE_BUILD_TYPE' "$CACHE")"
grep -q '^ORVO_SANITIZE:BOOL=OFF$' "$CACHE" || falha "o build de $BUILD usa sanitizers"
for programa in orvo-nfe orvo-danfe orvo-indice-ca; do
    arquivo="$BUILD/bin/$programa"
    [ -x "$arquivo" ] || falha "programa não encontrado: $arquivo"
    if ldd "$arquivo" | grep -Eq 'lib(a|ub|t|l|hwa)san'; then
        falha "$programa liga um sanitizer: $(ldd "$arquivo" | grep -E 'san')"
    fi
    if nm -D "$arquivo" | grep -Eq '__(a|ub)san_'; then
        falha "$programa traz símbolos de sanitizer"
    fi
done

# 2. The install folder copied to another path, the build tree out of reach:
# nothing in it names the source or build tree.
INSTALADO="$TMP/outro lugar/orvo"
mkdir -p "$(dirname "$INSTALADO")"
cp -a "$BUILD/bin" "$INSTALADO"
for pasta in Schemas certs certs/.indice; do
    [ -d "$INSTALADO/$pasta" ] || falha "a pasta de instalação não traz $pasta/"
done
if [ -n "$(find "$INSTALADO" -type l)" ]; then
    falha "links na pasta de instalação: $(find "$INSTALADO" -type l | head -n3)"
fi
ARVORE=$(cd "$ROOT" && pwd)
for programa in orvo-nfe orvo-danfe orvo-indice-ca; do
    if grep -qF "$ARVORE" "$INSTALADO/$programa"; then
        falha "$programa aponta para a árvore de origem ($ARVORE)"
    fi
done

# 3. The demo's day through the copy, on an X server without a session bus:
# issuing (DISPLAY set, exit 0 checked by the demo), printing, cancelling.
command -v xvfb-run >/dev/null || falha "xvfb-run não instalado (rode scripts/setup)"
sem_sessao() { env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM "$@"; }
SAIDA="$TMP/demo"
sem_sessao xvfb-run -a -s "-screen 0 1024x768x24" \
    "$ROOT/scripts/demo" --sem-setup --com-tela --programas "$INSTALADO" --saida "$SAIDA" \
    >"$TMP/demo.txt" 2>&1 || { cat "$TMP/demo.txt"; falha "scripts/demo pelos programas de uso"; }
LOG="$SAIDA/orvo-nfe.log"
if grep -Eq '^(QStandardPaths|qt\.|ERROR: (Address|Leak)Sanitizer)' "$LOG"; then
    falha "linhas do Qt ou de sanitizer na saída do orvo-nfe: $(grep -E '^(QStandardPaths|qt\.|ERROR)' "$LOG")"
fi

# 4. orvo-danfe on a copy of the filed NF-e: 0 with an empty standard error,
# then 4 once the XML is changed.
ENVIADOS="$SAIDA/dados/NFE/Enviados"
chave=$(sed -n 's/^id=\([0-9]\{44\}\)\r\?$/\1/p' "$ENVIADOS/nfe.ini" | head -n1)
[ -n "$chave" ] || falha "chave da NF-e não encontrada no pedido arquivado"
IMPRESSOS="$TMP/impressos"
mkdir -p "$IMPRESSOS/Enviados" "$IMPRESSOS/dados"
cp "$ENVIADOS/nfe.ini" "$ENVIADOS/$chave-nfe.xml" "$IMPRESSOS/Enviados/"
# On a screen the viewer would open its preview for a person: PDF instead.
printf '[Impressao]\r\nImprimirEmPDF=1\r\n' >"$IMPRESSOS/dados/orvo-nfe.ini"
danfe() {
    local codigo=0
    sem_sessao ORVO_NFE_DIR="$IMPRESSOS/dados" xvfb-run -a -s "-screen 0 1024x768x24" \
        timeout 120 "$INSTALADO/orvo-danfe" "$IMPRESSOS/Enviados/nfe.ini" \
        >"$TMP/danfe.out" 2>"$TMP/danfe.err" || codigo=$?
    echo "$codigo"
}
codigo=$(danfe)
[ "$codigo" = 0 ] || falha "orvo-danfe terminou com $codigo: $(cat "$TMP/danfe.err")"
[ ! -s "$TMP/danfe.err" ] || falha "orvo-danfe escreveu na saída de erro: $(cat "$TMP/danfe.err")"
pdf=$(head -n1 "$TMP/danfe.out")
[ -f "$pdf" ] || falha "orvo-danfe não gravou o PDF ($pdf)"
grupos=$(echo "$chave" | sed 's/\(....\)/\1 /g; s/ $//')
grep -qF "$grupos" <<<"$(pdftotext -layout "$pdf" -)" || falha "a chave não está no DANFE"

sed -i 's:<vNF>\([0-9]\):<vNF>9\1:' "$IMPRESSOS/Enviados/$chave-nfe.xml"
codigo=$(danfe)
[ "$codigo" = 4 ] || falha "orvo-danfe terminou com $codigo num XML alterado: $(cat "$TMP/danfe.err")"
grep -q "^Assinatura inválida em " "$TMP/danfe.err" ||
    falha "orvo-danfe não nomeou o XML alterado: $(cat "$TMP/danfe.err")"
if grep -Eq '^(QStandardPaths|qt\.)' "$TMP/danfe.err"; then
    falha "linhas do Qt na saída de erro do orvo-danfe: $(cat "$TMP/danfe.err")"
fi
echo "programas de uso: $BUILD otimizado, sem sanitizers; cópia em outro lugar emitiu e imprimiu"
