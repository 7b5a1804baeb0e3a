#!/usr/bin/env bash
# The programs people run, as scripts/setup builds them (its install folder,
# given as the second argument): an optimised build that links no sanitizer
# runtime; its install folder copied elsewhere issues and prints on its own;
# under an X server without a session bus a host's -opENVIAR ends with 0
# (also without XDG_RUNTIME_DIR, with nothing on standard error) and
# orvo-danfe with 0 on a filed invoice and 4 on a tampered one, with nothing
# but the programs' own lines on standard error. The install folder holds the
# programs for use only. Each run on a screen has an X server of its own
# (tests/support/servidor_x.sh), which must last until the run ends.
set -euo pipefail
ROOT=$1
BUILD=$2
source "$ROOT/tests/support/servidor_x.sh"
TMP=$(mktemp -d)
ao_sair 'rm -rf "$TMP"'
falha() { echo "FALHA: $*" >&2; exit 1; }

# 1. The build: optimised, no sanitizers; its install folder holds the
# programs for use and nothing else, also once the picture program of
# scripts/screenshots is built in the same tree.
CACHE="$BUILD/CMakeCache.txt"
[ -f "$CACHE" ] || falha "não há build dos programas em $BUILD (rode scripts/setup)"
cmake --build "$BUILD" --target orvo-nfe-telas >"$TMP/telas.txt" 2>&1 ||
    { cat "$TMP/telas.txt"; falha "o programa de scripts/screenshots não compilou em $BUILD"; }
# (Folders a run of the programs writes there, such as pdf/, are no program.)
programas=$(cd "$BUILD/bin" && find . -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort |
    tr '\n' ' ')
[ "$programas" = "orvo-danfe orvo-indice-ca orvo-nfe " ] ||
    falha "$BUILD/bin não traz só os programas de uso: $programas"
for pasta in Schemas certs; do
    [ -d "$BUILD/bin/$pasta" ] || falha "$BUILD/bin não traz $pasta/"
done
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
command -v Xvfb >/dev/null || falha "Xvfb não instalado (rode scripts/setup)"
sem_sessao() { env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM "$@"; }
SAIDA="$TMP/demo"
PORTA=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
rodar_no_servidor_x 1024x768 sem_sessao \
    "$ROOT/scripts/demo" --sem-setup --com-tela --programas "$INSTALADO" --saida "$SAIDA" \
    --porta "$PORTA" >"$TMP/demo.txt" 2>&1 ||
    { cat "$TMP/demo.txt"; falha "scripts/demo pelos programas de uso"; }
LOG="$SAIDA/orvo-nfe.log"
if grep -Eq '^(QStandardPaths|qt\.|ERROR: (Address|Leak)Sanitizer)' "$LOG"; then
    falha "linhas do Qt ou de sanitizer na saída do orvo-nfe: $(grep -E '^(QStandardPaths|qt\.|ERROR)' "$LOG")"
fi

# 3b. A host's run where no runtime folder is set (a service, a bare
# session): XDG_RUNTIME_DIR unset (the demo sets one), on the X server. The
# invoice is issued with nothing on standard error: no start-up line of Qt.
python3 "$ROOT/tests/simulator/simulador.py" --demo "$SAIDA/simulador" --port "$PORTA" \
    --scenario "$SAIDA/simulador/cenario.json" --lifetime 600 >"$TMP/simulador.log" 2>&1 &
SIMULADOR=$!
ao_sair 'kill "$SIMULADOR" 2>/dev/null || true'
for _ in $(seq 1 600); do
    grep -q '^READY ' "$TMP/simulador.log" && break
    kill -0 "$SIMULADOR" 2>/dev/null || { cat "$TMP/simulador.log"; falha "o simulador não reiniciou"; }
    sleep 0.1
done
grep -q '^READY ' "$TMP/simulador.log" || falha "o simulador não ficou pronto"
DADOS="$SAIDA/dados"
PEDIDO="$TMP/sem-runtime.ini"
python3 - "$ROOT/data/exemplos/nfe.ini" "$PEDIDO" "$DADOS/config.ini" <<'PY'
import datetime, random, re, sys
origem, destino, config = sys.argv[1:4]
cnpj = re.search(r"^CNPJ=(\d+)", open(config, encoding="utf-8").read(), re.M).group(1)
trocas = {("emit", "cnpj"): cnpj, ("ide", "nnf"): str(random.randint(100000, 999999)),
          ("ide", "demi"): datetime.date.today().isoformat()}
secao, linhas = "", []
for linha in open(origem, encoding="utf-8").read().splitlines():
    texto = linha.strip()
    if texto.startswith("[") and texto.endswith("]"):
        secao = texto[1:-1].strip().lower()
    elif "=" in texto and not texto.startswith(";"):
        chave = texto.split("=", 1)[0].strip()
        if (secao, chave.lower()) in trocas:
            linha = "%s=%s" % (chave, trocas[(secao, chave.lower())])
    linhas.append(linha)
open(destino, "w", encoding="utf-8", newline="\r\n").write("\n".join(linhas) + "\n")
PY
codigo=0
rodar_no_servidor_x 1024x768 sem_sessao ORVO_NFE_DIR="$DADOS" XDG_DATA_HOME="$SAIDA/xdg" \
    XDG_CACHE_HOME="$SAIDA/cache" XDG_CONFIG_HOME="$SAIDA/config" \
    timeout 120 "$INSTALADO/orvo-nfe" -opENVIAR "-ini$PEDIDO" \
    >"$TMP/sem-runtime.out" 2>"$TMP/sem-runtime.err" || codigo=$?
[ "$codigo" = 0 ] ||
    falha "orvo-nfe sem XDG_RUNTIME_DIR terminou com $codigo: $(cat "$TMP/sem-runtime.err")"
[ ! -s "$TMP/sem-runtime.err" ] ||
    falha "orvo-nfe sem XDG_RUNTIME_DIR escreveu na saída de erro: $(cat "$TMP/sem-runtime.err")"
kill "$SIMULADOR" 2>/dev/null || true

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
# (In this shell, not a subshell: the server is this shell's to end.)
danfe() {
    codigo=0
    rodar_no_servidor_x 1024x768 sem_sessao ORVO_NFE_DIR="$IMPRESSOS/dados" \
        timeout 120 "$INSTALADO/orvo-danfe" "$IMPRESSOS/Enviados/nfe.ini" \
        >"$TMP/danfe.out" 2>"$TMP/danfe.err" || codigo=$?
}
danfe
[ "$codigo" = 0 ] || falha "orvo-danfe terminou com $codigo: $(cat "$TMP/danfe.err")"
[ ! -s "$TMP/danfe.err" ] || falha "orvo-danfe escreveu na saída de erro: $(cat "$TMP/danfe.err")"
pdf=$(head -n1 "$TMP/danfe.out")
[ -f "$pdf" ] || falha "orvo-danfe não gravou o PDF ($pdf)"
grupos=$(echo "$chave" | sed 's/\(....\)/\1 /g; s/ $//')
grep -qF "$grupos" <<<"$(pdftotext -layout "$pdf" -)" || falha "a chave não está no DANFE"

sed -i 's:<vNF>\([0-9]\):<vNF>9\1:' "$IMPRESSOS/Enviados/$chave-nfe.xml"
danfe
[ "$codigo" = 4 ] || falha "orvo-danfe terminou com $codigo num XML alterado: $(cat "$TMP/danfe.err")"
grep -q "^Assinatura inválida em " "$TMP/danfe.err" ||
    falha "orvo-danfe não nomeou o XML alterado: $(cat "$TMP/danfe.err")"
if grep -Eq '^(QStandardPaths|qt\.)' "$TMP/danfe.err"; then
    falha "linhas do Qt na saída de erro do orvo-danfe: $(cat "$TMP/danfe.err")"
fi
echo "programas de uso: $BUILD otimizado, sem sanitizers; cópia em outro lugar emitiu e imprimiu"
