#!/usr/bin/env python3
"""Expected NFC-e QR-code addresses and contingency keys, computed apart from
the C++ code from the published rules. Writes nfce_qrcode_expected.tsv and
contingency_key_expected.tsv beside this script; the C++ tests read the
inputs and the expected values from those files.

Run: python3 tests/services/nfce_qrcode_expected.py
"""
import hashlib
import os
from decimal import Decimal, ROUND_HALF_UP, ROUND_HALF_EVEN

HERE = os.path.dirname(os.path.abspath(__file__))
CSC = "0123456789ABCDEF0123456789ABCDEF"
ID_CSC = "000001"

# Address table used by the test (model NFCe).
BASE = {
    ("35", "1", 1): "https://qr.sp.example/v1",
    ("35", "1", 2): "https://qr.sp.example/v2",
    ("35", "1", 3): "https://qr.sp.example/v3",
    ("43", "1", 1): "https://qr.rs.example/NFCE-COM.aspx?p=",
    ("43", "1", 2): "https://qr.rs.example/NFCE-COM.aspx?p=",
    ("43", "1", 3): "https://qr.rs.example/NFCE-COM.aspx?p=",
    ("43", "2", 1): "https://qr-h.rs.example/qrcode",
    ("43", "2", 2): "https://qr-h.rs.example/qrcode",
    ("43", "2", 3): "https://qr-h.rs.example/qrcode",
}


def key(cuf, tpemis, nnf, cnf):
    body = f"{cuf}2403112223330001816500100{nnf:07d}{tpemis}{cnf:08d}"
    assert len(body) == 43, body
    weights = [2, 3, 4, 5, 6, 7, 8, 9]
    total = sum(int(d) * weights[i % 8] for i, d in enumerate(reversed(body)))
    rest = total % 11
    return body + str(0 if rest < 2 else 11 - rest)


def money(text):
    return str(Decimal(text).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def hexa(text, cuf):
    h = text.encode("latin-1").hex().upper()
    return h.lower() if cuf in ("35", "41", "50") else h


def sha1(text):
    return hashlib.sha1(text.encode("latin-1")).hexdigest().upper()


def version_used(layout, configured):
    if Decimal(layout) <= Decimal("3.10"):
        return 1  # adjusted to 0, built as version 1
    return max(configured, 1)


def qr(row):
    v = version_used(row["layout"], int(row["cfg"]))
    cuf, amb, chave = row["cuf"], row["tpamb"], row["chave"]
    base = BASE[(cuf, amb, v)]
    offline = chave[34] == "9"
    if v == 1:
        text = f"chNFe={chave}&nVersao=100&tpAmb={amb}"
        if row["dest"]:
            text += "&cDest=" + row["dest"]
        text += ("&dhEmi=" + hexa(row["dhemi_iso"], cuf) + "&vNF=" + money(row["vnf"]) +
                 "&vICMS=" + money(row["vicms"]) + "&digVal=" + hexa(row["digval"], cuf) +
                 "&cIdToken=")
        token = ID_CSC
        h = sha1(text + token + CSC)
        return base + ("&" if "?" in base else "?") + text + token + "&cHashQRCode=" + h
    if v == 2:
        token = str(int(ID_CSC))
        text = f"{chave}|2|{amb}|"
        if offline:
            text += row["dhemi_iso"][8:10] + "|" + money(row["vnf"]) + "|" + hexa(row["digval"], cuf) + "|"
        h = sha1(text + token + CSC)
        return base + ("" if "?p=" in base else "?p=") + text + token + "|" + h
    # version 3 online (the offline form is signed and checked by the test)
    assert not offline
    return base + ("" if "?p=" in base else "?p=") + f"{chave}|3|{amb}"


DIG = "hQ2z0xJdG7v+1QvF5mWk3s9nQ0A="
ON_SP = key("35", 1, 77, 87654321)
OFF_SP = key("35", 9, 78, 87654322)
ON_RS = key("43", 1, 79, 87654323)
OFF_RS = key("43", 9, 80, 87654324)

ROWS = [
    # name, layout, configured version, cUF, tpAmb, key, recipient, vNF, vICMS
    ("layout310_veqr200_gives_v1", "3.10", "2", "35", "1", ON_SP, "", "15.00", "0.00"),
    ("layout400_veqr000_gives_v1", "4.00", "0", "35", "1", ON_SP, "", "15.00", "0.00"),
    ("v1_sp_lower_hex_with_cpf", "4.00", "1", "35", "1", ON_SP, "52998224725", "1234.5", "12.3"),
    ("v1_rs_upper_hex_and_join", "4.00", "1", "43", "1", ON_RS, "11222333000181", "10.125", "1.8"),
    ("v1_rs_homolog_question_mark", "4.00", "1", "43", "2", ON_RS, "", "99.99", "0"),
    ("v2_online_sp", "4.00", "2", "35", "1", ON_SP, "", "15.00", "0.00"),
    ("v2_offline_sp_lower_hex", "4.00", "2", "35", "1", OFF_SP, "", "10.125", "0.00"),
    ("v2_offline_rs_upper_hex", "4.00", "2", "43", "2", OFF_RS, "", "7.5", "0.00"),
    ("v2_online_rs_base_with_p", "4.00", "2", "43", "1", ON_RS, "", "7.5", "0.00"),
    ("v3_online_sp", "4.00", "3", "35", "1", ON_SP, "", "15.00", "0.00"),
]

DHEMI_LOCAL = "2024-03-20 18:05:09"
DHEMI_ISO = "2024-03-20T18:05:09-03:00"


def write_qr():
    path = os.path.join(HERE, "nfce_qrcode_expected.tsv")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# name\tlayout\tversaoQR\tcUF\ttpAmb\tchave\tdest\tvNF\tvICMS\tdigVal\texpected\n")
        for name, layout, cfg, cuf, amb, chave, dest, vnf, vicms in ROWS:
            row = dict(layout=layout, cfg=cfg, cuf=cuf, tpamb=amb, chave=chave, dest=dest,
                       vnf=vnf, vicms=vicms, digval=DIG, dhemi_iso=DHEMI_ISO)
            out.write("\t".join([name, layout, cfg, cuf, amb, chave, dest, vnf, vicms, DIG,
                                 qr(row)]) + "\n")


CONT_WEIGHTS = "43298765432987654329876543298765432"


def contingency(uf_dest, cmun_dest, cmun_emit, tpnf, tpemis, doc, vnf, vicms, vst, day):
    if uf_dest == "EX":
        k = "99"
    else:
        k = str(cmun_dest if tpnf == "1" else cmun_emit)[:2]
    k += tpemis if tpemis in ("2", "5", "6", "7") else "0"
    doc = "".join(ch for ch in doc if ch.isdigit())
    k += "0" * 14 if uf_dest == "EX" else (doc[:14] if len(doc) > 14 else doc.rjust(14, "0"))
    cents = (Decimal(vnf) * 100).quantize(Decimal("1"), rounding=ROUND_HALF_EVEN)
    k += str(int(cents)).rjust(14, "0")
    k += "2" if Decimal(vicms) == 0 else "1"
    k += "2" if Decimal(vst) == 0 else "1"
    k += f"{day:02d}"
    total = sum(int(k[i]) * int(CONT_WEIGHTS[i]) for i in range(35))
    rest = total % 11
    return k + str(0 if rest < 2 else 11 - rest)


CONT_ROWS = [
    # name, UF dest, cMun dest, cMun emit, tpNF, tpEmis code, recipient doc, vNF, vICMS, vST, day
    ("export_sale", "EX", 9999999, 3550308, "1", "2", "", "1500.00", "0", "0", 5),
    ("normal_emission", "RJ", 3304557, 3550308, "1", "1", "11222333000181", "100.00", "18.00", "0", 20),
    ("svcan_incoming_uses_issuer", "RJ", 3304557, 3550308, "0", "6", "52998224725", "10.00", "0", "2.5", 1),
    ("fsda_tie_rounds_to_even_down", "MG", 3106200, 3550308, "1", "5", "11222333000181", "10.1250", "1", "1", 31),
    ("contingencia_tie_rounds_to_even_up", "MG", 3106200, 3550308, "1", "2", "11222333000181", "10.1350", "0", "0", 9),
    ("formatted_cnpj_keeps_digits", "PR", 4106902, 3550308, "1", "1", "11.222.333/0001-81", "0.01", "0", "0", 2),
    ("svcrs_above_tie", "RS", 4314902, 3550308, "1", "7", "11222333000181", "10.1251", "0", "0", 15),
]


def write_contingency():
    path = os.path.join(HERE, "contingency_key_expected.tsv")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# name\tufDest\tcMunDest\tcMunEmit\ttpNF\ttpEmis\tdest\tvNF\tvICMS\tvST\tday\texpected\n")
        for r in CONT_ROWS:
            out.write("\t".join(str(x) for x in r) + "\t" + contingency(*r[1:]) + "\n")


if __name__ == "__main__":
    write_qr()
    write_contingency()
