#!/usr/bin/env python3
"""Writes data/OrvoNFeServicos.ini, the web-service address table that the
build embeds in the program, from the public address lists (CSV).

    scripts/gen-webservices.py <folder with the CSV files> [output file]

The CSV files: sefaz-webservices.csv (authorizer, model, environment,
service, layout_version, url), sefaz-authorizers.csv (state, model,
authorizer, contingency_authorizer) and nfce-urls.csv (state, environment,
qrcode_url, consultation_url). Run it again when the lists change and commit
the table it writes; the build never reads the CSV files.
"""

import csv
import os
import sys

STATES = ["AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
          "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RS", "RR", "SC", "SE", "SP", "TO"]
ENVIRONMENTS = [("1", "P"), ("2", "H")]

# Service names as the services ask for them, in the order the table lists them.
CORE = ["NfeAutorizacao", "NfeRetAutorizacao", "NfeInutilizacao", "NfeConsultaProtocolo",
        "NfeStatusServico"]

# Keys that the authorities publish but a section must not carry.
LEFT_OUT = {
    # The contingency authorizer of RS does not void number ranges in homologation.
    ("SVC-RS", "55", "2", "NfeInutilizacao"),
}

NAMESPACE = "http://www.portalfiscal.inf.br/nfe"
COMPANION_KEYS = ["NFeAutorizacao_4.00", "NFeRetAutorizacao_4.00", "NfeInutilizacao_4.00",
                  "NFeConsultaProtocolo_4.00", "NFeStatusServico_4.00", "RecepcaoEvento_4.00",
                  "CadConsultaCadastro_4.00"]
WSDL_V4 = ["NFeAutorizacao4", "NFeRetAutorizacao4", "NFeInutilizacao4", "NFeConsultaProtocolo4",
           "NFeStatusServico4", "NFeRecepcaoEvento4", "CadConsultaCadastro4"]
SOAP_V4 = ["nfeAutorizacaoLote", "nfeRetAutorizacaoLote", "nfeInutilizacaoNF", "nfeConsultaNF",
           "nfeStatusServicoNF", "nfeRecepcaoEvento", "consultaCadastro"]
WSDL_V4_SP = ["NfeAutorizacao4", "NfeRetAutorizacao4", "NfeInutilizacao4", "NfeConsulta4",
              "NfeStatusServico4", "RecepcaoEvento4", "CadConsultaCadastro4"]
SOAP_V4_SP = ["nfeAutorizacaoLote", "nfeRetAutorizacaoLote", "nfeInutilizacaoNF", "nfeConsultaNF",
              "nfeStatusServicoNF", "nfeRecepcaoEventoNF", "consultaCadastro"]
WSDL_V4_BA = ["NFeAutorizacao4", "NFeRetAutorizacao4", "NFeInutilizacao4", "NFeConsulta4",
              "NFeStatusServico4", "NFeRecepcaoEvento4", "CadConsultaCadastro4"]
SOAP_V4_BA = ["nfeAutorizacaoLote", "nfeRetAutorizacaoLote", "nfeInutilizacaoNF", "nfeConsultaNF",
              "nfeStatusServicoNF", "nfeRecepcaoEventoNF", "consultaCadastro"]


def read_csv(folder, name):
    with open(os.path.join(folder, name), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def canonical_service(name):
    """The service name of the facts as the table keys it."""
    folded = name.lower()
    for known in CORE + ["RecepcaoEvento", "NfeConsultaCadastro", "NFeDistribuicaoDFe",
                         "NfeDownloadNF"]:
        if known.lower() == folded:
            return known
    if folded == "cscnfce":
        return "AdministrarCSCNFCe"
    if folded == "recepcaoepec":
        return "EventoEPEC"
    raise SystemExit("serviço desconhecido nas listas: " + name)


def service_keys(rows, authorizer, model, env, two_series_registry):
    """The keys of one section with its own addresses, in table order."""
    found = {}
    for r in rows:
        if (r["authorizer"], r["model"], r["environment"]) != (authorizer, model, env):
            continue
        service = canonical_service(r["service"])
        if (authorizer, model, env, service) in LEFT_OUT:
            continue
        found[service] = r["url"].strip()
    keys = []
    for service in CORE:
        if service in found:
            keys.append((service + "_4.00", found[service]))
    if "RecepcaoEvento" in found:
        keys.append(("RecepcaoEvento_4.00", found["RecepcaoEvento"]))
        # NFC-e MG keeps no key of the old event layout.
        if not (model == "65" and authorizer == "MG"):
            keys.append(("RecepcaoEvento_1.00", found["RecepcaoEvento"]))
    if "NfeConsultaCadastro" in found:
        if two_series_registry:
            keys.append(("NfeConsultaCadastro_2.00", found["NfeConsultaCadastro"]))
        else:
            keys.append(("NfeConsultaCadastro_4.00", found["NfeConsultaCadastro"]))
    for service, version in [("NFeDistribuicaoDFe", "1.01"), ("NfeDownloadNF", "1.00"),
                             ("AdministrarCSCNFCe", "1.00"), ("EventoEPEC", "1.00")]:
        if service in found:
            keys.append((service + "_" + version, found[service]))
    return keys


def nfce_page_keys(state, env, pages):
    qrcode, consulta = pages[(state, env)]
    keys = []
    if state != "MG":
        keys.append(("URL-QRCode", qrcode))
        keys.append(("URL-ConsultaNFCe", consulta))
    if state in ("PI", "PR", "TO", "MG"):
        keys.append(("URL-QRCode_2.00", qrcode))
    if state not in ("RN", "SP"):
        keys.append(("URL-ConsultaNFCe_2.00", consulta))
    return keys


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "OrvoNFeServicos.ini")

    rows = read_csv(folder, "sefaz-webservices.csv")
    authorizers = {(r["state"], r["model"]): r["authorizer"]
                   for r in read_csv(folder, "sefaz-authorizers.csv")}
    pages = {(r["state"], r["environment"]): (r["qrcode_url"].strip(),
                                              r["consultation_url"].strip())
             for r in read_csv(folder, "nfce-urls.csv")}

    sections = []  # (comment or None, name, [(key, value)])

    def section(name, keys, comment=None):
        sections.append((comment, name, keys))

    first = True
    for state in STATES:
        for env, letter in ENVIRONMENTS:
            authorizer = authorizers[(state, "55")]
            name = "NFe_%s_%s" % (state, letter)
            comment = ";;;;;;;;;;;;;; ENDERECOS DA NFe ;;;;;;;;;;;;;;;;" if first else None
            first = False
            if authorizer == state:
                keys = service_keys(rows, state, "55", env, two_series_registry=(state == "AM"))
                if state == "BA":
                    keys.append(("SoapAction", "SOAP_V4_BA"))
            else:
                keys = [("Usar", "NFe_%s_%s" % (authorizer, letter))]
                own = service_keys(rows, state, "55", env, two_series_registry=True)
                for key, value in own:
                    if key == "NfeConsultaCadastro_2.00" and letter == "H":
                        key = "NfeConsultaCadastro_2.0"
                    keys.append((key, value))
            section(name, keys, comment)

    for authorizer in ["SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"]:
        for env, letter in ENVIRONMENTS:
            section("NFe_%s_%s" % (authorizer, letter),
                    service_keys(rows, authorizer, "55", env, two_series_registry=False))

    first = True
    for state in STATES:
        for env, letter in ENVIRONMENTS:
            authorizer = authorizers[(state, "65")]
            name = "NFCe_%s_%s" % (state, letter)
            comment = ";;;;;;;;;;;;;; ENDERECOS DA NFCe ;;;;;;;;;;;;;;;;" if first else None
            first = False
            if authorizer == state:
                keys = service_keys(rows, state, "65", env, two_series_registry=False)
            else:
                keys = [("Usar", "NFCe_%s_%s" % (authorizer, letter))]
            keys += nfce_page_keys(state, env, pages)
            section(name, keys, comment)

    for env, letter in ENVIRONMENTS:
        section("NFCe_SVAN_%s" % letter, [])
    for env, letter in ENVIRONMENTS:
        section("NFCe_SVRS_%s" % letter, service_keys(rows, "SVRS", "65", env, False))

    def companion(name, wsdl, soap):
        base = [NAMESPACE + "/wsdl/" + w for w in wsdl]
        values = base if soap is None else [b + "/" + s for b, s in zip(base, soap)]
        section(name, list(zip(COMPANION_KEYS, values)))

    companion("WSDL_V4", WSDL_V4, None)
    companion("SOAP_V4", WSDL_V4, SOAP_V4)
    companion("WSDL_V4_SP", WSDL_V4_SP, None)
    companion("SOAP_V4_SP", WSDL_V4_SP, SOAP_V4_SP)
    companion("SOAP_V4_BA", WSDL_V4_BA, SOAP_V4_BA)

    lines = []
    for comment, name, keys in sections:
        if comment:
            lines.append(comment)
        lines.append("[%s]" % name)
        lines.extend("%s=%s" % kv for kv in keys)
        lines.append("")
    text = "\r\n".join(lines) + "\r\n"
    text.encode("ascii")  # the table is plain ASCII
    with open(out, "w", encoding="ascii", newline="") as f:
        f.write(text)
    print("%s: %d seções" % (out, len(sections)))


if __name__ == "__main__":
    main()
