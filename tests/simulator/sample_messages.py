"""Hand-made request messages for the self-check, valid under the official
schemas, and their signing with xmlsec1."""
import os
import subprocess
import tempfile

from checks import NFE_NS, make_key

SIGNATURE_TEMPLATE = (
    '<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>'
    '<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>'
    '<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>'
    '<Reference URI="#%s"><Transforms>'
    '<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>'
    '<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>'
    '<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/>'
    "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
    "<KeyInfo><X509Data/></KeyInfo></Signature>")

EMIT_CNPJ = "11222333000181"
DEST_CNPJ = "99888777000114"


def sign(xml, element, key_pem, cert_pem, work_dir):
    """`xml` (one element with one signature template) signed by xmlsec1."""
    fd, path = tempfile.mkstemp(suffix=".xml", dir=work_dir)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(xml)
    try:
        r = subprocess.run(["xmlsec1", "--sign", "--privkey-pem", "%s,%s" % (key_pem, cert_pem),
                            "--id-attr:Id", "%s:%s" % (NFE_NS, element), path],
                           capture_output=True, check=True)
    finally:
        os.unlink(path)
    out = r.stdout.decode("utf-8")
    if out.startswith("<?xml"):
        out = out.split("?>", 1)[1]
    return out.strip()


def invoice(number, model=55, cuf=43, serie=1, cnpj=EMIT_CNPJ, cnf=12345678, key=None,
            supl=""):
    """An unsigned NFe with its signature template; returns (key, xml)."""
    dh = "2026-12-10T10:00:00-03:00"
    tp_emis = 1
    real_key = make_key(cuf, "2612", cnpj, model, serie, number, tp_emis, cnf)
    key = key or real_key
    dest = ("" if model == 65 else
            "<dest><CNPJ>%s</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
            "FISCAL</xNome><indIEDest>9</indIEDest></dest>" % DEST_CNPJ)
    inf = (
        '<infNFe versao="4.00" Id="NFe%s"><ide><cUF>%d</cUF><cNF>%08d</cNF>'
        "<natOp>VENDA</natOp><mod>%d</mod><serie>%d</serie><nNF>%d</nNF><dhEmi>%s</dhEmi>"
        "<tpNF>1</tpNF><idDest>1</idDest><cMunFG>4314902</cMunFG><tpImp>%d</tpImp>"
        "<tpEmis>%d</tpEmis><cDV>%s</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
        "<indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
        "<verProc>OrvoNFe</verProc></ide>"
        "<emit><CNPJ>%s</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA A</xLgr>"
        "<nro>1</nro><xBairro>CENTRO</xBairro><cMun>4314902</cMun><xMun>PORTO ALEGRE</xMun>"
        "<UF>RS</UF><CEP>90000000</CEP></enderEmit><IE>0240000001</IE><CRT>1</CRT></emit>"
        "%s"
        '<det nItem="1"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO</xProd>'
        "<NCM>61091000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
        "<vUnCom>10.00</vUnCom><vProd>10.00</vProd><cEANTrib>SEM GTIN</cEANTrib>"
        "<uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>10.00</vUnTrib><indTot>1</indTot>"
        "</prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
        "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT>"
        "</COFINS></imposto></det>"
        "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
        "<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
        "<vFCPSTRet>0.00</vFCPSTRet><vProd>10.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>"
        "<vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
        "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>10.00</vNF>"
        "</ICMSTot></total><transp><modFrete>9</modFrete></transp>"
        "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag></infNFe>" % (
            key, cuf, cnf, model, serie, number, dh, 4 if model == 65 else 1, tp_emis,
            key[43], cnpj, dest))
    xml = '<NFe xmlns="%s">%s%s%s</NFe>' % (NFE_NS, inf, supl, SIGNATURE_TEMPLATE % ("NFe" + key))
    return key, xml


def qrcode_supl(key, id_token, csc, base="https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx"):
    import hashlib
    text = "%s|2|2|" % key
    digest = hashlib.sha1((text + str(id_token) + csc).encode("latin-1")).hexdigest().upper()
    qr = "%s?p=%s%d|%s" % (base, text, id_token, digest)
    return ("<infNFeSupl><qrCode><![CDATA[%s]]></qrCode>"
            "<urlChave>https://www.sefaz.rs.gov.br/nfce/consulta</urlChave></infNFeSupl>" % qr)


def batch(nfes, id_lote=1, sync=True):
    return ('<enviNFe xmlns="%s" versao="4.00"><idLote>%d</idLote><indSinc>%d</indSinc>%s'
            "</enviNFe>" % (NFE_NS, id_lote, 1 if sync else 0, "".join(nfes)))


def status(cuf=43, tp_amb=2):
    return ('<consStatServ xmlns="%s" versao="4.00"><tpAmb>%d</tpAmb><cUF>%d</cUF>'
            "<xServ>STATUS</xServ></consStatServ>" % (NFE_NS, tp_amb, cuf))


def receipt(nrec):
    return ('<consReciNFe xmlns="%s" versao="4.00"><tpAmb>2</tpAmb><nRec>%s</nRec>'
            "</consReciNFe>" % (NFE_NS, nrec))


def query(key):
    return ('<consSitNFe xmlns="%s" versao="4.00"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>'
            "<chNFe>%s</chNFe></consSitNFe>" % (NFE_NS, key))


def event(key, tp, seq, detail, corgao=43, cnpj=EMIT_CNPJ):
    ev_id = "ID%s%s%02d" % (tp, key, seq)
    inf = ('<infEvento Id="%s"><cOrgao>%d</cOrgao><tpAmb>2</tpAmb><CNPJ>%s</CNPJ>'
           "<chNFe>%s</chNFe><dhEvento>2026-12-11T10:00:00-03:00</dhEvento>"
           "<tpEvento>%s</tpEvento><nSeqEvento>%d</nSeqEvento><verEvento>1.00</verEvento>"
           '<detEvento versao="1.00">%s</detEvento></infEvento>' % (
               ev_id, corgao, cnpj, key, tp, seq, detail))
    return '<evento xmlns="%s" versao="1.00">%s%s</evento>' % (
        NFE_NS, inf, SIGNATURE_TEMPLATE % ev_id)


def cancellation_detail(nprot):
    return ("<descEvento>Cancelamento</descEvento><nProt>%s</nProt>"
            "<xJust>Cancelamento por erro de digitacao</xJust>" % nprot)


def correction_detail():
    return ("<descEvento>Carta de Correcao</descEvento><xCorrecao>Correcao do endereco do "
            "destinatario</xCorrecao><xCondUso>A Carta de Correcao e disciplinada pelo paragrafo "
            "1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e pode ser utilizada para "
            "regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
            "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
            "base de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da "
            "prestacao; II - a correcao de dados cadastrais que implique mudanca do remetente ou "
            "do destinatario; III - a data de emissao ou de saida.</xCondUso>")


def manifestation_detail():
    return "<descEvento>Ciencia da Operacao</descEvento>"


def event_batch(events, id_lote=1):
    return ('<envEvento xmlns="%s" versao="1.00"><idLote>%d</idLote>%s</envEvento>' % (
        NFE_NS, id_lote, "".join(events)))


def voiding(first, last, serie=1, model=55, cuf=43, cnpj=EMIT_CNPJ, year=26):
    inut_id = "ID%02d%02d%s%02d%03d%09d%09d" % (cuf, year, cnpj, model, serie, first, last)
    return ('<inutNFe xmlns="%s" versao="4.00"><infInut Id="%s"><tpAmb>2</tpAmb>'
            "<xServ>INUTILIZAR</xServ><cUF>%d</cUF><ano>%02d</ano><CNPJ>%s</CNPJ>"
            "<mod>%d</mod><serie>%d</serie><nNFIni>%d</nNFIni><nNFFin>%d</nNFFin>"
            "<xJust>Numeracao pulada por falha no sistema</xJust></infInut>%s</inutNFe>" % (
                NFE_NS, inut_id, cuf, year, cnpj, model, serie, first, last,
                SIGNATURE_TEMPLATE % inut_id))


def registry(uf, cnpj):
    return ('<ConsCad xmlns="%s" versao="2.00"><infCons><xServ>CONS-CAD</xServ><UF>%s</UF>'
            "<CNPJ>%s</CNPJ></infCons></ConsCad>" % (NFE_NS, uf, cnpj))


def distribution(cnpj, ult_nsu=None, nsu=None, key=None):
    if nsu is not None:
        group = "<consNSU><NSU>%015d</NSU></consNSU>" % nsu
    elif key is not None:
        group = "<consChNFe><chNFe>%s</chNFe></consChNFe>" % key
    else:
        group = "<distNSU><ultNSU>%015d</ultNSU></distNSU>" % (ult_nsu or 0)
    return ('<distDFeInt xmlns="%s" versao="1.01"><tpAmb>2</tpAmb><cUFAutor>43</cUFAutor>'
            "<CNPJ>%s</CNPJ>%s</distDFeInt>" % (NFE_NS, cnpj, group))


def csc_admin(op, raiz, id_csc=None, code=None):
    extra = ""
    if op == 3:
        extra = "<dadosCsc><idCsc>%06d</idCsc><codigoCsc>%s</codigoCsc></dadosCsc>" % (id_csc,
                                                                                       code)
    return ('<admCscNFCe xmlns="%s" versao="1.00"><tpAmb>2</tpAmb><indOp>%d</indOp>'
            "<raizCNPJ>%s</raizCNPJ>%s</admCscNFCe>" % (NFE_NS, op, raiz, extra))
