"""SOAP 1.2 as the program speaks it: pulling the message out of a request
envelope and wrapping an answer."""
import base64
import gzip
import re
import xml.etree.ElementTree as ET

SOAP12_NS = "http://www.w3.org/2003/05/soap-envelope"
BODY_ELEMENTS = ("nfeDadosMsg", "nfeDadosMsgZip", "nfeDistDFeInteresse", "consultaCadastro")


class SoapError(Exception):
    """A request that is not a SOAP 1.2 envelope the simulator can read."""


def _local(tag):
    return tag.rsplit("}", 1)[-1]


def _inner_text(raw, element):
    """The text between the start and end tag of the first `element` (any
    prefix), byte for byte, so signatures keep what was signed."""
    start = re.search(r"<(?:[\w.-]+:)?%s(?:\s[^>]*)?>" % element, raw)
    if not start:
        return None
    prefix_m = re.match(r"<([\w.-]+:)?", start.group(0))
    prefix = prefix_m.group(1) or ""
    end = raw.rfind("</%s%s>" % (prefix, element))
    if end < start.end():
        return None
    return raw[start.end():end]


class Request:
    """One SOAP request: its body element, service namespace, header values and
    the message (unzipped for nfeDadosMsgZip)."""

    def __init__(self, raw_bytes):
        try:
            raw = raw_bytes.decode("utf-8")
        except UnicodeDecodeError as e:
            raise SoapError("Envelope não está em UTF-8") from e
        try:
            root = ET.fromstring(raw_bytes)
        except ET.ParseError as e:
            raise SoapError("Envelope SOAP malformado: %s" % e) from e
        if root.tag != "{%s}Envelope" % SOAP12_NS:
            raise SoapError("Envelope SOAP 1.2 esperado")
        body = root.find("{%s}Body" % SOAP12_NS)
        if body is None or len(body) == 0:
            raise SoapError("Corpo SOAP vazio")
        element = body[0]
        self.body_element = _local(element.tag)
        if self.body_element not in BODY_ELEMENTS:
            raise SoapError("Elemento do corpo não reconhecido: %s" % self.body_element)
        self.namespace = element.tag[1:].split("}")[0] if element.tag.startswith("{") else ""
        self.header = {}
        header = root.find("{%s}Header" % SOAP12_NS)
        if header is not None:
            for cab in header:
                for child in cab:
                    self.header[_local(child.tag)] = (child.text or "").strip()
        inner = _inner_text(raw, self.body_element)
        if inner is None:
            raise SoapError("Corpo SOAP ilegível")
        if self.body_element == "nfeDadosMsgZip":
            try:
                inner = gzip.decompress(base64.b64decode(inner.strip(), validate=True))
                inner = inner.decode("utf-8")
            except Exception as e:
                raise SoapError("Lote compactado inválido: %s" % e) from e
            inner = re.sub(r"^\s*<\?xml[^>]*\?>", "", inner)
        elif self.body_element in ("consultaCadastro", "nfeDistDFeInteresse"):
            # The MT registry and the distribution wrap the message in one
            # more nfeDadosMsg.
            wrapped = _inner_text(inner, "nfeDadosMsg")
            if wrapped is not None:
                inner = wrapped
        self.message = inner.strip()
        try:
            self.root = ET.fromstring(self.message.encode("utf-8")) if self.message else None
        except ET.ParseError:
            self.root = None

    @property
    def root_name(self):
        return _local(self.root.tag) if self.root is not None else ""


def envelope(wrapper, namespace, result, response_wrapper=None):
    """The answer envelope: prefix "soap", the answer element around `result`."""
    inner = '<%s xmlns="%s">%s</%s>' % (wrapper, namespace, result, wrapper)
    if response_wrapper:
        inner = '<%s xmlns="%s">%s</%s>' % (response_wrapper, namespace, inner, response_wrapper)
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="%s" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
            "<soap:Body>%s</soap:Body></soap:Envelope>" % (SOAP12_NS, inner))


def fault(text, code="soap:Receiver"):
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault>'
            "<soap:Code><soap:Value>%s</soap:Value></soap:Code>"
            '<soap:Reason><soap:Text xml:lang="pt">%s</soap:Text></soap:Reason>'
            "</soap:Fault></soap:Body></soap:Envelope>" % (SOAP12_NS, code, escape(text)))


def escape(text):
    return (str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def echo(raw, prefix):
    """The content of the request's SOAP Body (any prefix) sent back in an
    envelope whose prefix is `prefix`."""
    m = re.search(r"<(?:([\w.-]+):)?Body(?:\s[^>]*)?>(.*)</(?:\1:)?Body>", raw, re.S)
    content = m.group(2) if m else ""
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<%s:Envelope xmlns:%s="%s"><%s:Body>%s</%s:Body></%s:Envelope>' % (
                prefix, prefix, SOAP12_NS, prefix, content, prefix, prefix))
