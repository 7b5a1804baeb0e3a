#!/usr/bin/env bash
# scripts/demo end to end, into a temporary folder: the run ends with 0, its
# files check out (signature, schema, DANFE key and barcode, receipt QR code,
# event PDF, protocols in the requests), nothing of it keeps running; a
# rejected NF-e stops it with a message naming the step.
set -euo pipefail
ROOT=$1
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }

SAIDA="$TMP/demo"
"$ROOT/scripts/demo" --sem-setup --saida "$SAIDA" >"$TMP/saida.txt" 2>&1 ||
    { cat "$TMP/saida.txt"; falha "scripts/demo terminou com erro"; }
cat "$TMP/saida.txt"

! pgrep -f "simulador.py --demo $SAIDA" >/dev/null || falha "o simulador ficou rodando"

DADOS="$SAIDA/dados"
ENVIADOS="$DADOS/NFE/Enviados"
valor() { sed -n "/^\[$2\]/,/^\[/{s/^$3=//p}" "$1" | tr -d '\r' | head -n1; }
CHAVE=$(valor "$ENVIADOS/nfe.ini" ChaveAcesso id)
CHAVE_NFCE=$(valor "$ENVIADOS/nfce.ini" ChaveAcesso id)
[ ${#CHAVE} = 44 ] || falha "chave da NF-e: '$CHAVE'"
[ -n "$(valor "$ENVIADOS/nfe.ini" ProtocoloRecebimento nProt)" ] || falha "nProt da NF-e"
[ -n "$(valor "$ENVIADOS/nfe.ini" protocoloCancelamento nProt)" ] || falha "nProt do cancelamento"
[ -n "$(valor "$ENVIADOS/nfce.ini" ProtocoloRecebimento nProt)" ] || falha "nProt da NFC-e"

NFE="$ENVIADOS/$CHAVE-nfe.xml"
xmllint --noout --schema "$ROOT/schemas/procNFe_v4.00.xsd" "$NFE" || falha "procNFe fora do schema"
xmlsec1 --verify --trusted-pem "$SAIDA/simulador/pki/ca.pem" --id-attr:Id infNFe "$NFE" \
    >/dev/null 2>&1 || falha "assinatura da NF-e"

grupos=$(echo "$CHAVE" | sed 's/\(....\)/\1 /g; s/ $//')
# (outputs are read whole before grep: grep -q would end the pipe early)
TEXTO=$(pdftotext -layout "$SAIDA/pdf/danfe-nfe.pdf" -)
grep -qF "$grupos" <<<"$TEXTO" || falha "chave no DANFE"
pdftoppm -r 300 -f 1 -l 1 -gray -png "$SAIDA/pdf/danfe-nfe.pdf" "$TMP/danfe"
BARRAS=$(zbarimg -q --raw "$TMP"/danfe*.png || true)
grep -qx "$CHAVE" <<<"$BARRAS" || falha "código de barras do DANFE: $BARRAS"

QR=$(sed -n 's:.*<qrCode>\(.*\)</qrCode>.*:\1:p' "$ENVIADOS/$CHAVE_NFCE-nfe.xml" |
    sed 's/<!\[CDATA\[//; s/\]\]>//; s/&amp;/\&/g')
[ -n "$QR" ] || falha "qrCode da NFC-e"
pdftoppm -r 300 -gray -png "$SAIDA/pdf/cupom-nfce.pdf" "$TMP/cupom"
LIDO=$(zbarimg -q --raw "$TMP"/cupom*.png || true)
grep -qxF "$QR" <<<"$LIDO" || falha "QR code do cupom: $LIDO"
[ -s "$SAIDA/pdf/cancelamento-nfe.pdf" ] || falha "PDF do cancelamento"

# A second run does the same.
"$ROOT/scripts/demo" --sem-setup --saida "$SAIDA" >/dev/null 2>&1 || falha "segunda execução"

# The NF-e rejected: the demo stops, naming the step.
cat >"$TMP/rejeitar.json" <<'JSON'
{"faults": [{"service": "NfeAutorizacao", "kind": "cstat", "cStat": 539,
             "xMotivo": "Rejeicao: Duplicidade de NF-e", "target": "protocol"}]}
JSON
if "$ROOT/scripts/demo" --sem-setup --saida "$TMP/rejeitada" --cenario "$TMP/rejeitar.json" \
    >"$TMP/rejeitada.txt" 2>&1; then
    falha "a demonstração com a NF-e rejeitada terminou com 0"
fi
grep -q 'etapa "emissão da NF-e"' "$TMP/rejeitada.txt" || { cat "$TMP/rejeitada.txt"; falha "etapa"; }
! pgrep -f "simulador.py --demo $TMP/rejeitada" >/dev/null || falha "simulador ficou rodando"
echo "demo: ok"
