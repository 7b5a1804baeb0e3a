#!/usr/bin/env python3
"""Self-check of the authority simulator: hand-made requests, valid under the
official schemas and signed with xmlsec1 where the layout signs, sent over
TLS with a client certificate; every answer is validated against its official
answer schema where ./schemas has one.

    python3 selfcheck.py [--schemas DIR] [unittest options]
"""
import argparse
import atexit
import base64
import gzip
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import pki  # noqa: E402
import sample_messages as sm  # noqa: E402
from checks import mod11_digit  # noqa: E402

SCHEMAS = os.path.abspath(os.path.join(HERE, "..", "..", "schemas"))
WSDL = "http://www.portalfiscal.inf.br/nfe/wsdl/"


class Pki:
    """The simulator's PKI, a second taxpayer of the same CA and a stranger
    whose certificate comes from another CA."""

    def __init__(self, folder):
        self.paths = pki.ensure_pki(os.path.join(folder, "pki"))
        self.client = (self.paths["client_cert"], self.paths["client_key"])
        self.other_taxpayer = pki.issue_client(os.path.join(folder, "pki"), "outro",
                                               "55666777000190")
        self.recipient = pki.issue_client(os.path.join(folder, "pki"), "destinatario",
                                          sm.DEST_CNPJ)
        stranger = pki.ensure_pki(os.path.join(folder, "estranha"))
        self.stranger = (stranger["client_cert"], stranger["client_key"])


_SHARED = {}


def shared_pki():
    """One PKI for the whole run (key generation is the costly part)."""
    if "pki" not in _SHARED:
        folder = tempfile.mkdtemp(prefix="orvo-selfcheck-pki-")
        atexit.register(shutil.rmtree, folder, True)
        _SHARED["pki"] = Pki(folder)
    return _SHARED["pki"]


class Running:
    """One simulator process."""

    def __init__(self, keys, state_dir, *extra):
        p = keys.paths
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "simulador.py"), "--cert", p["cert"], "--key",
             p["key"], "--ca", p["ca"], "--state", state_dir, "--schemas", SCHEMAS,
             "--lifetime", "600"] + list(extra), stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("READY "):
            self.proc.kill()
            raise RuntimeError("simulador não iniciou: %r" % line)
        self.port = int(line.split()[1])
        self.state_dir = state_dir
        self.keys = keys

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()

    def context(self, cert=None):
        ctx = ssl.create_default_context(cafile=self.keys.paths["ca"])
        if cert is not False:
            ctx.load_cert_chain(*(cert or self.keys.client))
        return ctx

    def raw(self, method, path, body=b"", headers=None, cert=None, timeout=30):
        conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=timeout,
                                           context=self.context(cert))
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, dict(resp.getheaders()), resp.read()
        finally:
            conn.close()

    def post(self, section, key, message, body_element="nfeDadosMsg", wsdl=None, action=None,
             cert=None, header="", ctype="application/soap+xml; charset=utf-8", timeout=30):
        ns = WSDL + (wsdl or key.split("_")[0] + "4")
        envelope = (
            '<soap12:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            'xmlns:soap12="http://www.w3.org/2003/05/soap-envelope">%s<soap12:Body>'
            '<%s xmlns="%s">%s</%s></soap12:Body></soap12:Envelope>' % (
                header and "<soap12:Header><nfeCabecMsg xmlns=\"%s\">%s</nfeCabecMsg>"
                "</soap12:Header>" % (ns, header), body_element, ns, message, body_element))
        headers = {"Content-Type": ctype}
        if action:
            headers["SOAPAction"] = '"%s"' % action
        return self.raw("POST", "/%s/%s" % (section, key), envelope.encode("utf-8"), headers,
                        cert, timeout)

    def command(self, name, obj):
        status, _, body = self.raw("POST", "/_sim/" + name, json.dumps(obj).encode())
        if status != 200:
            raise AssertionError("comando %s recusado: %s" % (name, body))
        return json.loads(body)

    def state(self):
        return json.loads(self.raw("GET", "/_sim/state")[2])


def result(body, wrapper="nfeResultMsg"):
    """The answer message inside the answer element of a SOAP reply."""
    text = body.decode("utf-8")
    assert text.startswith('<?xml version="1.0" encoding="utf-8"?><soap:Envelope'), text[:200]
    m = re.search(r"<%s xmlns=\"[^\"]+\">(.*)</%s>" % (wrapper, wrapper), text, re.S)
    assert m, text
    return m.group(1)


def field(xml, name):
    m = re.search(r"<%s>([^<]*)</%s>" % (name, name), xml)
    return m.group(1) if m else None


def all_fields(xml, name):
    return re.findall(r"<%s>([^<]*)</%s>" % (name, name), xml)


class SimulatorCase(unittest.TestCase):
    work = None
    keys = None
    sim = None
    _number = 100

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="orvo-selfcheck-")
        cls.keys = shared_pki()
        cls.sim = Running(cls.keys, os.path.join(cls.work, "estado"))

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def next_number(self):
        SimulatorCase._number += 1
        return SimulatorCase._number

    def signed(self, xml, element, cert=None):
        cert_pem, key_pem = cert or self.keys.client
        return sm.sign(xml, element, key_pem, cert_pem, self.work)

    def assertValid(self, xml, schema):
        path = os.path.join(self.work, "resposta.xml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(xml)
        r = subprocess.run(["xmllint", "--noout", "--nonet", "--schema",
                            os.path.join(SCHEMAS, schema), path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr + xml)

    def send_invoice(self, nfe_xml, sync=True, section="NFe_RS_H", cert=None):
        status, headers, body = self.post_batch(sm.batch([nfe_xml], sync=sync), section, cert)
        self.assertEqual(status, 200, body)
        answer = result(body)
        self.assertValid(answer, "retEnviNFe_v4.00.xsd")
        return answer

    def post_batch(self, message, section="NFe_RS_H", cert=None):
        return self.sim.post(section, "NfeAutorizacao_4.00", message,
                             action=WSDL + "NFeAutorizacao4/nfeAutorizacaoLote", cert=cert)

    def authorised(self, model=55, **kw):
        """Key, nProt, digVal of a freshly authorised invoice."""
        key, xml = sm.invoice(self.next_number(), model=model, **kw)
        signed = self.signed(xml, "infNFe")
        answer = self.send_invoice(signed)
        self.assertEqual(field(answer, "cStat"), "104", answer)
        self.assertEqual(all_fields(answer, "cStat")[1], "100", answer)
        return key, field(answer, "nProt"), field(signed, "DigestValue"), signed

    def send_events(self, events, section="NFe_RS_H", key="RecepcaoEvento_4.00", cert=None):
        status, _, body = self.sim.post(section, key, sm.event_batch(events),
                                        wsdl="NFeRecepcaoEvento4", cert=cert)
        self.assertEqual(status, 200, body)
        answer = result(body)
        self.assertValid(answer, "retEnvEvento_v1.00.xsd")
        return answer


class Transport(SimulatorCase):
    def test_no_client_certificate_or_one_of_another_ca_is_refused_at_the_handshake(self):
        for cert in (False, self.keys.stranger):
            with self.subTest(cert=cert):
                with self.assertRaises((ssl.SSLError, ConnectionError, OSError)):
                    self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", sm.status(), cert=cert)

    def test_tls_below_1_2_is_refused(self):
        ctx = self.sim.context()
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
        with self.assertRaises((ssl.SSLError, OSError)):
            with socket.create_connection(("127.0.0.1", self.sim.port), timeout=10) as s:
                with ctx.wrap_socket(s, server_hostname="localhost"):
                    pass

    def test_override_table_points_every_address_at_the_simulator_and_keeps_the_rest(self):
        with open(os.path.join(self.sim.state_dir, "OrvoNFeServicos.ini"), "rb") as f:
            table = f.read().decode("latin-1")
        self.assertNotIn("\n", table.replace("\r\n", ""))
        base = "https://127.0.0.1:%d/" % self.sim.port
        self.assertIn("NfeAutorizacao_4.00=%sNFe_SVRS_H/NfeAutorizacao_4.00" % base, table)
        self.assertIn("NFeDistribuicaoDFe_1.01=%sNFe_AN_H/NFeDistribuicaoDFe_1.01" % base, table)
        self.assertIn("[NFe_AC_H]\r\nUsar=NFe_SVRS_H\r\n", table)
        self.assertIn("SoapAction=SOAP_V4_BA", table)
        self.assertTrue(re.search(r"\[NFCe_BA_H\][^\[]*URL-QRCode=http://hnfe", table),
                        "página do QR Code da BA perdida")
        self.assertIn("[SOAP_V4_BA]", table)
        addresses = re.findall(r"^[^;=\[\r\n]+=(https?://[^\r\n]+)\r$", table, re.M)
        routed = [a for a in addresses if a.startswith(base)]
        self.assertGreater(len(routed), 300)
        for a in addresses:
            if not a.startswith(base) and not a.startswith(WSDL):
                # Only the NFC-e page addresses (and the companion sections'
                # namespaces) stay as published.
                self.assertTrue(re.search(r"URL-(QRCode|ConsultaNFCe)[^=\r\n]*=%s" % re.escape(a),
                                          table), "endereço não desviado: " + a)

    def test_unknown_endpoint_wrong_action_or_content_type_get_a_soap_fault(self):
        status, _, body = self.sim.post("NFe_XX_H", "NfeStatusServico_4.00", sm.status())
        self.assertEqual(status, 404)
        self.assertIn(b"soap:Fault", body)
        status, _, body = self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", sm.status(),
                                        action=WSDL + "NFeStatusServico4/nfeConsultaNF")
        self.assertEqual(status, 500)
        self.assertIn(b"soap:Fault", body)
        status, _, _ = self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", sm.status(),
                                     ctype="text/xml; charset=utf-8")
        self.assertEqual(status, 415)


class Status(SimulatorCase):
    def test_in_operation_with_the_program_headers(self):
        for ctype, action in (
                ("application/soap+xml; charset=utf-8", None),
                ("application/soap+xml; charset=utf-8; charset=utf-8",
                 WSDL + "NFeStatusServico4/NFESTATUSSERVICONF"),
                ('application/soap+xml; charset=utf-8; action="%s"' % (
                    WSDL + "NFeStatusServico4/nfeStatusServicoNF"), None)):
            with self.subTest(ctype=ctype, action=action):
                status, headers, body = self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00",
                                                      sm.status(), ctype=ctype, action=action)
                self.assertEqual(status, 200, body)
                self.assertRegex(headers.get("X-Tempo-Processamento", ""), r"^\d+\.\d ms$")
                answer = result(body)
                self.assertValid(answer, "retConsStatServ_v4.00.xsd")
                self.assertEqual(field(answer, "cStat"), "107")
                self.assertTrue(field(answer, "dhRecbto").endswith("-03:00"))

    def test_production_and_broken_schema_are_rejected(self):
        answer = result(self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00",
                                      sm.status(tp_amb=1))[2])
        self.assertEqual(field(answer, "cStat"), "252")
        self.assertValid(answer, "retConsStatServ_v4.00.xsd")
        broken = sm.status().replace("<xServ>STATUS</xServ>", "<xServ>OUTRO</xServ>")
        answer = result(self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", broken)[2])
        self.assertEqual(field(answer, "cStat"), "215")
        self.assertValid(answer, "retConsStatServ_v4.00.xsd")


class Invoices(SimulatorCase):
    def test_synchronous_send_authorises_with_protocol_and_received_digest(self):
        key, xml = sm.invoice(self.next_number())
        signed = self.signed(xml, "infNFe")
        answer = self.send_invoice(signed)
        self.assertEqual(field(answer, "cStat"), "104")
        self.assertEqual(field(answer, "chNFe"), key)
        self.assertEqual(all_fields(answer, "cStat")[1], "100")
        self.assertRegex(field(answer, "nProt"), r"^\d{15}$")
        self.assertEqual(field(answer, "digVal"), field(signed, "DigestValue"))
        self.assertRegex(field(answer, "dhRecbto"), r"-03:00$")

    def test_rejections_of_the_whole_batch(self):
        key, xml = sm.invoice(self.next_number())
        signed = self.signed(xml, "infNFe")
        tampered = signed.replace("<vProd>10.00</vProd>", "<vProd>11.00</vProd>", 1)
        broken = signed.replace("<natOp>VENDA</natOp>", "")
        _, other_xml = sm.invoice(self.next_number(), cnpj="55666777000190")
        cases = [
            ("schema", sm.batch([broken]), None, "225"),
            ("assinatura", sm.batch([tampered]), None, "297"),
            ("assinatura de outro elemento",
             sm.batch([re.sub(r'URI="#NFe\d+"', 'URI="#NFe%s"' % ("1" * 44), signed)]), None,
             "297"),
            ("certificado de outro contribuinte", sm.batch([signed]), self.keys.other_taxpayer,
             "213"),
            ("emitente alheio ao certificado", sm.batch([self.signed(other_xml, "infNFe")]),
             None, "213"),
            ("ambiente", sm.batch([self.signed(xml.replace("<tpAmb>2</tpAmb>",
                                                             "<tpAmb>1</tpAmb>"), "infNFe")]),
             None, "252"),
        ]
        for name, message, cert, cstat in cases:
            with self.subTest(name):
                status, _, body = self.post_batch(message, cert=cert)
                answer = result(body)
                self.assertEqual(field(answer, "cStat"), cstat, answer)
                self.assertNotIn("<protNFe", answer)
                self.assertValid(answer, "retEnviNFe_v4.00.xsd")
        # None of them left a trace: the invoice is still unknown.
        answer = result(self.sim.post("NFe_SVRS_H", "NfeConsultaProtocolo_4.00", sm.query(key),
                                      wsdl="NFeConsultaProtocolo4")[2])
        self.assertEqual(field(answer, "cStat"), "217")

    def test_rejections_of_one_invoice(self):
        n = self.next_number()
        good_key, xml = sm.invoice(n, cnf=11111111)
        self.send_invoice(self.signed(xml, "infNFe"))
        bad_digit = good_key[:43] + str((int(good_key[43]) + 1) % 10)
        n2 = self.next_number()
        real, _ = sm.invoice(n2)
        wrong_field = real[:35] + "99999999"
        wrong_field += str(mod11_digit(wrong_field))
        cases = [
            ("dígito", sm.invoice(n2, key=bad_digit)[1], "253", None),
            ("chave x campos", sm.invoice(n2, key=wrong_field)[1], "502", None),
            ("UF fora da rota", sm.invoice(self.next_number(), cuf=35)[1], "226", None),
            ("duplicidade", xml, "204", None),
            ("mesmo número, outra chave", sm.invoice(n, cnf=22222222)[1], "539", good_key),
        ]
        for name, nfe, cstat, in_motivo in cases:
            with self.subTest(name):
                answer = self.send_invoice(self.signed(nfe, "infNFe"))
                self.assertEqual(field(answer, "cStat"), "104")
                self.assertEqual(all_fields(answer, "cStat")[1], cstat, answer)
                self.assertIsNone(field(answer, "nProt"))
                if in_motivo:
                    self.assertIn(in_motivo, all_fields(answer, "xMotivo")[1])

    def test_state_routing_follows_usar_and_own_sections(self):
        # RS has its own section: its invoices are not served by SVRS, and an
        # SVRS state is not served by the RS endpoint.
        key, xml = sm.invoice(self.next_number(), cuf=12)
        answer = self.send_invoice(self.signed(xml, "infNFe"), section="NFe_RS_H")
        self.assertEqual(all_fields(answer, "cStat")[1], "226")
        answer = self.send_invoice(self.signed(xml, "infNFe"), section="NFe_SVRS_H")
        self.assertEqual(all_fields(answer, "cStat")[1], "100")

    def test_asynchronous_send_with_receipt_polls_and_zipped_body(self):
        self.sim.command("seed", {"receipt_polls": 2})
        try:
            nfes = []
            keys = []
            for _ in range(2):
                key, xml = sm.invoice(self.next_number())
                keys.append(key)
                nfes.append(self.signed(xml, "infNFe"))
            packed = base64.b64encode(gzip.compress(
                ('<?xml version="1.0" encoding="UTF-8"?>' + sm.batch(nfes, sync=False)).encode(
                    "utf-8"))).decode()
            status, _, body = self.sim.post(
                "NFe_RS_H", "NfeAutorizacao_4.00", packed, body_element="nfeDadosMsgZip",
                action=WSDL + "NFeAutorizacao4/nfeAutorizacaoLoteZIP")
            answer = result(body)
            self.assertValid(answer, "retEnviNFe_v4.00.xsd")
            self.assertEqual(field(answer, "cStat"), "103")
            nrec = field(answer, "nRec")
            self.assertRegex(nrec, r"^\d{15}$")
            self.assertEqual(field(answer, "tMed"), "1")
            seen = []
            for _ in range(3):
                answer = result(self.sim.post("NFe_RS_H", "NfeRetAutorizacao_4.00",
                                              sm.receipt(nrec))[2])
                self.assertValid(answer, "retConsReciNFe_v4.00.xsd")
                seen.append(field(answer, "cStat"))
            self.assertEqual(seen, ["105", "105", "104"])
            self.assertEqual(all_fields(answer, "chNFe"), keys)
            self.assertEqual(all_fields(answer, "cStat")[1:], ["100", "100"])
            answer = result(self.sim.post("NFe_RS_H", "NfeRetAutorizacao_4.00",
                                          sm.receipt("431999999999999"))[2])
            self.assertEqual(field(answer, "cStat"), "106")
            self.assertValid(answer, "retConsReciNFe_v4.00.xsd")
        finally:
            self.sim.command("seed", {"receipt_polls": 1})

    def test_nfce_qrcode_hash_is_checked_against_the_seeded_csc(self):
        self.sim.command("seed", {"csc": {"raizCNPJ": "11222333", "idCsc": 1,
                                          "codigoCsc": "CSC-SELFCHECK-0001"}})
        for csc, expected in (("CSC-SELFCHECK-0001", "100"), ("OUTRO-CSC", "464")):
            with self.subTest(csc=csc):
                n = self.next_number()
                key = sm.invoice(n, model=65)[0]
                _, xml = sm.invoice(n, model=65, supl=sm.qrcode_supl(key, 1, csc))
                status, _, body = self.sim.post("NFCe_RS_H", "NfeAutorizacao_4.00",
                                                sm.batch([self.signed(xml, "infNFe")]))
                answer = result(body)
                self.assertEqual(all_fields(answer, "cStat")[1], expected, answer)


class QueryAndEvents(SimulatorCase):
    def query(self, key):
        status, _, body = self.sim.post("NFe_RS_H", "NfeConsultaProtocolo_4.00", sm.query(key),
                                        wsdl="NFeConsultaProtocolo4")
        answer = result(body)
        self.assertValid(answer, "retConsSitNFe_v4.00.xsd")
        return answer

    def test_query_cancellation_and_repeated_event(self):
        key, nprot, digval, _ = self.authorised()
        answer = self.query(key)
        self.assertEqual(field(answer, "cStat"), "100")
        self.assertEqual(field(answer, "nProt"), nprot)
        self.assertEqual(self.query(sm.invoice(99999)[0]).count("<cStat>217</cStat>"), 1)

        wrong = self.signed(sm.event(key, "110111", 1, sm.cancellation_detail("143000000000000")),
                            "infEvento")
        answer = self.send_events([wrong])
        self.assertEqual(all_fields(answer, "cStat"), ["128", "222"])

        cancel = self.signed(sm.event(key, "110111", 1, sm.cancellation_detail(nprot)),
                             "infEvento")
        answer = self.send_events([cancel])
        self.assertEqual(all_fields(answer, "cStat"), ["128", "135"])
        self.assertRegex(all_fields(answer, "nProt")[0], r"^\d{15}$")
        answer = self.send_events([cancel])
        self.assertEqual(all_fields(answer, "cStat"), ["128", "573"])

        answer = self.query(key)
        self.assertEqual(field(answer, "cStat"), "101")
        self.assertIn("<protNFe", answer)
        self.assertEqual(answer.count("<procEventoNFe"), 1)
        self.assertIn("<tpEvento>110111</tpEvento>", answer)

    def test_event_rejections_and_routing(self):
        key, nprot, _, _ = self.authorised()
        unknown = sm.invoice(99998)[0]
        cases = [
            ("cancelamento de chave desconhecida", "NFe_RS_H",
             sm.event(unknown, "110111", 1, sm.cancellation_detail(nprot)), "217"),
            ("carta de correção", "NFe_RS_H",
             sm.event(key, "110110", 1, sm.correction_detail()), "135"),
            ("manifestação fora do AN", "NFe_RS_H",
             sm.event(key, "210210", 1, sm.manifestation_detail(), cnpj=sm.DEST_CNPJ), "250"),
        ]
        for name, section, ev, cstat in cases:
            with self.subTest(name):
                cert = self.keys.recipient if "<CNPJ>%s" % sm.DEST_CNPJ in ev else None
                answer = self.send_events([self.signed(ev, "infEvento", cert)], section=section,
                                          cert=cert)
                self.assertEqual(all_fields(answer, "cStat")[1], cstat, answer)
        tampered = self.signed(sm.event(key, "110110", 2, sm.correction_detail()), "infEvento")
        tampered = tampered.replace("endereco", "ENDERECO")
        answer = self.send_events([tampered])
        self.assertEqual(all_fields(answer, "cStat"), ["297"])
        answer = self.send_events([self.signed(sm.event(key, "110110", 3, sm.correction_detail()),
                                               "infEvento")], cert=self.keys.other_taxpayer)
        self.assertEqual(all_fields(answer, "cStat"), ["213"])


class Commands(SimulatorCase):
    def test_seeded_invoice_is_known_and_state_is_returned(self):
        key = sm.invoice(self.next_number())[0]
        state = self.sim.command("seed", {"invoice": {"chNFe": key, "cStat": 150}})
        self.assertIn(key, state["invoices"])
        answer = result(self.sim.post("NFe_RS_H", "NfeConsultaProtocolo_4.00", sm.query(key),
                                      wsdl="NFeConsultaProtocolo4")[2])
        self.assertEqual(field(answer, "cStat"), "150")
        self.assertValid(answer, "retConsSitNFe_v4.00.xsd")
        self.assertEqual(self.sim.state()["invoices"][key]["nProt"], field(answer, "nProt"))
        status, _, _ = self.sim.raw("POST", "/_sim/seed", b'{"invoice": {"chNFe": "123"}}')
        self.assertEqual(status, 400)

    def test_transport_faults_for_the_next_requests(self):
        def status_call():
            return self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", sm.status(), timeout=5)
        self.sim.command("fault", {"service": "NfeStatusServico", "kind": "http500", "count": 2})
        for _ in range(2):
            status, _, body = status_call()
            self.assertEqual(status, 500)
            self.assertIn(b"<soap:Fault>", body)
        self.assertEqual(status_call()[0], 200)
        for kind, check in (
                ("empty", lambda r: self.assertEqual(r[2], b"")),
                ("not-xml", lambda r: self.assertTrue(r[2].startswith(b"<html>"))),
                ("truncated", lambda r: self.assertNotIn(b"</soap:Envelope>", r[2]))):
            with self.subTest(kind):
                self.sim.command("fault", {"service": "NfeStatusServico", "kind": kind})
                check(status_call())
        self.sim.command("fault", {"service": "NfeStatusServico", "kind": "drop"})
        with self.assertRaises((http.client.HTTPException, ConnectionError, OSError)):
            status_call()
        self.sim.command("fault", {"service": "NfeStatusServico", "kind": "delay",
                                   "seconds": 3})
        with self.assertRaises((socket.timeout, TimeoutError, OSError)):
            self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", sm.status(), timeout=1)
        self.assertEqual(status_call()[0], 200)

    def test_forced_status_before_and_after_the_state_change(self):
        self.sim.command("fault", {"service": "NfeStatusServico", "kind": "cstat",
                                   "cStat": 108, "xMotivo": "Serviço Paralisado Momentaneamente"})
        answer = result(self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", sm.status())[2])
        self.assertEqual(field(answer, "cStat"), "108")
        self.assertValid(answer, "retConsStatServ_v4.00.xsd")

        key, xml = sm.invoice(self.next_number())
        self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "cstat", "cStat": 999,
                                   "when": "before"})
        answer = self.send_invoice(self.signed(xml, "infNFe"))
        self.assertEqual(field(answer, "cStat"), "999")
        self.assertNotIn(key, self.sim.state()["invoices"])

        self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "cstat", "cStat": 539,
                                   "when": "after", "target": "protocol"})
        answer = self.send_invoice(self.signed(xml, "infNFe"))
        self.assertEqual(all_fields(answer, "cStat"), ["104", "539"])
        self.assertIn(key, self.sim.state()["invoices"])

    def test_async_answer_to_a_synchronous_send(self):
        key, xml = sm.invoice(self.next_number())
        self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "async"})
        answer = self.send_invoice(self.signed(xml, "infNFe"), sync=True)
        self.assertEqual(field(answer, "cStat"), "103")
        self.assertRegex(field(answer, "nRec"), r"^\d{15}$")


class TextsTheReadersMustSurvive(SimulatorCase):
    def test_content_faults(self):
        key, nprot, digval, _ = self.authorised()
        cancel = self.signed(sm.event(key, "110110", 1, sm.correction_detail()), "infEvento")
        self.send_events([cancel])

        def query():
            return result(self.sim.post("NFe_RS_H", "NfeConsultaProtocolo_4.00", sm.query(key),
                                        wsdl="NFeConsultaProtocolo4")[2])

        self.sim.command("fault", {"service": "NfeConsultaProtocolo", "kind": "special-text"})
        answer = query()
        self.assertIn("<xMotivo>Rejeição &amp; teste &lt;b&gt;negrito&lt;/b&gt; d'água</xMotivo>",
                      answer)
        self.assertValid(answer, "retConsSitNFe_v4.00.xsd")

        self.sim.command("fault", {"service": "NfeConsultaProtocolo", "kind": "wrong-digval"})
        answer = query()
        self.assertNotEqual(field(answer, "digVal"), digval)
        self.assertValid(answer, "retConsSitNFe_v4.00.xsd")

        self.sim.command("fault", {"service": "NfeConsultaProtocolo", "kind": "trailing-blank"})
        answer = query()
        self.assertIn("</procEventoNFe> \r\n </retConsSitNFe>", answer)

        self.sim.command("fault", {"service": "NfeConsultaProtocolo", "kind": "event-id",
                                   "text": "ABC"})
        answer = query()
        self.assertIn('Id="IDABC110110' + key, answer)

        # Each fault served its one request: the answers are plain again.
        plain = [re.sub(r"<dhRecbto>[^<]*</dhRecbto>", "", query()) for _ in range(2)]
        self.assertEqual(plain[0], plain[1])
        self.assertNotIn("&amp;", plain[0])
        self.assertNotIn("</procEventoNFe> ", plain[0])

        key2, xml = sm.invoice(self.next_number())
        self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "foreign-key"})
        answer = self.send_invoice(self.signed(xml, "infNFe"))
        self.assertEqual(all_fields(answer, "cStat"), ["104", "100"])
        self.assertNotEqual(field(answer, "chNFe"), key2)
        self.assertRegex(field(answer, "chNFe"), r"^\d{44}$")

        ev = self.signed(sm.event(key, "110110", 2, sm.correction_detail()), "infEvento")
        self.sim.command("fault", {"service": "RecepcaoEvento", "kind": "dotdot-id"})
        answer = result(self.sim.post(
            "NFe_RS_H", "RecepcaoEvento_4.00", sm.event_batch([ev]), wsdl="NFeRecepcaoEvento4")[2])
        self.assertIn('Id="ID../../', answer)

    def test_receipt_answer_without_root_message(self):
        key, xml = sm.invoice(self.next_number())
        answer = self.send_invoice(self.signed(xml, "infNFe"), sync=False)
        nrec = field(answer, "nRec")
        self.sim.command("fault", {"service": "NfeRetAutorizacao", "kind": "no-root-cmsg",
                                   "count": 2})
        answers = [result(self.sim.post("NFe_RS_H", "NfeRetAutorizacao_4.00",
                                        sm.receipt(nrec))[2]) for _ in range(2)]
        self.assertEqual([field(a, "cStat") for a in answers], ["105", "104"])
        self.assertValid(answers[1], "retConsReciNFe_v4.00.xsd")
        root, _, prot = answers[1].partition("<protNFe")
        self.assertNotIn("<cMsg>", root)
        self.assertIn("<cMsg>", prot)
        self.assertIn("<xMsg>", prot)

    def test_lost_answer_after_the_state_change_leaves_the_invoice_authorised(self):
        for fault in ({"kind": "drop"}, {"kind": "delay", "seconds": 2}):
            with self.subTest(fault["kind"]):
                key, xml = sm.invoice(self.next_number())
                signed = self.signed(xml, "infNFe")
                self.sim.command("fault", dict(fault, service="NfeAutorizacao", when="after"))
                with self.assertRaises((http.client.HTTPException, ConnectionError, OSError)):
                    self.sim.post("NFe_RS_H", "NfeAutorizacao_4.00", sm.batch([signed]),
                                  timeout=1)
                time.sleep(1.5)
                answer = self.send_invoice(signed)
                self.assertEqual(all_fields(answer, "cStat")[1], "204")

    def test_reset_before_or_after_the_state_change(self):
        for when, recorded in (("before", False), ("after", True)):
            with self.subTest(when):
                key, xml = sm.invoice(self.next_number())
                signed = self.signed(xml, "infNFe")
                self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "reset",
                                           "when": when})
                with self.assertRaises(ConnectionResetError):
                    self.sim.post("NFe_RS_H", "NfeAutorizacao_4.00", sm.batch([signed]))
                self.assertEqual(key in self.sim.state()["invoices"], recorded)
                # The fault served its one request: the same XML goes through now.
                self.assertEqual(all_fields(self.send_invoice(signed), "cStat")[1],
                                 "204" if recorded else "100")

    def test_authority_without_the_synchronous_mode(self):
        key_a, xml_a = sm.invoice(self.next_number())
        key_b, xml_b = sm.invoice(self.next_number())
        signed_b = self.signed(xml_b, "infNFe")
        self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "no-sync"})
        self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "cstat", "cStat": 108})
        # An asynchronous send leaves the fault in place and gets the next one.
        answer = self.send_invoice(self.signed(xml_a, "infNFe"), sync=False)
        self.assertEqual(field(answer, "cStat"), "108")
        self.assertNotIn(key_a, self.sim.state()["invoices"])
        answer = self.send_invoice(self.signed(xml_a, "infNFe"), sync=False)
        self.assertEqual(field(answer, "cStat"), "103")
        answer = self.send_invoice(signed_b, sync=True)
        self.assertEqual(field(answer, "cStat"), "776")
        self.assertValid(answer, "retEnviNFe_v4.00.xsd")
        self.assertNotIn(key_b, self.sim.state()["invoices"])
        self.assertEqual(all_fields(self.send_invoice(signed_b, sync=True), "cStat"),
                         ["104", "100"])
        self.assertIn(key_a, self.sim.state()["invoices"])

    def test_receipt_answers_other_than_processed(self):
        key, xml = sm.invoice(self.next_number())
        nrec = field(self.send_invoice(self.signed(xml, "infNFe"), sync=False), "nRec")
        self.sim.command("fault", {"service": "NfeRetAutorizacao", "kind": "reset",
                                   "when": "after"})
        with self.assertRaises(ConnectionResetError):
            self.sim.post("NFe_RS_H", "NfeRetAutorizacao_4.00", sm.receipt(nrec))
        for cstat in (656, 108, 999):
            with self.subTest(cstat):
                self.sim.command("fault", {"service": "NfeRetAutorizacao", "kind": "cstat",
                                           "cStat": cstat, "xMotivo": "Rejeição: simulada"})
                answer = result(self.sim.post("NFe_RS_H", "NfeRetAutorizacao_4.00",
                                              sm.receipt(nrec))[2])
                self.assertEqual(field(answer, "cStat"), str(cstat))
                self.assertNotIn("<protNFe", answer)
                self.assertValid(answer, "retConsReciNFe_v4.00.xsd")
        # The batch itself was authorised all along.
        answer = result(self.sim.post("NFe_RS_H", "NfeRetAutorizacao_4.00", sm.receipt(nrec))[2])
        self.assertEqual(all_fields(answer, "cStat"), ["104", "100"])
        self.assertIn(key, self.sim.state()["invoices"])

    def test_delay_before_the_state_change_authorises_only_later(self):
        key, xml = sm.invoice(self.next_number())
        self.sim.command("fault", {"service": "NfeAutorizacao", "kind": "delay", "seconds": 6})
        with self.assertRaises((http.client.HTTPException, ConnectionError, OSError)):
            self.sim.post("NFe_RS_H", "NfeAutorizacao_4.00",
                          sm.batch([self.signed(xml, "infNFe")]), timeout=1)
        self.assertNotIn(key, self.sim.state()["invoices"])
        deadline = time.monotonic() + 30
        while key not in self.sim.state()["invoices"] and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertIn(key, self.sim.state()["invoices"])

    def test_reset_forgets_what_was_recorded(self):
        key, _, _, _ = self.authorised()
        self.assertIn(key, self.sim.state()["invoices"])
        self.assertEqual(self.sim.command("reset", {})["invoices"], {})
        answer = result(self.sim.post("NFe_RS_H", "NfeConsultaProtocolo_4.00", sm.query(key),
                                      wsdl="NFeConsultaProtocolo4")[2])
        self.assertEqual(field(answer, "cStat"), "217")

    def test_unknown_fault_or_bad_command_is_refused(self):
        for body in (b'{"service": "NfeAutorizacao", "kind": "fogo"}',
                     b'{"service": "NfeAutorizacao", "kind": "cstat"}',
                     b'{"service": "NfeAutorizacao", "kind": "drop", "when": "durante"}',
                     b"nao e json"):
            with self.subTest(body=body):
                self.assertEqual(self.sim.raw("POST", "/_sim/fault", body)[0], 400)
        self.assertEqual(self.sim.raw("POST", "/_sim/nada", b"{}")[0], 404)
        self.sim.command("fault", {"service": "NfeStatusServico", "kind": "http500"})
        self.sim.command("faults/clear", {})
        self.assertEqual(self.sim.post("NFe_SVRS_H", "NfeStatusServico_4.00", sm.status())[0],
                         200)


class Voiding(SimulatorCase):
    def test_voiding_and_an_overlapping_range(self):
        def void(first, last, cert=None):
            status, _, body = self.sim.post("NFe_RS_H", "NfeInutilizacao_4.00", self.signed(
                sm.voiding(first, last, serie=7), "infInut"), cert=cert)
            answer = result(body)
            self.assertValid(answer, "retInutNFe_v4.00.xsd")
            return answer
        answer = void(10, 20)
        self.assertEqual(field(answer, "cStat"), "102")
        self.assertRegex(field(answer, "nProt"), r"^\d{15}$")
        for first, last in ((20, 25), (5, 10), (12, 13)):
            with self.subTest(first=first, last=last):
                self.assertEqual(field(void(first, last), "cStat"), "563")
        self.assertEqual(field(void(21, 22), "cStat"), "102")
        self.assertEqual(field(void(30, 31, self.keys.other_taxpayer), "cStat"), "213")
        # A voided number can no longer be authorised.
        _, xml = sm.invoice(15, serie=7)
        answer = self.send_invoice(self.signed(xml, "infNFe"))
        self.assertEqual(all_fields(answer, "cStat")[1], "206")


class Registry(SimulatorCase):
    def test_registry_entries_from_seeds(self):
        self.sim.command("seed", {"registry": {
            "UF": "SP", "CNPJ": "11222333000181", "IE": "111222333444", "xNome": "EMPRESA TESTE",
            "cSit": 1, "xLgr": "RUA A", "nro": "1", "xBairro": "CENTRO", "cMun": "3550308",
            "xMun": "SAO PAULO", "CEP": "01000000"}})
        for ie in ("111222333445", "111222333446"):
            self.sim.command("seed", {"registry": {"UF": "MT", "CNPJ": "11222333000262",
                                                   "IE": ie, "xNome": "FILIAL"}})
        cases = [("SP", "NFe_SP_H", "11222333000181", "nfeDadosMsg", "111", 1),
                 ("MT", "NFe_MT_H", "11222333000262", "consultaCadastro", "112", 2),
                 ("SP", "NFe_SP_H", "99888777000114", "nfeDadosMsg", "259", 0)]
        for uf, section, cnpj, body_element, cstat, items in cases:
            with self.subTest(uf=uf, cnpj=cnpj):
                message = sm.registry(uf, cnpj)
                if body_element == "consultaCadastro":
                    message = "<nfeDadosMsg>%s</nfeDadosMsg>" % message
                status, _, body = self.sim.post(section, "NfeConsultaCadastro_4.00", message,
                                                body_element=body_element,
                                                wsdl="CadConsultaCadastro4")
                wrapper = ("consultaCadastroResult" if body_element == "consultaCadastro"
                           else "nfeResultMsg")
                answer = result(body, wrapper)
                self.assertValid(answer, "retConsCad_v2.00.xsd")
                self.assertEqual(field(answer, "cStat"), cstat)
                self.assertEqual(answer.count("<infCad>"), items)


class Distribution(SimulatorCase):
    def ask(self, cnpj, cert=None, **kw):
        status, _, body = self.sim.post("NFe_AN_H", "NFeDistribuicaoDFe_1.01",
                                        sm.distribution(cnpj, **kw),
                                        body_element="nfeDistDFeInteresse",
                                        wsdl="NFeDistribuicaoDFe", cert=cert)
        self.assertEqual(status, 200, body)
        self.assertIn(b"<nfeDistDFeInteresseResponse", body)
        answer = result(body, "nfeDistDFeInteresseResult")
        self.assertValid(answer, "retDistDFeInt_v1.01.xsd")
        return answer

    def documents(self, answer):
        docs = []
        for nsu, schema, packed in re.findall(
                r'<docZip NSU="(\d+)" schema="([^"]+)">([^<]+)</docZip>', answer):
            xml = gzip.decompress(base64.b64decode(packed)).decode("utf-8")
            self.assertValid(xml, schema)
            docs.append((int(nsu), schema.split("_")[0], xml))
        return docs

    def test_documents_of_the_taxpayer_asked_in_nsu_order(self):
        self.sim.command("seed", {"nsu": 2 ** 31 + 5})
        recipient = self.keys.recipient
        key, nprot, _, _ = self.authorised()
        cancel = self.signed(sm.event(key, "110110", 1, sm.correction_detail()), "infEvento")
        self.send_events([cancel])
        aware = self.signed(sm.event(key, "210210", 1, sm.manifestation_detail(), corgao=91,
                                     cnpj=sm.DEST_CNPJ), "infEvento", recipient)
        answer = self.send_events([aware], section="NFe_AN_H", cert=recipient)
        self.assertEqual(all_fields(answer, "cStat"), ["128", "135"])
        self.assertEqual(field(answer, "cOrgao"), "91")

        answer = self.ask(sm.DEST_CNPJ, cert=recipient, ult_nsu=2 ** 31)
        self.assertEqual(field(answer, "cStat"), "138")
        docs = self.documents(answer)
        self.assertEqual([d[1] for d in docs], ["resNFe", "procEventoNFe", "procNFe"])
        self.assertGreater(docs[0][0], 2 ** 31 + 5)
        self.assertEqual([d[0] for d in docs], sorted(d[0] for d in docs))
        self.assertEqual(int(field(answer, "ultNSU")), docs[-1][0])
        self.assertRegex(field(answer, "maxNSU"), r"^\d{15}$")

        mine = self.documents(self.ask(sm.EMIT_CNPJ, ult_nsu=2 ** 31))
        self.assertIn("resEvento", [d[1] for d in mine])
        self.assertNotIn("resNFe", [d[1] for d in mine])

        one = self.documents(self.ask(sm.DEST_CNPJ, cert=recipient, nsu=docs[1][0]))
        self.assertEqual([d[0] for d in one], [docs[1][0]])
        by_key = self.documents(self.ask(sm.DEST_CNPJ, cert=recipient, key=key))
        self.assertEqual(len(by_key), 3)
        later = self.ask(sm.DEST_CNPJ, cert=recipient, ult_nsu=docs[-1][0])
        self.assertEqual(field(later, "cStat"), "137")
        other = self.ask(sm.DEST_CNPJ, ult_nsu=0)  # someone else's certificate
        self.assertEqual(field(other, "cStat"), "213")

        self.sim.command("fault", {"service": "NFeDistribuicaoDFe", "kind": "dotdot-id"})
        answer = self.ask(sm.DEST_CNPJ, cert=recipient, ult_nsu=2 ** 31)
        texts = [gzip.decompress(base64.b64decode(p)).decode("utf-8")
                 for p in re.findall(r'<docZip [^>]+>([^<]+)</docZip>', answer)]
        self.assertIn("<chNFe>../../../etc/passwd</chNFe>", texts[0])
        self.assertIn('Id="ID../../', texts[1])


class DistributionAdditions(SimulatorCase):
    """The message inside one more nfeDadosMsg as the program sends it, a
    document of another family and a docZip beyond any sane size."""

    def ask_wrapped(self, ult_nsu):
        message = "<nfeDadosMsg>%s</nfeDadosMsg>" % sm.distribution(sm.EMIT_CNPJ, ult_nsu=ult_nsu)
        status, _, body = self.sim.post("NFe_AN_H", "NFeDistribuicaoDFe_1.01", message,
                                        body_element="nfeDistDFeInteresse",
                                        wsdl="NFeDistribuicaoDFe")
        self.assertEqual(status, 200, body)
        return result(body, "nfeDistDFeInteresseResult")

    def test_other_family_and_oversized_doczip(self):
        self.sim.command("seed", {"other_family": {"cnpj": sm.EMIT_CNPJ}})
        answer = self.ask_wrapped(0)
        self.assertValid(answer, "retDistDFeInt_v1.01.xsd")
        self.assertEqual(field(answer, "cStat"), "138")
        schemas = re.findall(r'schema="([^"]+)"', answer)
        self.assertEqual(schemas, ["procCTe_v4.00.xsd"])
        packed = re.search(r"<docZip [^>]+>([^<]+)</docZip>", answer).group(1)
        self.assertIn("<infCte ", gzip.decompress(base64.b64decode(packed)).decode("utf-8"))

        self.sim.command("fault", {"service": "NFeDistribuicaoDFe", "kind": "oversize-doczip"})
        answer = self.ask_wrapped(0)
        packed = re.findall(r"<docZip [^>]+>([^<]+)</docZip>", answer)
        self.assertEqual(len(packed), 2)
        self.assertGreater(len(gzip.decompress(base64.b64decode(packed[1]))), 16 * 1024 * 1024)


class Echo(SimulatorCase):
    """The echo endpoint of the free-form send."""

    def test_body_sent_back_under_each_prefix(self):
        inner = '<nfeDadosMsg xmlns="urn:x"><a>1 &amp; 2</a></nfeDadosMsg>'
        envelope = ('<soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope">'
                    "<soap12:Body>%s</soap12:Body></soap12:Envelope>" % inner)
        for prefix in ("soap", "env"):
            with self.subTest(prefix=prefix):
                status, _, body = self.sim.raw("POST", "/_eco/" + prefix, envelope.encode(),
                                               {"Content-Type": "application/soap+xml"})
                self.assertEqual(status, 200)
                self.assertIn(("<%s:Body>%s</%s:Body>" % (prefix, inner, prefix)).encode(), body)
        status, _, body = self.sim.raw("POST", "/_eco/vazio", envelope.encode())
        self.assertIn(b"<soap:Body></soap:Body>", body)
        status, _, _ = self.sim.raw("POST", "/_eco/outro", envelope.encode())
        self.assertEqual(status, 404)


class CscAdministration(SimulatorCase):
    def admin(self, message, header=True):
        status, _, body = self.sim.post(
            "NFCe_AM_H", "AdministrarCSCNFCe_1.00", message, wsdl="CscNFCe",
            action=WSDL + "CscNFCe/admCscNFCe",
            header="<cUF>13</cUF><versaoDados>1.00</versaoDados>" if header else "")
        return result(body, "admCscNFCeResult")

    def test_query_new_and_revoke_per_cnpj_root(self):
        raiz = "11222333"
        self.assertEqual(field(self.admin(sm.csc_admin(1, raiz)), "cStat"), "154")
        created = self.admin(sm.csc_admin(2, raiz))
        self.assertEqual(field(created, "cStat"), "151")
        id_csc, code = field(created, "idCsc"), field(created, "codigoCsc")
        self.assertEqual(id_csc, "000001")
        self.assertEqual(field(self.admin(sm.csc_admin(2, raiz)), "cStat"), "151")
        self.assertEqual(field(self.admin(sm.csc_admin(2, raiz)), "cStat"), "149")
        listed = self.admin(sm.csc_admin(1, raiz))
        self.assertEqual(field(listed, "cStat"), "150")
        self.assertEqual(all_fields(listed, "idCsc"), ["000001", "000002"])
        self.assertEqual(field(self.admin(sm.csc_admin(3, raiz, 1, "ERRADO")), "cStat"), "154")
        self.assertEqual(field(self.admin(sm.csc_admin(3, raiz, 1, code)), "cStat"), "152")
        remaining = self.admin(sm.csc_admin(1, raiz))
        self.assertEqual(all_fields(remaining, "idCsc"), ["000002"])
        self.assertEqual(field(self.admin(sm.csc_admin(1, "55666777")), "cStat"), "213")
        self.assertEqual(field(self.admin(sm.csc_admin(1, raiz), header=False), "cStat"), "215")
        self.assertEqual(field(self.admin(sm.csc_admin(1, raiz).replace(
            "<indOp>1</indOp>", "<indOp>7</indOp>")), "cStat"), "215")


        # The code the authority handed out authorises an NFC-e; the revoked one no more.
        for id_csc, code, cstat in ((2, field(remaining, "codigoCsc"), "100"), (1, code, "464")):
            n = self.next_number()
            key = sm.invoice(n, model=65, cuf=13)[0]
            _, xml = sm.invoice(n, model=65, cuf=13, supl=sm.qrcode_supl(key, id_csc, code))
            status, _, body = self.sim.post("NFCe_AM_H", "NfeAutorizacao_4.00",
                                            sm.batch([self.signed(xml, "infNFe")]))
            self.assertEqual(all_fields(result(body), "cStat")[1], cstat)


class Startup(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="orvo-selfcheck-start-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_scenario_file_and_checks_switched_off(self):
        keys = shared_pki()
        key = sm.invoice(1)[0]
        scenario = os.path.join(self.work, "cenario.json")
        with open(scenario, "w", encoding="utf-8") as f:
            json.dump({"seed": [{"invoice": {"chNFe": key}},
                                {"csc": {"raizCNPJ": "11222333", "idCsc": 3,
                                         "codigoCsc": "CSC-CENARIO"}},
                                {"nsu": 2 ** 31 + 1}],
                       "faults": [{"service": "NfeStatusServico", "kind": "cstat",
                                   "cStat": 109, "xMotivo": "Serviço Paralisado sem Previsão"}]},
                      f)
        sim = Running(keys, os.path.join(self.work, "estado"), "--no-checks", "--scenario",
                      scenario)
        try:
            state = sim.state()
            self.assertIn(key, state["invoices"])
            self.assertEqual(state["cscs"]["11222333"][0]["codigoCsc"], "CSC-CENARIO")
            self.assertEqual(state["nsu"]["last"], 2 ** 31 + 1)
            answers = [field(result(sim.post("NFe_SVRS_H", "NfeStatusServico_4.00",
                                             sm.status())[2]), "cStat") for _ in range(2)]
            self.assertEqual(answers, ["109", "107"])
            _, xml = sm.invoice(2)
            signed = sm.sign(xml, "infNFe", keys.client[1], keys.client[0], self.work)
            tampered = signed.replace("<vProd>10.00</vProd>", "<vProd>11.00</vProd>", 1)
            answer = result(sim.post("NFe_RS_H", "NfeAutorizacao_4.00", sm.batch([tampered]))[2])
            self.assertEqual(all_fields(answer, "cStat"), ["104", "100"])
        finally:
            sim.stop()

    def test_by_hand_start_makes_a_pki_and_prints_the_paths(self):
        folder = os.path.join(self.work, "demo")
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "simulador.py"), "--demo",
                                 folder, "--lifetime", "60", "--schemas", SCHEMAS],
                                stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        try:
            lines = dict(proc.stdout.readline().strip().split(" ", 1) for _ in range(5))
        finally:
            proc.terminate()
            proc.wait(10)
            proc.stdout.close()
        port = int(lines["READY"])
        with open(lines["TABELA"], encoding="latin-1") as f:
            self.assertIn("https://127.0.0.1:%d/NFe_SVRS_H/" % port, f.read())
        self.assertEqual(os.stat(lines["SENHA_ARQUIVO"]).st_mode & 0o077, 0)
        r = subprocess.run(["openssl", "pkcs12", "-in", lines["PFX"], "-nokeys", "-passin",
                            "file:" + lines["SENHA_ARQUIVO"]], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("11222333000181", r.stdout)
        r = subprocess.run(["openssl", "verify", "-CAfile", lines["CA"], "-purpose", "sslserver",
                            os.path.join(folder, "pki", "servidor.pem")], capture_output=True)
        self.assertEqual(r.returncode, 0)


class Restart(unittest.TestCase):
    def test_state_survives_a_restart(self):
        work = tempfile.mkdtemp(prefix="orvo-selfcheck-restart-")
        try:
            keys = shared_pki()
            state_dir = os.path.join(work, "estado")
            sim = Running(keys, state_dir)
            key, xml = sm.invoice(7)
            signed = sm.sign(xml, "infNFe", keys.client[1], keys.client[0], work)
            try:
                answer = result(sim.post("NFe_RS_H", "NfeAutorizacao_4.00",
                                         sm.batch([signed]))[2])
                nprot = field(answer, "nProt")
                self.assertIsNotNone(nprot)
            finally:
                sim.stop()
            sim = Running(keys, state_dir)
            try:
                answer = result(sim.post("NFe_RS_H", "NfeConsultaProtocolo_4.00",
                                         sm.query(key), wsdl="NFeConsultaProtocolo4")[2])
                self.assertEqual(field(answer, "cStat"), "100")
                self.assertEqual(field(answer, "nProt"), nprot)
                answer = result(sim.post("NFe_RS_H", "NfeAutorizacao_4.00",
                                         sm.batch([signed]))[2])
                self.assertEqual(all_fields(answer, "cStat")[1], "204")
                self.assertIn("https://127.0.0.1:%d/" % sim.port, open(
                    os.path.join(state_dir, "OrvoNFeServicos.ini"), encoding="latin-1").read())
            finally:
                sim.stop()
        finally:
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(add_help=False)
    ap.add_argument("--schemas")
    args, rest = ap.parse_known_args()
    global SCHEMAS
    if args.schemas:
        SCHEMAS = os.path.abspath(args.schemas)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
