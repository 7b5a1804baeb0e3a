// The start of the NF-e XML reader (Id and version), the kinds of read and
// the groups of the document head: identification with its referenced
// documents, issuer, separate issue, recipient, pick-up and delivery places
// and the parties authorised to download the XML.

#include "serialization/reader/nfe_reader.h"

#include "model/codes/codes.h"
#include "platform/exceptions.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"
#include "serialization/dom/libxml_support.h"
#include "serialization/reader/nfe_reader_campos.h"
#include "serialization/writer/xmldsig.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvo {

namespace nfereader {

namespace {

// The rounding below on the digits themselves, for a value of up to 14
// integer digits; empty for a longer one.
std::optional<Currency> moedaDoTexto(std::string_view texto) {
    const bool negativo = !texto.empty() && texto.front() == '-';
    if (negativo)
        texto.remove_prefix(1);
    const std::size_t ponto = std::min(texto.find('.'), texto.size());
    if (ponto > 14)
        return std::nullopt;
    std::int64_t bruto = 0;
    for (std::size_t i = 0; i < ponto; ++i)
        bruto = bruto * 10 + (texto[i] - '0');
    const std::string_view fracao =
        ponto < texto.size() ? texto.substr(ponto + 1) : std::string_view();
    auto digito = [&](std::size_t i) { return i < fracao.size() ? fracao[i] - '0' : 0; };
    int quatro = 0;
    for (std::size_t i = 0; i < 4; ++i)
        quatro = quatro * 10 + digito(i);
    bruto = bruto * 10000 + quatro;
    const int quinto = digito(4);
    bool sobe = quinto > 5;
    if (quinto == 5) {
        bool exato = true;
        for (std::size_t i = 5; i < fracao.size(); ++i)
            exato = exato && fracao[i] == '0';
        sobe = !exato || quatro % 2 == 1;
    }
    if (sobe)
        ++bruto;
    return Currency::FromRaw(negativo ? -bruto : bruto);
}

} // namespace

Currency moedaArredondada(double valor) {
    if (!std::isfinite(valor))
        throw EConvertError("Valor numérico inválido");
    // The shortest decimal text of the double is what gets rounded, so that
    // 0.00015 is the tie it reads as.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
    if (auto pronto = moedaDoTexto(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))))
        return *pronto;
    std::string texto(buf, r.ptr);
    const bool negativo = !texto.empty() && texto.front() == '-';
    if (negativo)
        texto.erase(0, 1);
    const std::size_t ponto = texto.find('.');
    const std::string inteira = texto.substr(0, ponto);
    std::string fracao = ponto == std::string::npos ? std::string() : texto.substr(ponto + 1);
    if (fracao.size() < 5)
        fracao.resize(5, '0');
    const std::string quatro = fracao.substr(0, 4);
    const std::string resto = fracao.substr(4);

    const Currency truncado = Currency::FromString((negativo ? "-" : "") + inteira + "." + quatro);
    bool sobe = false;
    if (resto[0] > '5') {
        sobe = true;
    } else if (resto[0] == '5') {
        const bool exato = resto.find_first_not_of('0', 1) == std::string::npos;
        sobe = !exato || (quatro.back() - '0') % 2 == 1;
    }
    if (!sobe)
        return truncado;
    return truncado + Currency::FromRaw(negativo ? -1 : 1);
}

namespace {} // namespace

bool Campos::grupo(int nivel, std::string_view tag, int item) {
    tag = trimView(tag);
    return l_.extraiRapido(nivel, tag, tag, item);
}

bool Campos::grupo(int nivel, std::string_view tagInicio, std::string_view tagFim) {
    return l_.extraiRapido(nivel, trimView(tagInicio), trimView(tagFim), 1);
}

std::string Campos::cnpjcpf() {
    std::string texto = this->texto("CNPJ");
    if (trimView(texto).empty())
        texto = this->texto("CPF");
    return texto;
}

std::string Campos::texto(std::string_view tag) {
    const std::string_view conteudo = l_.conteudoRapido(tag);
    if (conteudo.find('&') == std::string_view::npos)
        return std::string(conteudo);
    return decodeCharRefs(conteudo, CharRefNames::Latin);
}

std::string Campos::bruto(std::string_view tag) {
    return std::string(l_.conteudoRapido(tag));
}

int Campos::inteiro(std::string_view tag) {
    // Every digit counts and the rest is dropped; a number that does not
    // fit gives 0.
    const std::string_view conteudo = l_.conteudoRapido(tag);
    std::int64_t valor = 0;
    int digitos = 0;
    for (const char ch : conteudo) {
        if (ch < '0' || ch > '9')
            continue;
        if (digitos > 0 || ch != '0')
            ++digitos;
        valor = valor * 10 + (ch - '0');
        if (digitos > 10)
            return 0;
    }
    if (valor > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(valor);
}

std::string Campos::inteiroTexto(std::string_view tag) {
    return std::to_string(inteiro(tag));
}

double Campos::decimal(std::string_view tag) {
    const std::string_view conteudo = l_.conteudoRapido(tag);
    if (conteudo.empty())
        return 0.0;
    if (!l_.FloatIsIntString) {
        // The usual form, digits with a point, is read as it stands.
        std::size_t i = conteudo.front() == '-' ? 1 : 0;
        const std::size_t primeiro = i;
        while (i < conteudo.size() && conteudo[i] >= '0' && conteudo[i] <= '9')
            ++i;
        bool simples = i > primeiro;
        if (simples && i < conteudo.size()) {
            const std::size_t ponto = i;
            if (conteudo[i] == '.')
                ++i;
            while (i < conteudo.size() && conteudo[i] >= '0' && conteudo[i] <= '9')
                ++i;
            simples = i == conteudo.size() && i > ponto + 1;
        }
        double valor = 0.0;
        if (simples) {
            const auto r =
                std::from_chars(conteudo.data(), conteudo.data() + conteudo.size(), valor);
            if (r.ec == std::errc() && r.ptr == conteudo.data() + conteudo.size() &&
                std::isfinite(valor))
                return valor;
        }
        return parseDecimalLenient(conteudo, 0.0);
    }
    return leitorConverter(TpcnTipoCampo::tcDe4, tag, conteudo).AsDouble();
}

ValorCampo Campos::leitorConverter(TpcnTipoCampo tipo, std::string_view tag,
                                   std::string_view conteudo) {
    return TLeitor::converter(tipo, upperAscii(trimView(tag)), conteudo, l_.FloatIsIntString);
}

TDateTime Campos::data(std::string_view tag) {
    return leitorConverter(TpcnTipoCampo::tcDat, tag, l_.conteudoRapido(tag)).AsDateTime();
}

TDateTime Campos::dataHora(std::string_view tag) {
    return leitorConverter(TpcnTipoCampo::tcDatHor, tag, l_.conteudoRapido(tag)).AsDateTime();
}

TDateTime Campos::hora(std::string_view tag) {
    return leitorConverter(TpcnTipoCampo::tcHor, tag, l_.conteudoRapido(tag)).AsDateTime();
}

namespace {

void lerIde(Campos &c, TIde &ide, double versao) {
    if (!c.grupo(1, "ide"))
        return;
    ide.cUF = c.inteiro("cUF");
    ide.cNF = c.inteiro("cNF");
    // A numeric code of zero stays zeros in the key instead of a new draw.
    if (ide.cNF == 0)
        ide.cNF = -2;
    ide.natOp = c.texto("natOp");
    ide.indPag = c.codigo(CodigoParaIndicadorPagamento, "indPag");
    ide.modelo = c.inteiro("mod");
    ide.serie = c.inteiro("serie");
    ide.nNF = c.inteiro("nNF");
    if (versao < 3) {
        ide.dEmi = c.data("dEmi");
        ide.dSaiEnt = c.data("dSaiEnt");
        ide.hSaiEnt = c.hora("hSaiEnt");
    } else {
        ide.dEmi = c.dataHora("dhEmi");
        ide.dSaiEnt = c.dataHora("dhSaiEnt");
    }
    ide.tpNF = c.codigo(CodigoParaTipoNFe, "tpNF");
    if (versao >= 3)
        ide.idDest = c.codigo(CodigoParaDestinoOperacao, "idDest");
    ide.cMunFG = c.inteiro("cMunFG");
    ide.tpImp = c.codigo(CodigoParaTipoImpressao, "tpImp");
    ide.tpEmis = c.codigo(CodigoParaTipoEmissao, "tpEmis");
    ide.cDV = c.inteiro("cDV");
    ide.tpAmb = c.codigo(CodigoParaTipoAmbiente, "tpAmb");
    ide.finNFe = c.codigo(CodigoParaFinalidadeNFe, "finNFe");
    if (versao >= 3) {
        ide.indFinal = c.codigo(CodigoParaConsumidorFinal, "indFinal");
        ide.indPres = c.codigo(CodigoParaPresencaComprador, "indPres");
    }
    if (versao >= 4)
        ide.indIntermed = c.codigo(CodigoParaIndicadorIntermediador, "indIntermed");
    ide.procEmi = c.codigo(CodigoParaProcessoEmissao, "procEmi");
    ide.verProc = c.texto("verProc");
    ide.dhCont = c.dataHora("dhCont");
    ide.xJust = c.texto("xJust");

    // Each NFref holds one kind of reference; the coupon fields are read for
    // every item, so the "mod" of a paper or rural-producer reference also
    // reaches RefECF.modelo.
    ide.NFref.Clear();
    c.grupo(1, "ide");
    for (int i = 1; c.grupo(2, "NFref", i); ++i) {
        TNFrefCollectionItem &ref = ide.NFref.New();
        ref.refNFe = c.bruto("refNFe");
        ref.refNFeSig = c.bruto("refNFeSig");
        if (!trim(c.bruto("refNF")).empty()) {
            ref.RefNF.cUF = c.inteiro("cUF");
            ref.RefNF.AAMM = c.bruto("AAMM");
            ref.RefNF.CNPJ = c.bruto("CNPJ");
            ref.RefNF.modelo = c.inteiro("mod");
            ref.RefNF.serie = c.inteiro("serie");
            ref.RefNF.nNF = c.inteiro("nNF");
        }
        if (!trim(c.bruto("refNFP")).empty()) {
            ref.RefNFP.cUF = c.inteiro("cUF");
            ref.RefNFP.AAMM = c.bruto("AAMM");
            ref.RefNFP.CNPJCPF = c.cnpjcpf();
            ref.RefNFP.IE = c.bruto("IE");
            ref.RefNFP.modelo = c.inteiroTexto("mod");
            ref.RefNFP.serie = c.inteiro("serie");
            ref.RefNFP.nNF = c.inteiro("nNF");
        }
        ref.refCTe = c.bruto("refCTe");
        ref.RefECF.modelo = c.codigo(CodigoParaECFModRef, "mod");
        ref.RefECF.nECF = c.texto("nECF");
        ref.RefECF.nCOO = c.texto("nCOO");
    }
}

// enderEmit and enderDest: an absent country is Brazil.
template <typename Endereco> void lerEndereco(Campos &c, Endereco &e) {
    e.xLgr = c.texto("xLgr");
    e.nro = c.texto("nro");
    e.xCpl = c.texto("xCpl");
    e.xBairro = c.texto("xBairro");
    e.cMun = c.inteiro("cMun");
    e.xMun = c.texto("xMun");
    e.UF = c.texto("UF");
    e.CEP = c.inteiro("CEP");
    e.cPais = c.inteiro("cPais");
    if (e.cPais == 0)
        e.cPais = 1058;
    e.xPais = c.texto("xPais");
    if (e.xPais.empty())
        e.xPais = "BRASIL";
    e.fone = c.texto("fone");
}

void lerEmit(Campos &c, TEmit &emit) {
    if (c.grupo(1, "emit")) {
        emit.CNPJCPF = c.cnpjcpf();
        emit.xNome = c.texto("xNome");
        emit.xFant = c.texto("xFant");
        emit.IE = c.texto("IE");
        emit.IEST = c.texto("IEST");
        emit.IM = c.texto("IM");
        emit.CNAE = c.texto("CNAE");
        emit.CRT = c.codigo(CodigoParaCRT, "CRT");
    }
    if (c.grupo(1, "emit") && c.grupo(2, "enderEmit"))
        lerEndereco(c, emit.EnderEmit);
}

void lerAvulsa(Campos &c, TAvulsa &a) {
    if (!c.grupo(1, "avulsa"))
        return;
    a.CNPJ = c.texto("CNPJ");
    a.xOrgao = c.texto("xOrgao");
    a.matr = c.texto("matr");
    a.xAgente = c.texto("xAgente");
    a.fone = c.texto("fone");
    a.UF = c.texto("UF");
    a.nDAR = c.texto("nDAR");
    a.dEmi = c.data("dEmi");
    a.vDAR = c.moeda("vDAR");
    a.repEmi = c.texto("repEmi");
    a.dPag = c.data("dPag");
}

void lerDest(Campos &c, TDest &dest, double versao) {
    if (!c.grupo(1, "dest")) {
        dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = c.cnpjcpf();
    if (versao >= 3)
        dest.idEstrangeiro = c.texto("idEstrangeiro");
    dest.xNome = c.texto("xNome");
    if (versao >= 3)
        dest.indIEDest = c.codigo(CodigoParaIndicadorIEDest, "indIEDest");
    dest.IE = c.texto("IE");
    dest.ISUF = c.texto("ISUF");
    if (versao >= 3)
        dest.IM = c.texto("IM");
    dest.Email = c.texto("email");
    if (c.grupo(1, "dest") && c.grupo(2, "enderDest"))
        lerEndereco(c, dest.EnderDest);
}

// retirada and entrega: no default country.
template <typename Local> void lerLocal(Campos &c, std::string_view tag, Local &l) {
    if (!c.grupo(1, tag))
        return;
    l.CNPJCPF = c.cnpjcpf();
    l.xNome = c.texto("xNome");
    l.xLgr = c.texto("xLgr");
    l.nro = c.texto("nro");
    l.xCpl = c.texto("xCpl");
    l.xBairro = c.texto("xBairro");
    l.cMun = c.inteiro("cMun");
    l.xMun = c.texto("xMun");
    l.UF = c.texto("UF");
    l.CEP = c.inteiro("CEP");
    l.cPais = c.inteiro("cPais");
    l.xPais = c.texto("xPais");
    l.fone = c.texto("fone");
    l.Email = c.texto("email");
    l.IE = c.texto("IE");
}

} // namespace

void lerCabecalho(Campos &c, TNFe &nfe) {
    const double versao = nfe.infNFe.Versao;
    lerIde(c, nfe.Ide, versao);
    lerEmit(c, nfe.Emit);
    lerAvulsa(c, nfe.Avulsa);
    lerDest(c, nfe.Dest, versao);
    lerLocal(c, "retirada", nfe.Retirada);
    lerLocal(c, "entrega", nfe.Entrega);
    nfe.autXML.Clear();
    for (int i = 1; c.grupo(1, "autXML", i); ++i)
        nfe.autXML.New().CNPJCPF = c.cnpjcpf();
}

} // namespace nfereader

namespace {

// The parts of a document that the reader reads, each taken from its place:
// infNFe and infNFeSupl as children of NFe, the Signature of NFe, protNFe
// beside NFe. Comments and processing instructions are gone, so what is read
// is what a signature over infNFe covers.
struct Partes {
    std::string infNFe;
    std::string supl;
    std::string assinatura;
    std::string prefixo;
    std::string protocolo;
};

bool nomeLocal(const xmlNode *node, std::string_view nome) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           nome == reinterpret_cast<const char *>(node->name);
}

xmlNode *filho(xmlNode *pai, std::string_view nome) {
    for (xmlNode *n = pai != nullptr ? pai->children : nullptr; n != nullptr; n = n->next)
        if (nomeLocal(n, nome))
            return n;
    return nullptr;
}

// The elements of a well-formed text as the tag reader sees them: where each
// starts and ends in the raw text, so that a part keeps its bytes (line
// breaks and references as written); and the comments and processing
// instructions, which no part keeps.
struct Elemento {
    std::string_view nome; // local name
    std::size_t inicio = 0;
    std::size_t fim = std::string::npos; // past the end tag
    int pai = -1;
};

struct Varredura {
    std::vector<Elemento> elementos;
    std::vector<std::pair<std::size_t, std::size_t>> cortes; // [início, fim)
};

std::size_t depoisDe(std::string_view texto, std::string_view marca, std::size_t de) {
    const std::size_t p = texto.find(marca, de);
    return p == std::string_view::npos ? texto.size() : p + marca.size();
}

Varredura varrer(std::string_view texto) {
    Varredura v;
    std::vector<int> abertos;
    std::size_t i = 0;
    v.elementos.reserve(texto.size() / 48);
    while ((i = texto.find('<', i)) != std::string_view::npos) {
        const std::string_view resto = texto.substr(i);
        const char segundo = resto.size() > 1 ? resto[1] : '\0';
        if ((segundo == '!' && resto.starts_with("<!--")) || segundo == '?') {
            const std::size_t fim = depoisDe(texto, segundo == '!' ? "-->" : "?>", i + 2);
            v.cortes.emplace_back(i, fim);
            i = fim;
        } else if (segundo == '!' && resto.starts_with("<![CDATA[")) {
            i = depoisDe(texto, "]]>", i + 9);
        } else if (segundo == '!') {
            i = depoisDe(texto, ">", i + 2);
        } else if (segundo == '/') {
            i = depoisDe(texto, ">", i + 2);
            if (!abertos.empty()) {
                v.elementos[static_cast<std::size_t>(abertos.back())].fim = i;
                abertos.pop_back();
            }
        } else {
            // A start tag: its end is the first ">" outside quoted values.
            std::size_t fim = i + 1;
            char aspas = 0;
            for (; fim < texto.size(); ++fim) {
                const char c = texto[fim];
                if (aspas != 0) {
                    if (c == aspas)
                        aspas = 0;
                } else if (c == '"' || c == '\'') {
                    aspas = c;
                } else if (c == '>') {
                    break;
                }
            }
            std::string_view nome = texto.substr(i + 1, fim - i - 1);
            nome = nome.substr(0, nome.find_first_of(" \t\r\n/>"));
            if (const std::size_t dois = nome.find(':'); dois != std::string_view::npos)
                nome.remove_prefix(dois + 1);
            Elemento e;
            e.nome = nome;
            e.inicio = i;
            e.pai = abertos.empty() ? -1 : abertos.back();
            const bool vazio = fim < texto.size() && texto[fim - 1] == '/';
            i = fim < texto.size() ? fim + 1 : texto.size();
            if (vazio)
                e.fim = i;
            v.elementos.push_back(e);
            if (!vazio)
                abertos.push_back(static_cast<int>(v.elementos.size() - 1));
        }
    }
    return v;
}

// The raw text of element k without the comments and instructions in it.
std::string parte(std::string_view texto, const Varredura &v, int k) {
    if (k < 0)
        return {};
    const Elemento &e = v.elementos[static_cast<std::size_t>(k)];
    const std::size_t fim = std::min(e.fim, texto.size());
    std::string out;
    std::size_t de = e.inicio;
    for (const auto &[inicio, final] : v.cortes) {
        if (final <= de || inicio >= fim)
            continue;
        out.append(texto.substr(de, inicio - de));
        de = std::min(final, fim);
    }
    out.append(texto.substr(de, fim - de));
    return out;
}

int filhoNaVarredura(const Varredura &v, int pai, std::string_view nome) {
    if (pai < 0)
        return -1;
    for (std::size_t k = static_cast<std::size_t>(pai) + 1; k < v.elementos.size(); ++k)
        if (v.elementos[k].pai == pai && v.elementos[k].nome == nome)
            return static_cast<int>(k);
    return -1;
}

std::string conteudo(xmlNode *node) {
    if (node == nullptr)
        return {};
    libxml::CharPtr valor(xmlNodeGetContent(node));
    return libxml::Text(valor.get());
}

// The values read from the Signature, rebuilt without prefixes and without
// anything but the read values (an Object or extra KeyInfo is not read).
std::string assinatura(xmlNode *sig) {
    if (sig == nullptr)
        return {};
    xmlNode *reference = filho(filho(sig, "SignedInfo"), "Reference");
    std::string uri;
    if (reference != nullptr) {
        libxml::CharPtr valor(xmlGetProp(reference, BAD_CAST "URI"));
        uri = libxml::Text(valor.get());
    }
    const std::string certificado =
        conteudo(filho(filho(filho(sig, "KeyInfo"), "X509Data"), "X509Certificate"));
    return "<Signature><SignedInfo><Reference URI=\"" + xmlEscape(uri) + "\"><DigestValue>" +
           xmlEscape(conteudo(filho(reference, "DigestValue"))) +
           "</DigestValue></Reference></SignedInfo><SignatureValue>" +
           xmlEscape(conteudo(filho(sig, "SignatureValue"))) +
           "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + xmlEscape(certificado) +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// What one pass of the parser keeps of a document: where the first infNFe
// stands, and the Signature elements with their parents. Only the
// Signature elements are built as nodes; nothing else of the document is.
struct Coleta {
    int proximo = 0;        // elements in document order
    std::vector<int> pilha; // the open ones
    bool achouInfNFe = false;
    int paiDoInfNFe = -1; // -1: infNFe is the root
    int construindo = 0;  // depth inside a Signature being built
    struct Assinatura {
        int pai = -1;
        bool noNamespace = true; // no namespace, or the XML signature's
        xmlNode *no = nullptr;
        std::string prefixo;
    };
    std::vector<Assinatura> assinaturas;
    commentSAXFunc comentario = nullptr;
    processingInstructionSAXFunc instrucao = nullptr;
};

Coleta &coletaDe(void *ctx) {
    return *static_cast<Coleta *>(libxml::CallerState(ctx));
}

// The name the element would have in a tree: its local name, or prefix and
// name when the prefix is not declared.
bool chamado(const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri,
             std::string_view nome) {
    return (prefixo == nullptr || uri != nullptr) && nome == reinterpret_cast<const char *>(local);
}

void inicioDeElemento(void *ctx, const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri,
                      int nNamespaces, const xmlChar **namespaces, int nAtributos, int nPadrao,
                      const xmlChar **atributos) {
    Coleta &c = coletaDe(ctx);
    const int id = c.proximo++;
    const int pai = c.pilha.empty() ? -1 : c.pilha.back();
    c.pilha.push_back(id);
    if (!c.achouInfNFe && chamado(local, prefixo, uri, "infNFe")) {
        c.achouInfNFe = true;
        c.paiDoInfNFe = pai;
    }
    const bool assinatura = c.construindo == 0 && chamado(local, prefixo, uri, "Signature");
    if (c.construindo == 0 && !assinatura)
        return;
    xmlSAX2StartElementNs(ctx, local, prefixo, uri, nNamespaces, namespaces, nAtributos, nPadrao,
                          atributos);
    ++c.construindo;
    if (assinatura) {
        Coleta::Assinatura a;
        a.pai = pai;
        a.noNamespace =
            uri == nullptr || xmldsig::kNamespace == reinterpret_cast<const char *>(uri);
        a.no = static_cast<xmlParserCtxt *>(ctx)->node;
        if (prefixo != nullptr)
            a.prefixo = libxml::Text(prefixo);
        c.assinaturas.push_back(std::move(a));
    }
}

void fimDeElemento(void *ctx, const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri) {
    Coleta &c = coletaDe(ctx);
    if (!c.pilha.empty())
        c.pilha.pop_back();
    if (c.construindo == 0)
        return;
    xmlSAX2EndElementNs(ctx, local, prefixo, uri);
    --c.construindo;
}

void comentario(void *ctx, const xmlChar *valor) {
    Coleta &c = coletaDe(ctx);
    if (c.construindo > 0)
        c.comentario(ctx, valor);
}

void instrucao(void *ctx, const xmlChar *alvo, const xmlChar *dados) {
    Coleta &c = coletaDe(ctx);
    if (c.construindo > 0)
        c.instrucao(ctx, alvo, dados);
}

// Null when the text is not a well-formed document with an infNFe: such a
// text is read as it stands. A text refused before the parse, or with a
// DTD, is refused.
std::optional<Partes> separarPartes(const std::string &arquivo) {
    // The settings of the document model's parser, text taken as UTF-8. A
    // text refused before libxml2 reads it, or one with a DTD, is refused as
    // a whole.
    Coleta coleta;
    libxml::SaxHooks ganchos;
    ganchos.state = &coleta;
    ganchos.set = [&coleta](xmlSAXHandler &sax) {
        coleta.comentario = sax.comment;
        coleta.instrucao = sax.processingInstruction;
        sax.startElementNs = inicioDeElemento;
        sax.endElementNs = fimDeElemento;
        sax.comment = comentario;
        sax.processingInstruction = instrucao;
    };
    const libxml::ParseResult lido =
        libxml::Parse(arquivo, libxml::InputEncoding::Utf8, libxml::kSafeParseOptions, ganchos);
    switch (lido.outcome) {
    case libxml::ParseOutcome::Refused:
    case libxml::ParseOutcome::DtdRefused:
        throw EOrvoDFeException(lido.error);
    case libxml::ParseOutcome::Malformed:
        return std::nullopt;
    case libxml::ParseOutcome::Parsed:
        break;
    }
    if (!coleta.achouInfNFe)
        return std::nullopt;
    const Varredura v = varrer(arquivo);
    int k = -1;
    for (std::size_t i = 0; i < v.elementos.size() && k < 0; ++i)
        if (v.elementos[i].nome == "infNFe")
            k = static_cast<int>(i);
    if (k < 0)
        return std::nullopt;
    Partes partes;
    partes.infNFe = parte(arquivo, v, k);
    const int nfe = v.elementos[static_cast<std::size_t>(k)].pai;
    partes.supl = parte(arquivo, v, filhoNaVarredura(v, nfe, "infNFeSupl"));
    if (nfe >= 0)
        partes.protocolo =
            parte(arquivo, v,
                  filhoNaVarredura(v, v.elementos[static_cast<std::size_t>(nfe)].pai, "protNFe"));
    if (coleta.paiDoInfNFe >= 0) {
        for (const Coleta::Assinatura &a : coleta.assinaturas) {
            if (a.pai != coleta.paiDoInfNFe || !a.noNamespace)
                continue;
            partes.assinatura = assinatura(a.no);
            partes.prefixo = a.prefixo;
            break;
        }
    }
    return partes;
}

} // namespace

bool TNFeR::LerXml() {
    // The parts are read by a reader of their own: Leitor keeps its text.
    std::optional<Partes> partes = separarPartes(Leitor.Arquivo);
    TLeitor parte;
    parte.FloatIsIntString = Leitor.FloatIsIntString;
    if (partes)
        parte.Arquivo = std::move(partes->infNFe);
    TLeitor &leitor = partes ? parte : Leitor;
    nfereader::Campos c(leitor);
    c.grupoTodo();

    NFe->infNFe.ID = c.atributo("Id=", "infNFe");
    if (onlyDigits(NFe->infNFe.ID).empty())
        throw EOrvoDFeException("Não encontrei o atributo: Id");
    const auto versao = tryParseDecimal(c.atributo("versao=", "infNFe"));
    if (!versao)
        throw EOrvoDFeException("Não encontrei o atributo: versao");
    NFe->infNFe.Versao = *versao;

    nfereader::lerCabecalho(c, *NFe);
    nfereader::lerItens(c, *NFe);
    nfereader::lerFechamento(c, *NFe);

    // Without parts the whole text serves every read, as it always did.
    if (partes)
        c.trocarTexto(std::move(partes->assinatura));
    nfereader::lerAssinatura(c, NFe->signature);
    NFe->signature.prefixo = partes ? partes->prefixo : std::string();
    if (partes)
        c.trocarTexto(std::move(partes->supl));
    nfereader::lerSupl(c, NFe->infNFeSupl);
    if (partes)
        c.trocarTexto(std::move(partes->protocolo));
    nfereader::lerProtocolo(c, NFe->procNFe);
    return true;
}

} // namespace orvo
