"""The services of the simulated authority: each takes the request message
and answers with the layout's message and status codes."""
import base64
import datetime
import gzip
import hashlib
import re
import time
import urllib.parse
import xml.etree.ElementTree as ET

from checks import NFE_NS, DS_NS, key_digit_ok, make_key, mod11_digit
from soap import escape

VER_APLIC = "ORVO-SIM-1.0"
NS = {"n": NFE_NS, "ds": DS_NS}

UF_CODES = {
    "RO": 11, "AC": 12, "AM": 13, "RR": 14, "PA": 15, "AP": 16, "TO": 17, "MA": 21, "PI": 22,
    "CE": 23, "RN": 24, "PB": 25, "PE": 26, "AL": 27, "SE": 28, "BA": 29, "MG": 31, "ES": 32,
    "RJ": 33, "SP": 35, "PR": 41, "SC": 42, "RS": 43, "MS": 50, "MT": 51, "GO": 52, "DF": 53,
}
UF_BY_CODE = {v: k for k, v in UF_CODES.items()}
AN_CODE = 91

MANIFESTATIONS = {"210200", "210210", "210220", "210240"}
EVENT_NAMES = {
    "110110": "Carta de Correcao", "110111": "Cancelamento",
    "110112": "Cancelamento por substituicao", "210200": "Confirmacao da Operacao",
    "210210": "Ciencia da Operacao", "210220": "Desconhecimento da Operacao",
    "210240": "Operacao nao Realizada",
}

# Service name (address-table key without version) -> request root, schema,
# answer element, answer schema (for the self-check).
SERVICES = {
    "nfestatusservico": ("consStatServ", "consStatServ_v4.00.xsd", "nfeResultMsg"),
    "nfeautorizacao": ("enviNFe", "enviNFe_v4.00.xsd", "nfeResultMsg"),
    "nferetautorizacao": ("consReciNFe", "consReciNFe_v4.00.xsd", "nfeResultMsg"),
    "nfeconsultaprotocolo": ("consSitNFe", "consSitNFe_v4.00.xsd", "nfeResultMsg"),
    "nfeinutilizacao": ("inutNFe", "inutNFe_v4.00.xsd", "nfeResultMsg"),
    "recepcaoevento": ("envEvento", "envEvento_v1.00.xsd", "nfeResultMsg"),
    "eventoepec": ("envEvento", "envEvento_v1.00.xsd", "nfeResultMsg"),
    "nfeconsultacadastro": ("ConsCad", "consCad_v2.00.xsd", "nfeResultMsg"),
    "nfedistribuicaodfe": ("distDFeInt", "distDFeInt_v1.01.xsd", "nfeDistDFeInteresseResult"),
    "administrarcscnfce": ("admCscNFCe", None, "admCscNFCeResult"),
}

# Operations a SOAP action may name for each service (compared leniently).
ACTIONS = {
    "nfestatusservico": "nfestatusserviconf", "nfeautorizacao": "nfeautorizacaolote",
    "nferetautorizacao": "nferetautorizacaolote", "nfeconsultaprotocolo": "nfeconsultanf",
    "nfeinutilizacao": "nfeinutilizacaonf", "recepcaoevento": "nferecepcaoevento",
    "eventoepec": "nferecepcaoevento", "nfeconsultacadastro": "consultacadastro",
    "nfedistribuicaodfe": "nfedistdfeinteresse", "administrarcscnfce": "admcscnfce",
}


def now_text():
    tz = datetime.timezone(datetime.timedelta(hours=-3))
    return datetime.datetime.now(tz).strftime("%Y-%m-%dT%H:%M:%S-03:00")


def text(el, path, default=""):
    if el is None:
        return default
    found = el.find("/".join("n:" + p for p in path.split("/")), NS)
    return (found.text or "").strip() if found is not None and found.text else default


def tag(name, value):
    return "<%s>%s</%s>" % (name, escape(value), name)


def action_matches(service, action):
    """A SOAP action names the service's operation: case, a "ZIP" suffix and the
    state-specific "NF" ending are not held against it."""
    if not action:
        return True
    op = action.strip().strip('"').rstrip("/").rsplit("/", 1)[-1].lower()
    if op.endswith("zip"):
        op = op[:-3]
    want = ACTIONS[service]
    return op.startswith(want) or want.startswith(op)


class Rejection(Exception):
    def __init__(self, cstat, xmotivo):
        super().__init__(xmotivo)
        self.cstat = cstat
        self.xmotivo = xmotivo


SCHEMA_FAIL = {"enviNFe": (225, "Rejeição: Falha no Schema XML do lote de NFe")}
DEFAULT_SCHEMA_FAIL = (215, "Rejeição: Falha no schema XML")
SIGNATURE_FAIL = (297, "Rejeição: Assinatura difere do calculado")
CERT_FAIL = (213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital")
ENV_FAIL = (252, "Rejeição: Ambiente informado diverge do Ambiente de recebimento")


class Context:
    """One request as the services see it."""

    def __init__(self, request, section, model, authority, environment, service_key, cert_cnpj,
                 fault=None):
        self.request = request
        self.service_key = service_key  # as the address table names it, e.g. "NfeAutorizacao"
        service = service_key.lower()
        self.section = section
        self.model = model
        self.authority = authority
        self.environment = environment
        self.service = service
        self.cert_cnpj = cert_cnpj
        self.fault = fault or {}

    @property
    def tp_amb(self):
        return "1" if self.environment == "P" else "2"

    def fault_kind(self):
        return self.fault.get("kind", "")


class Authority:
    def __init__(self, state, checker, table):
        self.state = state
        self.checker = checker
        self.table = table

    # ---- common steps
    def check_schema(self, ctx, root_name, schema):
        if ctx.request.root_name != root_name:
            raise Rejection(*SCHEMA_FAIL.get(root_name, DEFAULT_SCHEMA_FAIL))
        if schema and self.checker.schema_errors(ctx.request.message, schema):
            raise Rejection(*SCHEMA_FAIL.get(root_name, DEFAULT_SCHEMA_FAIL))

    def check_environment(self, ctx, tp_amb):
        # The simulator is a homologation authority: production is never served.
        if tp_amb != "2" or ctx.tp_amb != "2":
            raise Rejection(*ENV_FAIL)

    def check_certificate(self, ctx, cnpj):
        if not cnpj or len(cnpj) != 14 or cnpj[:8] != ctx.cert_cnpj[:8]:
            raise Rejection(*CERT_FAIL)

    def check_signed(self, ctx, raw, element):
        """The one signature of `raw` must cover `element` by its Id and verify."""
        element_id = re.search(r'<%s\b[^>]*\bId="([^"]*)"' % element, raw)
        reference = re.search(r'<(?:\w+:)?Reference\b[^>]*\bURI="#([^"]*)"', raw)
        if (not element_id or not reference or element_id.group(1) != reference.group(1)
                or not self.checker.signature_ok(_with_namespace(raw), element)):
            raise Rejection(*SIGNATURE_FAIL)

    def authority_code(self, ctx, fallback=0):
        if ctx.authority == "AN":
            return AN_CODE
        return UF_CODES.get(ctx.authority, fallback)

    def new_protocol(self, cuf):
        return new_protocol(self.state, cuf)

    def new_receipt(self, cuf):
        n = self.state.next_counter("receipt")
        return "%02d%d%012d" % (int(cuf) % 100, 1, n)

    # ---- status
    def status(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "consStatServ", "consStatServ_v4.00.xsd")
        self.check_environment(ctx, text(m, "tpAmb"))
        cuf = text(m, "cUF")
        return self._status_answer(ctx, 107, "Serviço em Operação", cuf)

    def _status_answer(self, ctx, cstat, xmotivo, cuf):
        return ('<retConsStatServ versao="4.00" xmlns="%s">' % NFE_NS + tag("tpAmb", ctx.tp_amb) +
                tag("verAplic", VER_APLIC) + tag("cStat", cstat) + tag("xMotivo", xmotivo) +
                tag("cUF", cuf or self.authority_code(ctx, 43)) + tag("dhRecbto", now_text()) +
                tag("tMed", 1) + "</retConsStatServ>")

    def status_reject(self, ctx, cstat, xmotivo):
        return self._status_answer(ctx, cstat, xmotivo, text(ctx.request.root, "cUF"))

    # ---- batch send
    def batch(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "enviNFe", "enviNFe_v4.00.xsd")
        raws = re.findall(r"<NFe[\s>].*?</NFe>", ctx.request.message, re.S)
        nfes = m.findall("n:NFe", NS)
        if not nfes or len(raws) != len(nfes):
            raise Rejection(*SCHEMA_FAIL["enviNFe"])
        for nfe in nfes:
            self.check_environment(ctx, text(nfe, "infNFe/ide/tpAmb"))
        for raw in raws:
            self.check_signed(ctx, raw, "infNFe")
        for nfe in nfes:
            self.check_certificate(ctx, text(nfe, "infNFe/emit/CNPJ"))
        cuf = text(nfes[0], "infNFe/ide/cUF")
        sync = text(m, "indSinc") == "1" and ctx.fault_kind() != "async"
        if sync and len(nfes) > 1:
            raise Rejection(452, "Rejeição: Solicitada resposta síncrona para Lote com mais de "
                                 "uma NF-e (indSinc=1)")
        with self.state.lock:
            prots = [self._authorise(ctx, nfe, raw) for nfe, raw in zip(nfes, raws)]
            if sync:
                self.state.save()
                return ('<retEnviNFe versao="4.00" xmlns="%s">' % NFE_NS +
                        tag("tpAmb", ctx.tp_amb) + tag("verAplic", VER_APLIC) +
                        tag("cStat", 104) + tag("xMotivo", "Lote processado") + tag("cUF", cuf) +
                        tag("dhRecbto", now_text()) + prots[0] + "</retEnviNFe>")
            nrec = self.new_receipt(cuf)
            self.state.data["receipts"][nrec] = {
                "polls": self.state.data["settings"].get("receipt_polls", 1),
                "cUF": cuf, "prots": prots}
            self.state.save()
        return ('<retEnviNFe versao="4.00" xmlns="%s">' % NFE_NS + tag("tpAmb", ctx.tp_amb) +
                tag("verAplic", VER_APLIC) + tag("cStat", 103) +
                tag("xMotivo", "Lote recebido com sucesso") + tag("cUF", cuf) +
                tag("dhRecbto", now_text()) + "<infRec>" + tag("nRec", nrec) + tag("tMed", 1) +
                "</infRec></retEnviNFe>")

    def batch_reject(self, ctx, cstat, xmotivo):
        cuf = text(ctx.request.root, "NFe/infNFe/ide/cUF") or self.authority_code(ctx, 43)
        return ('<retEnviNFe versao="4.00" xmlns="%s">' % NFE_NS + tag("tpAmb", ctx.tp_amb) +
                tag("verAplic", VER_APLIC) + tag("cStat", cstat) + tag("xMotivo", xmotivo) +
                tag("cUF", cuf) + tag("dhRecbto", now_text()) + "</retEnviNFe>")

    def _invoice_problem(self, ctx, nfe, key):
        inf = nfe.find("n:infNFe", NS)
        ide = inf.find("n:ide", NS)
        cnpj = text(inf, "emit/CNPJ")
        if not key_digit_ok(key):
            return 253, "Rejeição: Digito Verificador da chave de acesso composta inválida"
        dh = text(ide, "dhEmi")
        expected = make_key(text(ide, "cUF"), dh[2:4] + dh[5:7], cnpj, text(ide, "mod"),
                            text(ide, "serie"), text(ide, "nNF"), text(ide, "tpEmis"),
                            text(ide, "cNF"))
        if expected[:43] != key[:43] or text(ide, "cDV") != key[43]:
            return 502, ("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à "
                         "concatenação dos campos correspondentes")
        uf = UF_BY_CODE.get(int(text(ide, "cUF") or 0), "")
        if not ctx.authority.startswith("SVC"):
            state_section = "%s_%s_%s" % (ctx.model, uf, ctx.environment)
            if self.table.serving_section(state_section, ctx.service_key) != ctx.section:
                return 226, "Rejeição: Código da UF do Emitente diverge da UF autorizadora"
        if text(ide, "mod") == "65":
            problem = self._qrcode_problem(nfe, key, cnpj)
            if problem:
                return problem
        invoices = self.state.data["invoices"]
        if key in invoices:
            return 204, "Rejeição: Duplicidade de NF-e [nProt:%s]" % invoices[key]["nProt"]
        number_id = "|".join([cnpj, text(ide, "mod"), str(int(text(ide, "serie") or 0)),
                              str(int(text(ide, "nNF") or 0))])
        other = self.state.data["numbers"].get(number_id)
        if other and other != key:
            return 539, ("Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso "
                         "[chNFe: %s]" % other)
        if self._voided(cnpj, text(ide, "mod"), text(ide, "serie"), text(ide, "nNF")):
            return 206, "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"
        return None

    def _qrcode_problem(self, nfe, key, cnpj):
        bad = (464, "Rejeição: Código de Hash no QR-Code difere do calculado")
        qr = text(nfe, "infNFeSupl/qrCode")
        query = urllib.parse.urlsplit(qr).query
        p = urllib.parse.parse_qs(query).get("p", [""])[0]
        parts = p.split("|")
        if len(parts) < 2 or parts[1] != "2":
            return None  # only version-2 codes carry a hash under the CSC
        if len(parts) not in (5, 8) or parts[0] != key:
            return bad
        id_token, given = parts[-2], parts[-1]
        signed = "|".join(parts[:-2]) + "|"
        for csc in self.state.data["cscs"].get(cnpj[:8], []):
            if csc.get("active", True) and int(csc["idCsc"]) == int(id_token or -1):
                digest = hashlib.sha1((signed + id_token + csc["codigoCsc"]).encode("latin-1"))
                if digest.hexdigest().upper() == given.upper():
                    return None
        return bad

    def _voided(self, cnpj, model, serie, number):
        for v in self.state.data["voided"]:
            if (v["cnpj"] == cnpj and int(v["model"]) == int(model)
                    and int(v["serie"]) == int(serie) and v["first"] <= int(number) <= v["last"]):
                return True
        return False

    def _authorise(self, ctx, nfe, raw):
        inf = nfe.find("n:infNFe", NS)
        key = inf.get("Id", "")[3:]
        sig = nfe.find("ds:Signature/ds:SignedInfo/ds:Reference/ds:DigestValue", NS)
        digval = (sig.text or "").strip() if sig is not None else ""
        problem = self._invoice_problem(ctx, nfe, key)
        dh = now_text()
        if problem:
            return ('<protNFe versao="4.00"><infProt>' + tag("tpAmb", ctx.tp_amb) +
                    tag("verAplic", VER_APLIC) + tag("chNFe", key) + tag("dhRecbto", dh) +
                    (tag("digVal", digval) if digval else "") + tag("cStat", problem[0]) +
                    tag("xMotivo", problem[1]) + "</infProt></protNFe>")
        ide = inf.find("n:ide", NS)
        cuf = text(ide, "cUF")
        nprot = self.new_protocol(cuf)
        prot = ('<protNFe versao="4.00"><infProt Id="ID%s">' % nprot + tag("tpAmb", ctx.tp_amb) +
                tag("verAplic", VER_APLIC) + tag("chNFe", key) + tag("dhRecbto", dh) +
                tag("nProt", nprot) + tag("digVal", digval) + tag("cStat", 100) +
                tag("xMotivo", "Autorizado o uso da NF-e") + "</infProt></protNFe>")
        cnpj = text(inf, "emit/CNPJ")
        dest = text(inf, "dest/CNPJ") or text(inf, "dest/CPF")
        record = {
            "cStat": 100, "xMotivo": "Autorizado o uso da NF-e", "nProt": nprot,
            "digVal": digval, "dhRecbto": dh, "cnpj": cnpj, "model": text(ide, "mod"),
            "serie": text(ide, "serie"), "number": text(ide, "nNF"), "xml": raw, "prot": prot,
            "dest": dest, "xNome": text(inf, "emit/xNome"), "IE": text(inf, "emit/IE"),
            "dhEmi": text(ide, "dhEmi"), "tpNF": text(ide, "tpNF"),
            "vNF": text(inf, "total/ICMSTot/vNF"),
        }
        self.state.data["invoices"][key] = record
        self.state.data["numbers"]["|".join([cnpj, record["model"], str(int(record["serie"])),
                                             str(int(record["number"]))])] = key
        self.state.add_document([dest], "resNFe_v1.01.xsd", self.res_nfe(key, record))
        return prot

    @staticmethod
    def res_nfe(key, rec):
        who = "CNPJ" if len(rec.get("cnpj", "")) == 14 else "CPF"
        return ('<resNFe versao="1.01" xmlns="%s">' % NFE_NS + tag("chNFe", key) +
                tag(who, rec.get("cnpj", "")) + tag("xNome", rec.get("xNome") or "EMITENTE") +
                tag("IE", rec.get("IE") or "ISENTO") +
                tag("dhEmi", rec.get("dhEmi") or now_text()) +
                tag("tpNF", rec.get("tpNF") or "1") + tag("vNF", rec.get("vNF") or "0.00") +
                (tag("digVal", rec["digVal"]) if rec.get("digVal") else "") +
                tag("dhRecbto", rec.get("dhRecbto") or now_text()) + tag("nProt", rec["nProt"]) +
                tag("cSitNFe", "3" if rec.get("cancelled") else "1") + "</resNFe>")

    @staticmethod
    def proc_cte(taker):
        """A processed CT-e (model 57) of a carrier, with `taker` as its taker."""
        key = make_key(43, datetime.date.today().strftime("%y%m"), "99888777000109", 57, 1, 1, "1",
                       12345678)
        return ('<cteProc versao="4.00" xmlns="http://www.portalfiscal.inf.br/cte"><CTe>'
                '<infCte versao="4.00" Id="CTe%s">' % key +
                "<ide>" + tag("dhEmi", now_text()) + "</ide>" +
                "<emit>" + tag("CNPJ", "99888777000109") + tag("xNome", "TRANSPORTADORA") +
                "</emit><toma>" + tag("CNPJ", taker) + "</toma>"
                "<vPrest>" + tag("vTPrest", "150.00") + "</vPrest></infCte></CTe>"
                '<protCTe versao="4.00"><infProt>' + tag("chCTe", key) +
                tag("dhRecbto", now_text()) + tag("nProt", "143000000000001") +
                tag("cStat", 100) + "</infProt></protCTe></cteProc>")

    # ---- receipt query
    def receipt(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "consReciNFe", "consReciNFe_v4.00.xsd")
        self.check_environment(ctx, text(m, "tpAmb"))
        nrec = text(m, "nRec")
        with self.state.lock:
            rec = self.state.data["receipts"].get(nrec)
            if rec is None:
                return self._receipt_answer(ctx, nrec, 106, "Rejeição: Lote não localizado",
                                            self.authority_code(ctx, 43), [])
            if rec["polls"] > 0:
                rec["polls"] -= 1
                self.state.save()
                return self._receipt_answer(ctx, nrec, 105, "Lote em processamento", rec["cUF"],
                                            [])
        return self._receipt_answer(ctx, nrec, 104, "Lote processado", rec["cUF"], rec["prots"])

    def _receipt_answer(self, ctx, nrec, cstat, xmotivo, cuf, prots):
        prots = list(prots)
        if ctx.fault_kind() == "no-root-cmsg":
            prots = [p.replace("</infProt>", tag("cMsg", 200) + tag("xMsg", "Mensagem do protocolo")
                               + "</infProt>") for p in prots]
        return ('<retConsReciNFe versao="4.00" xmlns="%s">' % NFE_NS + tag("tpAmb", ctx.tp_amb) +
                tag("verAplic", VER_APLIC) + tag("nRec", nrec) + tag("cStat", cstat) +
                tag("xMotivo", xmotivo) + tag("cUF", cuf) + tag("dhRecbto", now_text()) +
                "".join(prots) + "</retConsReciNFe>")

    def receipt_reject(self, ctx, cstat, xmotivo):
        return self._receipt_answer(ctx, text(ctx.request.root, "nRec") or "000000000000000",
                                    cstat, xmotivo, self.authority_code(ctx, 43), [])

    # ---- query by key
    def query(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "consSitNFe", "consSitNFe_v4.00.xsd")
        self.check_environment(ctx, text(m, "tpAmb"))
        key = text(m, "chNFe")
        cuf = key[:2]
        with self.state.lock:
            rec = self.state.data["invoices"].get(key)
            events = list(self.state.data["events"].get(key, []))
        if rec is None:
            return self._query_answer(ctx, 217, "Rejeição: NF-e não consta na base de dados da "
                                                "SEFAZ", cuf, key, "", [])
        cancelled = any(e["tpEvento"] == "110111" and e["cStat"] in (135, 136) for e in events)
        if cancelled:
            cstat, xmotivo = 101, "Cancelamento de NF-e homologado"
        else:
            cstat, xmotivo = rec["cStat"], rec["xMotivo"]
        return self._query_answer(ctx, cstat, xmotivo, cuf, key, rec.get("prot", ""),
                                  [e["proc"] for e in events])

    def _query_answer(self, ctx, cstat, xmotivo, cuf, key, prot, procs):
        tail = "".join(procs)
        if ctx.fault_kind() == "trailing-blank" and procs:
            tail += " \r\n "
        return ('<retConsSitNFe versao="4.00" xmlns="%s">' % NFE_NS + tag("tpAmb", ctx.tp_amb) +
                tag("verAplic", VER_APLIC) + tag("cStat", cstat) + tag("xMotivo", xmotivo) +
                tag("cUF", cuf) + tag("dhRecbto", now_text()) + tag("chNFe", key) + prot + tail +
                "</retConsSitNFe>")

    def query_reject(self, ctx, cstat, xmotivo):
        key = text(ctx.request.root, "chNFe") or "0" * 44
        return self._query_answer(ctx, cstat, xmotivo, key[:2], key, "", [])

    # ---- events
    def events(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "envEvento", "envEvento_v1.00.xsd")
        raws = re.findall(r"<evento[\s>].*?</evento>", ctx.request.message, re.S)
        evs = m.findall("n:evento", NS)
        if not evs or len(raws) != len(evs):
            raise Rejection(*DEFAULT_SCHEMA_FAIL)
        for ev in evs:
            det = ev.find("n:infEvento/n:detEvento", NS)
            detail = self.checker.event_detail_schema(text(ev, "infEvento/tpEvento"))
            if detail and det is not None:
                ET.register_namespace("", NFE_NS)
                if self.checker.schema_errors(ET.tostring(det, encoding="unicode"), detail):
                    raise Rejection(*DEFAULT_SCHEMA_FAIL)
            self.check_environment(ctx, text(ev, "infEvento/tpAmb"))
        for raw in raws:
            self.check_signed(ctx, raw, "infEvento")
        for ev in evs:
            author = text(ev, "infEvento/CNPJ")
            if author:
                self.check_certificate(ctx, author)
        corgao = self.authority_code(ctx, int(text(evs[0], "infEvento/cOrgao") or 0))
        with self.state.lock:
            rets = [self._register_event(ctx, ev, raw, corgao) for ev, raw in zip(evs, raws)]
            self.state.save()
        return self._events_answer(ctx, text(m, "idLote"), corgao, 128,
                                   "Lote de Evento Processado", rets)

    def _events_answer(self, ctx, idlote, corgao, cstat, xmotivo, rets):
        return ('<retEnvEvento versao="1.00" xmlns="%s">' % NFE_NS + tag("idLote", idlote) +
                tag("tpAmb", ctx.tp_amb) + tag("verAplic", VER_APLIC) + tag("cOrgao", corgao) +
                tag("cStat", cstat) + tag("xMotivo", xmotivo) + "".join(rets) + "</retEnvEvento>")

    def events_reject(self, ctx, cstat, xmotivo):
        m = ctx.request.root
        corgao = self.authority_code(ctx, 91)
        return self._events_answer(ctx, text(m, "idLote") or "0", corgao, cstat, xmotivo, [])

    def _event_problem(self, ctx, key, tp, seq, det, corgao_sent):
        known = self.state.data["invoices"].get(key)
        registered = self.state.data["events"].get(key, [])
        if any(e["tpEvento"] == tp and e["nSeqEvento"] == seq and e["cStat"] in (135, 136)
               for e in registered):
            return 573, "Rejeição: Duplicidade de Evento"
        # Manifestations go to the national environment (cOrgao 91), the other
        # events to the authority of the key's state.
        expected = AN_CODE if ctx.authority == "AN" else int(key[:2] or 0)
        if (tp in MANIFESTATIONS) != (ctx.authority == "AN") or corgao_sent != expected:
            return 250, "Rejeição: UF diverge da UF autorizadora"
        if tp == "110111":
            if known is None:
                return 217, "Rejeição: NF-e não consta na base de dados da SEFAZ"
            if any(e["tpEvento"] == "110111" and e["cStat"] in (135, 136) for e in registered):
                return 218, "Rejeição: NF-e já está cancelada na base de dados da SEFAZ"
            if text(det, "nProt") != known["nProt"]:
                return 222, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado"
        return None

    def _register_event(self, ctx, ev, raw, corgao):
        inf = ev.find("n:infEvento", NS)
        key = text(inf, "chNFe")
        tp = text(inf, "tpEvento")
        seq = int(text(inf, "nSeqEvento") or 0)
        det = inf.find("n:detEvento", NS)
        problem = self._event_problem(ctx, key, tp, seq, det, int(text(inf, "cOrgao") or 0))
        known = self.state.data["invoices"].get(key)
        dh = now_text()
        event_id = "ID" + inf.get("Id", "")[2:]
        if problem:
            cstat, xmotivo, nprot = problem[0], problem[1], ""
        else:
            cstat = 135 if known is not None else 136
            xmotivo = ("Evento registrado e vinculado a NF-e" if cstat == 135 else
                       "Evento registrado, mas não vinculado a NF-e")
            nprot = self.new_protocol(corgao)
        dest = ""
        if known is not None:
            dest = known.get("dest", "")
        ret = ('<retEvento versao="1.00"><infEvento%s>' % (
            ' Id="ID%s"' % nprot if nprot else "") + tag("tpAmb", ctx.tp_amb) +
            tag("verAplic", VER_APLIC) + tag("cOrgao", corgao) + tag("cStat", cstat) +
            tag("xMotivo", xmotivo) + tag("chNFe", key) + tag("tpEvento", tp) +
            tag("xEvento", EVENT_NAMES.get(tp, "Evento")) + tag("nSeqEvento", seq) +
            (tag("CNPJDest", dest) if len(dest) == 14 else tag("CPFDest", dest) if dest else "") +
            tag("dhRegEvento", dh) + (tag("nProt", nprot) if nprot else "") +
            "</infEvento></retEvento>")
        if not problem:
            proc = ('<procEventoNFe versao="1.00" xmlns="%s">' % NFE_NS +
                    _with_namespace(raw) + ret + "</procEventoNFe>")
            self.state.data["events"].setdefault(key, []).append({
                "tpEvento": tp, "nSeqEvento": seq, "cStat": cstat, "nProt": nprot, "proc": proc,
                "Id": event_id})
            author = text(inf, "CNPJ") or text(inf, "CPF")
            if known is not None:
                if tp == "110111":
                    known["cancelled"] = True
                if tp in MANIFESTATIONS and known.get("xml"):
                    self.state.add_document([author], "procNFe_v4.00.xsd", self.proc_nfe(known))
                    self.state.add_document([known["cnpj"]], "resEvento_v1.01.xsd", self.res_event(
                        key, inf, dh, nprot))
                elif tp not in MANIFESTATIONS:
                    self.state.add_document([dest], "procEventoNFe_v1.00.xsd", proc)
        return ret

    @staticmethod
    def proc_nfe(rec):
        return ('<nfeProc versao="4.00" xmlns="%s">' % NFE_NS + _with_namespace(rec["xml"]) +
                rec["prot"] + "</nfeProc>")

    @staticmethod
    def res_event(key, inf, dh, nprot):
        who = "CNPJ" if text(inf, "CNPJ") else "CPF"
        tp = text(inf, "tpEvento")
        return ('<resEvento versao="1.01" xmlns="%s">' % NFE_NS +
                tag("cOrgao", text(inf, "cOrgao")) + tag(who, text(inf, who)) + tag("chNFe", key) +
                tag("dhEvento", text(inf, "dhEvento")) + tag("tpEvento", tp) +
                tag("nSeqEvento", text(inf, "nSeqEvento")) +
                tag("xEvento", EVENT_NAMES.get(tp, "Evento")) + tag("dhRecbto", dh) +
                tag("nProt", nprot) + "</resEvento>")

    # ---- voiding
    def voiding(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "inutNFe", "inutNFe_v4.00.xsd")
        inf = m.find("n:infInut", NS)
        self.check_environment(ctx, text(inf, "tpAmb"))
        raws = re.findall(r"<inutNFe[\s>].*</inutNFe>", ctx.request.message, re.S)
        self.check_signed(ctx, raws[0], "infInut")
        cnpj = text(inf, "CNPJ")
        if cnpj:
            self.check_certificate(ctx, cnpj)
        model, serie = text(inf, "mod"), text(inf, "serie")
        first, last = int(text(inf, "nNFIni")), int(text(inf, "nNFFin"))
        with self.state.lock:
            for v in self.state.data["voided"]:
                if (v["cnpj"] == cnpj and int(v["model"]) == int(model) and
                        int(v["serie"]) == int(serie) and first <= v["last"] and
                        v["first"] <= last):
                    return self._voiding_answer(ctx, inf, 563, "Rejeição: Já existe pedido de "
                                                "Inutilização com a mesma faixa de inutilização",
                                                "")
            if last < first:
                return self._voiding_answer(ctx, inf, 242, "Rejeição: Número inicial maior que "
                                            "o número final", "")
            nprot = self.new_protocol(text(inf, "cUF"))
            self.state.data["voided"].append({
                "cnpj": cnpj, "model": model, "serie": serie, "first": first, "last": last,
                "year": text(inf, "ano"), "nProt": nprot})
            self.state.save()
        return self._voiding_answer(ctx, inf, 102, "Inutilização de número homologado", nprot)

    def _voiding_answer(self, ctx, inf, cstat, xmotivo, nprot):
        fields = tag("tpAmb", ctx.tp_amb) + tag("verAplic", VER_APLIC) + tag("cStat", cstat) + \
            tag("xMotivo", xmotivo) + tag("cUF", text(inf, "cUF") or self.authority_code(ctx, 43))
        if nprot:
            who = "CNPJ" if text(inf, "CNPJ") else "CPF"
            fields += (tag("ano", text(inf, "ano")) + tag(who, text(inf, who)) +
                       tag("mod", text(inf, "mod")) + tag("serie", text(inf, "serie")) +
                       tag("nNFIni", text(inf, "nNFIni")) + tag("nNFFin", text(inf, "nNFFin")) +
                       tag("dhRecbto", now_text()) + tag("nProt", nprot))
        else:
            fields += tag("dhRecbto", now_text())
        return ('<retInutNFe versao="4.00" xmlns="%s"><infInut%s>' % (
            NFE_NS, ' Id="ID%s"' % nprot if nprot else "") + fields + "</infInut></retInutNFe>")

    def voiding_reject(self, ctx, cstat, xmotivo):
        inf = ctx.request.root.find("n:infInut", NS) if ctx.request.root is not None else None
        return self._voiding_answer(ctx, inf, cstat, xmotivo, "")

    # ---- registry
    def registry(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "ConsCad", "consCad_v2.00.xsd")
        uf = text(m, "infCons/UF")
        ident = {k: text(m, "infCons/" + k) for k in ("IE", "CNPJ", "CPF")}
        asked = [(k, v) for k, v in ident.items() if v]
        with self.state.lock:
            found = [r for r in self.state.data["registry"]
                     if r.get("UF", "") == uf and all(r.get(k, "") == v for k, v in asked)]
        if not found:
            return self._registry_answer(uf, ident, 259, "Rejeição: CNPJ da consulta não "
                                         "cadastrado como contribuinte na UF", [])
        cstat = 111 if len(found) == 1 else 112
        xmotivo = ("Consulta cadastro com uma ocorrência" if cstat == 111 else
                   "Consulta cadastro com mais de uma ocorrência")
        return self._registry_answer(uf, ident, cstat, xmotivo, found)

    def _registry_answer(self, uf, ident, cstat, xmotivo, records):
        asked = "".join(tag(k, v) for k, v in ident.items() if v)
        items = ""
        for r in records:
            items += "<infCad>" + tag("IE", r.get("IE", "ISENTO"))
            if r.get("CNPJ"):
                items += tag("CNPJ", r["CNPJ"])
            elif r.get("CPF"):
                items += tag("CPF", r["CPF"])
            items += tag("UF", r.get("UF", uf)) + tag("cSit", r.get("cSit", 1))
            items += tag("indCredNFe", r.get("indCredNFe", 1))
            items += tag("indCredCTe", r.get("indCredCTe", 4))
            items += tag("xNome", r.get("xNome", "CONTRIBUINTE"))
            for k in ("xFant", "xRegApur", "CNAE", "dIniAtiv", "dUltSit", "dBaixa", "IEUnica",
                      "IEAtual"):
                if r.get(k):
                    items += tag(k, r[k])
            if r.get("xLgr"):
                address = ("xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "CEP")
                items += "<ender>" + "".join(tag(k, r[k]) for k in address if r.get(k)) + "</ender>"
            items += "</infCad>"
        return ('<retConsCad versao="2.00" xmlns="%s"><infCons>' % NFE_NS +
                tag("verAplic", VER_APLIC) + tag("cStat", cstat) + tag("xMotivo", xmotivo) +
                tag("UF", uf or "RS") + asked + tag("dhCons", now_text()) +
                tag("cUF", UF_CODES.get(uf, 43)) + items + "</infCons></retConsCad>")

    def registry_reject(self, ctx, cstat, xmotivo):
        m = ctx.request.root
        uf = text(m, "infCons/UF")
        ident = {k: text(m, "infCons/" + k) for k in ("IE", "CNPJ", "CPF")}
        return self._registry_answer(uf, ident, cstat, xmotivo, [])

    # ---- distribution
    def distribution(self, ctx):
        m = ctx.request.root
        self.check_schema(ctx, "distDFeInt", "distDFeInt_v1.01.xsd")
        self.check_environment(ctx, text(m, "tpAmb"))
        who = text(m, "CNPJ") or text(m, "CPF")
        if len(who) == 14:
            self.check_certificate(ctx, who)
        with self.state.lock:
            nsu = self.state.data["nsu"]
            mine = [d for d in nsu["docs"] if d["cnpj"] == who]
            max_nsu = nsu["last"]
        if m.find("n:distNSU", NS) is not None:
            after = int(text(m, "distNSU/ultNSU") or 0)
            docs = [d for d in mine if d["nsu"] > after][:50]
        elif m.find("n:consNSU", NS) is not None:
            wanted = int(text(m, "consNSU/NSU") or 0)
            docs = [d for d in mine if d["nsu"] == wanted]
        else:
            key = text(m, "consChNFe/chNFe")
            docs = [d for d in mine if ("<chNFe>%s</chNFe>" % key) in d["xml"] or
                    ('Id="NFe%s"' % key) in d["xml"]]
        if not docs:
            return self._dist_answer(ctx, 137, "Nenhum documento localizado",
                                     int(text(m, "distNSU/ultNSU") or 0), max_nsu, [])
        last = max(d["nsu"] for d in docs)
        return self._dist_answer(ctx, 138, "Documento localizado", last, max_nsu, docs)

    def _dist_answer(self, ctx, cstat, xmotivo, ult, max_nsu, docs):
        items = ""
        for d in docs:
            xml = d["xml"]
            if ctx.fault_kind() == "dotdot-id":
                xml = re.sub(r"<chNFe>\d{44}</chNFe>", "<chNFe>../../../etc/passwd</chNFe>", xml)
                xml = re.sub(r'Id="(ID|NFe)(\d+)"', r'Id="\1../../\2"', xml)
            packed = base64.b64encode(gzip.compress(xml.encode("utf-8"), mtime=0)).decode()
            items += '<docZip NSU="%015d" schema="%s">%s</docZip>' % (d["nsu"], d["schema"],
                                                                      packed)
        return ('<retDistDFeInt versao="1.01" xmlns="%s">' % NFE_NS + tag("tpAmb", ctx.tp_amb) +
                tag("verAplic", VER_APLIC) + tag("cStat", cstat) + tag("xMotivo", xmotivo) +
                tag("dhResp", now_text()) + tag("ultNSU", "%015d" % ult) +
                tag("maxNSU", "%015d" % max_nsu) +
                ("<loteDistDFeInt>%s</loteDistDFeInt>" % items if items else "") +
                "</retDistDFeInt>")

    def distribution_reject(self, ctx, cstat, xmotivo):
        return self._dist_answer(ctx, cstat, xmotivo, 0, self.state.data["nsu"]["last"], [])

    # ---- CSC administration
    def csc(self, ctx):
        m = ctx.request.root
        if ctx.request.root_name != "admCscNFCe" or not re.fullmatch(
                r"[123]", text(m, "indOp")) or not re.fullmatch(r"\d{8}", text(m, "raizCNPJ")):
            raise Rejection(*DEFAULT_SCHEMA_FAIL)
        header = ctx.request.header
        if not re.fullmatch(r"\d{2}", header.get("cUF", "")) or header.get(
                "versaoDados") != m.get("versao"):
            raise Rejection(*DEFAULT_SCHEMA_FAIL)
        self.check_environment(ctx, text(m, "tpAmb"))
        op, raiz = text(m, "indOp"), text(m, "raizCNPJ")
        if raiz != ctx.cert_cnpj[:8]:
            raise Rejection(*CERT_FAIL)
        with self.state.lock:
            codes = self.state.data["cscs"].setdefault(raiz, [])
            active = [c for c in codes if c.get("active", True)]
            if op == "1":
                if not active:
                    return self._csc_answer(ctx, op, 154, "Rejeição: Não existe CSC ativo para "
                                            "o contribuinte", [])
                return self._csc_answer(ctx, op, 150, "Consulta de CSC realizada com sucesso",
                                        active)
            if op == "2":
                if len(active) >= 2:
                    return self._csc_answer(ctx, op, 149, "Rejeição: Contribuinte já possui "
                                            "dois CSC ativos", [])
                new_id = max([int(c["idCsc"]) for c in codes] + [0]) + 1
                code = hashlib.sha256(("%s-%d-%f" % (raiz, new_id, time.time())).encode()
                                      ).hexdigest()[:36].upper()
                created = {"idCsc": new_id, "codigoCsc": code, "active": True}
                codes.append(created)
                self.state.save()
                return self._csc_answer(ctx, op, 151, "Novo CSC gerado com sucesso", [created])
            wanted_id = int(text(m, "dadosCsc/idCsc") or 0)
            wanted = text(m, "dadosCsc/codigoCsc")
            for c in active:
                if int(c["idCsc"]) == wanted_id and c["codigoCsc"] == wanted:
                    c["active"] = False
                    self.state.save()
                    return self._csc_answer(ctx, op, 152, "CSC revogado com sucesso", [c])
            return self._csc_answer(ctx, op, 154, "Rejeição: CSC informado não confere com "
                                    "CSC ativo", [])

    def _csc_answer(self, ctx, op, cstat, xmotivo, codes):
        items = "".join("<dadosCsc>" + tag("idCsc", "%06d" % int(c["idCsc"])) +
                        tag("codigoCsc", c["codigoCsc"]) + "</dadosCsc>" for c in codes)
        return ('<retAdmCscNFCe versao="1.00" xmlns="%s">' % NFE_NS + tag("tpAmb", ctx.tp_amb) +
                tag("indOp", op) + tag("cStat", cstat) + tag("xMotivo", xmotivo) + items +
                "</retAdmCscNFCe>")

    def csc_reject(self, ctx, cstat, xmotivo):
        return self._csc_answer(ctx, text(ctx.request.root, "indOp") or "1", cstat, xmotivo, [])

    # ---- dispatch
    def handlers(self, service):
        return {
            "nfestatusservico": (self.status, self.status_reject),
            "nfeautorizacao": (self.batch, self.batch_reject),
            "nferetautorizacao": (self.receipt, self.receipt_reject),
            "nfeconsultaprotocolo": (self.query, self.query_reject),
            "nfeinutilizacao": (self.voiding, self.voiding_reject),
            "recepcaoevento": (self.events, self.events_reject),
            "eventoepec": (self.events, self.events_reject),
            "nfeconsultacadastro": (self.registry, self.registry_reject),
            "nfedistribuicaodfe": (self.distribution, self.distribution_reject),
            "administrarcscnfce": (self.csc, self.csc_reject),
        }[service]


def new_protocol(state, cuf):
    """15 digits: 1, the state code, the year's two digits and a sequence."""
    n = state.next_counter("prot")
    return "1%02d%02d%010d" % (int(cuf) % 100, datetime.date.today().year % 100, n % 10**10)


def _with_namespace(raw):
    head_end = raw.index(">")
    head = raw[:head_end]
    if "xmlns=" in head:
        return raw
    closing = "/" if head.endswith("/") else ""
    return head.rstrip("/") + ' xmlns="%s"' % NFE_NS + closing + raw[head_end:]


def other_key(key):
    """A valid key that differs from `key` in its random code."""
    base = key[:35] + "%08d" % ((int(key[35:43] or 0) + 1) % 100000000)
    return base + str(mod11_digit(base))
