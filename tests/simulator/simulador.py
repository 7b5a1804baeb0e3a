#!/usr/bin/env python3
"""The project's stand-in for the state tax authority, on 127.0.0.1 only.

HTTPS (TLS 1.2 or 1.3) with a client certificate of the test CA required,
SOAP 1.2 with one endpoint per address-table entry: at start it writes
<state>/OrvoNFeServicos.ini, the address table with every service address
replaced by https://127.0.0.1:<port>/<section>/<key>, and prints
"READY <port>". Point `Arquivos.IniServicos` at that file.

From tests:  simulador.py --cert S.pem --key S.key --ca CA.pem --state DIR
By hand:     simulador.py --demo DIR [--port N]   (makes a test PKI in DIR/pki
             when absent and prints the table, PFX and password-file paths)

Control path (same port, same client certificate), JSON in and out:
  GET  /_sim/state          the whole state
  POST /_sim/seed           {"invoice": {"chNFe", "cStat"?, "nProt"?, "digVal"?, "dest"?}}
                            {"registry": {"UF", "CNPJ"|"CPF"|"IE", "xNome", ...}}
                            {"csc": {"raizCNPJ", "idCsc", "codigoCsc"}}
                            {"nsu": <last NSU>}   {"receipt_polls": <105 answers>}
                            {"other_family": {"cnpj"}} (a CT-e for distribution)
  POST /_sim/fault          {"service": "NfeAutorizacao", "kind": ..., "count": 1,
                             "when": "before"|"after", ...} (kinds in faults.py)
  POST /_sim/faults/clear
  POST /_sim/reset          {} forgets everything the authority recorded or was seeded
  POST /_eco/soap, /_eco/env  the request's SOAP Body content sent back under the
                            prefix "soap" or "env"; /_eco/vazio an empty Body
A scenario file (--scenario) holds {"seed": [...], "faults": [...]} of the
same objects and is applied at start.
"""
import argparse
import http.server
import json
import os
import re
import socket
import struct
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

from loopback_tls import (TlsServer, server_context, start_in_background,  # noqa: E402
                          wait_until_stopped)

import checks  # noqa: E402
import faults as faults_mod  # noqa: E402
import pki  # noqa: E402
import services  # noqa: E402
import soap  # noqa: E402
import table as table_mod  # noqa: E402
from state import State  # noqa: E402

REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
TABLE_NAME = "OrvoNFeServicos.ini"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvoSimulador/1.0"

    def log_message(self, *args):
        pass

    # ---- plumbing
    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _reply(self, code, body, ctype, started, close=True):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("X-Tempo-Processamento",
                         "%.1f ms" % ((time.monotonic() - started) * 1000.0))
        if close:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = close

    def _soap(self, code, body, started, close=True):
        self._reply(code, body, "application/soap+xml; charset=utf-8", started, close)

    def _json(self, code, obj, started):
        self._reply(code, json.dumps(obj, ensure_ascii=False), "application/json; charset=utf-8",
                    started)

    def _drop(self):
        try:
            self.connection.shutdown(2)
        except OSError:
            pass
        self.close_connection = True

    def _reset(self):
        # Linger on with a zero time: the close sends RST in place of FIN.
        try:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.connection.close()
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        started = time.monotonic()
        if self.path.split("?")[0] == "/_sim/state":
            self._json(200, self.server.state.snapshot(), started)
        else:
            self._soap(405, soap.fault("Use POST", "soap:Sender"), started)

    def do_POST(self):
        started = time.monotonic()
        body = self._body()
        path = self.path.split("?")[0]
        if path.startswith("/_sim/"):
            self._command(path, body, started)
        elif path.startswith("/_eco/"):
            self._echo(path, body, started)
        else:
            self._service(path, body, started)

    # ---- commands
    def _command(self, path, body, started):
        srv = self.server
        try:
            data = json.loads(body.decode("utf-8") or "{}")
            if path == "/_sim/seed":
                seed(srv.state, data)
                self._json(200, srv.state.snapshot(), started)
            elif path == "/_sim/fault":
                srv.faults.add(data)
                self._json(200, {"ok": True}, started)
            elif path == "/_sim/faults/clear":
                srv.faults.clear()
                self._json(200, {"ok": True}, started)
            elif path == "/_sim/reset":
                srv.state.reset()
                self._json(200, srv.state.snapshot(), started)
            else:
                self._json(404, {"erro": "comando desconhecido"}, started)
        except (ValueError, KeyError, TypeError) as e:
            self._json(400, {"erro": "comando inválido: %s" % e}, started)

    # ---- echo of the free-form send
    def _echo(self, path, body, started):
        kind = path[len("/_eco/"):]
        if kind not in ("soap", "env", "vazio"):
            self._soap(404, soap.fault("Eco desconhecido: %s" % kind, "soap:Sender"), started)
            return
        raw = body.decode("utf-8", errors="replace")
        if kind == "vazio":
            answer = soap.echo("", "soap")
        else:
            answer = soap.echo(raw, kind)
        self._soap(200, answer, started)

    # ---- services
    def _service(self, path, body, started):
        srv = self.server
        parts = path.strip("/").split("/")
        section = srv.table.section_name(parts[0]) if len(parts) == 2 else None
        parsed = table_mod.parse_section(section) if section else None
        key_name = parts[1] if len(parts) == 2 else ""
        if not parsed or key_name.lower() not in srv.table.keys(section):
            self._soap(404, soap.fault("Endereço desconhecido: %s" % path, "soap:Sender"), started)
            return
        service_key = key_name.split("_", 1)[0]
        service = service_key.lower()
        if service not in services.SERVICES:
            self._soap(404, soap.fault("Serviço não atendido: %s" % service_key, "soap:Sender"),
                       started)
            return
        ctype = self.headers.get("Content-Type", "")
        if "soap+xml" not in ctype.lower():
            self._soap(415, soap.fault("Content-Type application/soap+xml esperado",
                                       "soap:Sender"), started)
            return
        action = self.headers.get("SOAPAction", "")
        m = re.search(r'action\s*=\s*"?([^";]+)', ctype, re.IGNORECASE)
        if m and not action:
            action = m.group(1)
        if not services.action_matches(service, action):
            self._soap(500, soap.fault("Ação SOAP não reconhecida: %s" % action, "soap:Sender"),
                       started)
            return

        synchronous = service == "nfeautorizacao" and \
            re.search(rb"<(?:\w+:)?indSinc>\s*1\s*<", body) is not None
        fault = srv.faults.take(service, synchronous)
        kind, when = fault.get("kind", ""), fault.get("when", "before")
        if kind == "delay" and when == "before":
            time.sleep(float(fault.get("seconds", 30)))
        if kind in faults_mod.TRANSPORT and when == "before":
            self._broken(kind, "", started)
            return
        try:
            request = soap.Request(body)
        except soap.SoapError as e:
            self._soap(500, soap.fault(str(e), "soap:Sender"), started)
            return
        model, authority, environment = parsed
        ctx = services.Context(request, section, model, authority, environment, service_key,
                               self.cert_cnpj(), fault)
        handler, reject = srv.authority.handlers(service)
        try:
            if kind == "cstat" and when == "before":
                answer = reject(ctx, int(fault["cStat"]),
                                fault.get("xMotivo", "Rejeição simulada"))
            elif kind == "no-sync":
                answer = reject(ctx, 776, "Rejeição: Solicitada resposta síncrona para UF que "
                                          "não tem esse serviço (indSinc=1)")
            else:
                try:
                    answer = handler(ctx)
                except services.Rejection as r:
                    answer = reject(ctx, r.cstat, r.xmotivo)
                answer = faults_mod.rewrite(answer, fault)
        except Exception as e:  # a fault of the simulator itself: tell the test plainly
            traceback.print_exc()
            self._soap(500, soap.fault("Erro interno do simulador: %r" % e), started)
            return
        wrapper = services.SERVICES[service][2]
        if request.body_element == "consultaCadastro":
            wrapper = "consultaCadastroResult"
        response_wrapper = "nfeDistDFeInteresseResponse" if service == "nfedistribuicaodfe" \
            else None
        text = soap.envelope(wrapper, request.namespace, answer, response_wrapper)
        if kind == "delay" and when == "after":
            time.sleep(float(fault.get("seconds", 30)))
        if kind in faults_mod.TRANSPORT:
            self._broken(kind, text, started)
            return
        self._soap(200, text, started)

    def _broken(self, kind, text, started):
        if kind == "drop":
            self._drop()
        elif kind == "reset":
            self._reset()
        elif kind == "http500":
            self._soap(500, soap.fault("Falha simulada"), started)
        elif kind == "empty":
            self._soap(200, b"", started)
        elif kind == "not-xml":
            self._reply(200, "<html><body>Servico indisponivel", "text/html", started)
        elif kind == "truncated":
            whole = text or soap.envelope("nfeResultMsg", "", "<retConsStatServ>")
            self._soap(200, whole[: len(whole) // 2], started)

    def cert_cnpj(self):
        try:
            der = self.connection.getpeercert(binary_form=True)
            subject = self.connection.getpeercert().get("subject", ())
        except (AttributeError, ValueError):
            return ""
        return checks.certificate_cnpj(der, subject)


class Simulator(TlsServer):
    def __init__(self, context, port, state, checker, table):
        self.state = state
        self.table = table
        self.faults = faults_mod.Faults()
        self.authority = services.Authority(state, checker, table)
        super().__init__(context, Handler, port)


def seed(state, data):
    """Applies one seed object (see the module's text)."""
    with state.lock:
        d = state.data
        if "invoice" in data:
            inv = data["invoice"]
            key = inv["chNFe"]
            if not checks.key_digit_ok(key):
                raise ValueError("chave inválida: %s" % key)
            cstat = int(inv.get("cStat", 100))
            nprot = inv.get("nProt") or services.new_protocol(state, key[:2])
            digval = inv.get("digVal", "")
            dh = services.now_text()
            xmotivo = "Autorizado o uso da NF-e" if cstat == 100 else \
                "Autorizado o uso da NF-e, autorização fora de prazo"
            prot = ('<protNFe versao="4.00"><infProt Id="ID%s">' % nprot +
                    services.tag("tpAmb", 2) + services.tag("verAplic", services.VER_APLIC) +
                    services.tag("chNFe", key) + services.tag("dhRecbto", dh) +
                    services.tag("nProt", nprot) +
                    (services.tag("digVal", digval) if digval else "") +
                    services.tag("cStat", cstat) + services.tag("xMotivo", xmotivo) +
                    "</infProt></protNFe>")
            rec = {"cStat": cstat, "xMotivo": xmotivo, "nProt": nprot, "digVal": digval,
                   "dhRecbto": dh, "cnpj": key[6:20], "model": key[20:22], "serie": key[22:25],
                   "number": key[25:34], "xml": inv.get("xml", ""), "prot": prot,
                   "dest": inv.get("dest", "")}
            d["invoices"][key] = rec
            d["numbers"]["|".join([rec["cnpj"], rec["model"], str(int(rec["serie"])),
                                   str(int(rec["number"]))])] = key
            if rec["dest"]:
                state.add_document([rec["dest"]], "resNFe_v1.01.xsd",
                                   services.Authority.res_nfe(key, rec))
        if "registry" in data:
            entry = dict(data["registry"])
            if not entry.get("UF") or not any(entry.get(k) for k in ("CNPJ", "CPF", "IE")):
                raise ValueError("registro sem UF ou identificação")
            d["registry"].append(entry)
        if "csc" in data:
            c = data["csc"]
            d["cscs"].setdefault(str(c["raizCNPJ"])[:8], []).append(
                {"idCsc": int(c["idCsc"]), "codigoCsc": str(c["codigoCsc"]), "active": True})
        if "nsu" in data:
            d["nsu"]["last"] = max(int(data["nsu"]), d["nsu"]["last"])
        if "other_family" in data:
            # A transport document (another family) for distribution.
            who = str(data["other_family"]["cnpj"])
            state.add_document([who], "procCTe_v4.00.xsd", services.Authority.proc_cte(who))
        if "receipt_polls" in data:
            d["settings"]["receipt_polls"] = int(data["receipt_polls"])
        state.save()


def main():
    ap = argparse.ArgumentParser(description="Simulador da SEFAZ para testes")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--ca")
    ap.add_argument("--state", help="pasta do estado (JSON) e da tabela de endereços")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--lifetime", type=float, default=0, help="segundos; 0 = sem limite")
    ap.add_argument("--schemas", default=os.path.join(REPO, "schemas"))
    ap.add_argument("--services-ini", default=os.path.join(REPO, "data", TABLE_NAME))
    ap.add_argument("--no-checks", action="store_true", help="sem xmllint/xmlsec1 (medições)")
    ap.add_argument("--scenario", help="arquivo JSON com sementes e falhas")
    ap.add_argument("--demo", metavar="DIR", help="PKI de teste e estado em DIR")
    args = ap.parse_args()

    if args.demo:
        paths = pki.ensure_pki(os.path.join(args.demo, "pki"))
        args.cert, args.key, args.ca = paths["cert"], paths["key"], paths["ca"]
        args.state = args.state or os.path.join(args.demo, "estado")
    if not (args.cert and args.key and args.ca and args.state):
        ap.error("informe --cert, --key, --ca e --state, ou --demo")

    state = State(args.state)
    checker = checks.Checker(args.schemas, args.ca, os.path.join(args.state, "tmp"),
                             enabled=not args.no_checks)
    addresses = table_mod.AddressTable.from_file(args.services_ini)
    ctx = server_context(args.cert, args.key, args.ca)
    srv = Simulator(ctx, args.port, state, checker, addresses)
    port = srv.server_address[1]
    table_path = os.path.join(args.state, TABLE_NAME)
    table_mod.write_override(args.services_ini, table_path, port)
    if args.scenario:
        with open(args.scenario, "r", encoding="utf-8") as f:
            scenario = json.load(f)
        for item in scenario.get("seed", []):
            seed(state, item)
        for item in scenario.get("faults", []):
            srv.faults.add(item)
    start_in_background(srv)
    print("READY %d" % port, flush=True)
    if args.demo:
        print("TABELA %s" % table_path)
        print("PFX %s" % paths["pfx"])
        print("SENHA_ARQUIVO %s" % paths["password"])
        print("CA %s" % paths["ca"], flush=True)
    wait_until_stopped(args.lifetime, watch_stdin=False)


if __name__ == "__main__":
    threading.current_thread().name = "simulador"
    main()
