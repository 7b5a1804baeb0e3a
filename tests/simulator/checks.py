"""Checks of incoming messages: schema (xmllint), signature (xmlsec1), the
client certificate's CNPJ and access-key arithmetic. External programs get an
argument vector; temporary files live inside the state folder."""
import glob
import os
import re
import subprocess
import tempfile

NFE_NS = "http://www.portalfiscal.inf.br/nfe"
DS_NS = "http://www.w3.org/2000/09/xmldsig#"


class Checker:
    def __init__(self, schemas, ca_file, work_dir, enabled=True):
        self.schemas = schemas
        self.ca_file = ca_file
        self.work_dir = work_dir
        self.enabled = enabled
        os.makedirs(work_dir, exist_ok=True)

    def _temp(self, text):
        fd, path = tempfile.mkstemp(suffix=".xml", dir=self.work_dir)
        with os.fdopen(fd, "wb") as f:
            f.write(text.encode("utf-8") if isinstance(text, str) else text)
        return path

    def schema_errors(self, text, schema_name):
        """Empty when `text` validates against ./schemas/<schema_name>;
        otherwise the validator's messages."""
        if not self.enabled:
            return ""
        xsd = os.path.join(self.schemas, schema_name)
        path = self._temp(text)
        try:
            r = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", xsd, path],
                               capture_output=True, timeout=60)
        finally:
            os.unlink(path)
        if r.returncode == 0:
            return ""
        return r.stderr.decode("utf-8", "replace").replace(path, "-").strip() or "falha"

    def event_detail_schema(self, tp_evento):
        """The detail schema of an event type, when ./schemas has one."""
        found = sorted(glob.glob(os.path.join(self.schemas, "e%s_v*.xsd" % tp_evento)))
        return os.path.basename(found[-1]) if found else None

    def signature_ok(self, text, element):
        """True when the one signature in `text` verifies over `element`
        (infNFe, infEvento, infInut) with a certificate of the test CA."""
        if not self.enabled:
            return True
        path = self._temp(text)
        try:
            r = subprocess.run(["xmlsec1", "--verify", "--trusted-pem", self.ca_file,
                                "--id-attr:Id", "%s:%s" % (NFE_NS, element), path],
                               capture_output=True, timeout=60)
        finally:
            os.unlink(path)
        return r.returncode == 0


_CNPJ_OID = bytes.fromhex("0605604c010303")  # 2.16.76.1.3.3 (e-CNPJ holder's CNPJ)


def certificate_cnpj(der, subject):
    """The CNPJ of a client certificate: from the ICP-Brasil otherName, else
    from a common name of the form "NAME:CNPJ"."""
    if der:
        at = der.find(_CNPJ_OID)
        if at >= 0:
            m = re.search(rb"\d{14}", der[at + len(_CNPJ_OID):at + len(_CNPJ_OID) + 40])
            if m:
                return m.group(0).decode()
    for rdn in subject or ():
        for k, v in rdn:
            if k == "commonName" and ":" in v:
                digits = v.rsplit(":", 1)[1].strip()
                if re.fullmatch(r"\d{14}", digits):
                    return digits
    return ""


def mod11_digit(digits):
    weight, total = 2, 0
    for d in reversed(digits):
        total += int(d) * weight
        weight = 2 if weight == 9 else weight + 1
    rest = total % 11
    return 0 if rest < 2 else 11 - rest


def key_digit_ok(key):
    return bool(re.fullmatch(r"\d{44}", key)) and mod11_digit(key[:43]) == int(key[43])


def make_key(cuf, yymm, cnpj, model, serie, number, tp_emis, cnf):
    base = "%02d%s%s%02d%03d%09d%s%08d" % (int(cuf), yymm, cnpj.zfill(14), int(model), int(serie),
                                            int(number), tp_emis, int(cnf))
    return base + str(mod11_digit(base))
