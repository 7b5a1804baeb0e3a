"""Misbehaviour on command: for the next n requests of a service, before or
after its state change.

kinds (each a dict with "service", "kind", "count" = 1, "when" = "before"):
  delay            sleeps "seconds" (default 30) before or after processing
  drop             closes the connection without an answer
  reset            resets the connection (TCP RST) without an answer
  http500          HTTP 500 with a SOAP Fault
  empty            HTTP 200 with an empty body
  not-xml          HTTP 200 with an HTML fragment
  truncated        HTTP 200 with the first half of the answer
  cstat            answers "cStat" (and "xMotivo"); "target": "batch" (the
                   answer's own status, default) or "protocol" (each protNFe
                   or retEvento); before: no state change. On the receipt
                   query (NfeRetAutorizacao) this gives the receipt answers
                   656, 108, 999 or a protocol 204 after an accepted batch
  async            103 with a receipt to a synchronous batch send
  no-sync          an authority without the synchronous mode: a synchronous
                   batch send is refused with 776, nothing recorded; an
                   asynchronous one passes it by and gets the next fault
  special-text     xMotivo and xMsg hold &amp;, &lt;b&gt; and an apostrophe
  wrong-digval     every digVal replaced
  foreign-key      protocols name a key that was not in the batch
  no-root-cmsg     receipt answer: cMsg/xMsg only inside the protocols
  trailing-blank   blanks after the last procEventoNFe of a query answer
  dotdot-id        event Ids and distributed keys holding "../"
  oversize-doczip  distribution: one more docZip after the others, whose gzip
                   unpacks to 17 MB of blanks
  event-id         the Ids of the events a query answer carries get "text"
                   (default "../../") right after their "ID"
"""
import base64
import gzip
import re
import threading

from services import other_key

TRANSPORT = ("drop", "reset", "http500", "empty", "not-xml", "truncated")
KINDS = TRANSPORT + ("delay", "cstat", "async", "no-sync", "special-text", "wrong-digval", "foreign-key",
                     "no-root-cmsg", "trailing-blank", "dotdot-id", "oversize-doczip",
                     "event-id")
SPECIAL_TEXT = "Rejeição &amp; teste &lt;b&gt;negrito&lt;/b&gt; d'água"


class Faults:
    def __init__(self):
        self.lock = threading.Lock()
        self.pending = {}  # service (lower case) -> [fault dicts]

    def add(self, fault):
        kind = fault.get("kind")
        if kind not in KINDS:
            raise ValueError("tipo de falha desconhecido: %s" % kind)
        if fault.get("when", "before") not in ("before", "after"):
            raise ValueError("quando deve ser before ou after")
        if kind == "cstat":
            int(fault["cStat"])
        entry = dict(fault)
        entry["count"] = int(fault.get("count", 1))
        with self.lock:
            self.pending.setdefault(str(fault["service"]).lower(), []).append(entry)

    def clear(self):
        with self.lock:
            self.pending.clear()

    def take(self, service, synchronous=False):
        """The fault that applies to this request of `service`, or {}. A
        "no-sync" fault applies only to a synchronous request."""
        with self.lock:
            queue = self.pending.get(service, [])
            for i, fault in enumerate(queue):
                if fault["kind"] == "no-sync" and not synchronous:
                    continue  # left for the synchronous requests; the next one applies
                fault["count"] -= 1
                if fault["count"] <= 0:
                    queue.pop(i)
                return dict(fault)
            return {}


def _in_blocks(text, block, fn):
    return re.sub(r"<%s[\s>].*?</%s>" % (block, block), lambda m: fn(m.group(0)), text,
                  flags=re.S)


def rewrite(answer, fault):
    """Applies the content faults to an answer built by the services."""
    kind = fault.get("kind", "")
    if kind == "cstat":
        cstat = "<cStat>%d</cStat>" % int(fault["cStat"])
        motivo = "<xMotivo>%s</xMotivo>" % fault.get("xMotivo", "Rejeição simulada")

        def force(block):
            block = re.sub(r"<cStat>\d+</cStat>", cstat, block, count=1)
            return re.sub(r"<xMotivo>.*?</xMotivo>", motivo, block, count=1, flags=re.S)
        if fault.get("target", "batch") == "protocol":
            answer = _in_blocks(answer, "protNFe", force)
            return _in_blocks(answer, "retEvento", force)
        head, sep, rest = answer.partition("<protNFe")
        if not sep:
            head, sep, rest = answer.partition("<retEvento")
        return force(head) + sep + rest
    if kind == "special-text":
        answer = re.sub(r"<xMotivo>.*?</xMotivo>", "<xMotivo>%s</xMotivo>" % SPECIAL_TEXT, answer,
                        flags=re.S)
        return re.sub(r"<xMsg>.*?</xMsg>", "<xMsg>%s</xMsg>" % SPECIAL_TEXT, answer, flags=re.S)
    if kind == "wrong-digval":
        return re.sub(r"<digVal>[^<]*</digVal>", "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal>",
                      answer)
    if kind == "foreign-key":
        return _in_blocks(answer, "protNFe", lambda b: re.sub(
            r"<chNFe>(\d{44})</chNFe>", lambda m: "<chNFe>%s</chNFe>" % other_key(m.group(1)), b))
    if kind == "event-id":
        text = str(fault.get("text", "../../"))
        return _in_blocks(answer, "procEventoNFe", lambda b: b.replace('Id="ID', 'Id="ID' + text))
    if kind == "dotdot-id":
        return _in_blocks(answer, "retEvento", lambda b: b.replace('Id="ID', 'Id="ID../../'))
    if kind == "oversize-doczip":
        packed = base64.b64encode(gzip.compress(b" " * (17 * 1024 * 1024), mtime=0)).decode()
        extra = '<docZip NSU="%015d" schema="resNFe_v1.01.xsd">%s</docZip>' % (10 ** 14, packed)
        return answer.replace("</loteDistDFeInt>", extra + "</loteDistDFeInt>")
    return answer
