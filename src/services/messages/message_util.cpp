#include "services/messages/message_util.h"

#include "serialization/dom/xml_base.h"
#include "serialization/dom/xml_document.h"
#include "serialization/writer/nfe_writer.h"

#include "platform/exceptions.h"

#include <unordered_map>

namespace orvo::mensagens {

namespace {

using K = TTipoCampoXml;

std::string Escapar(std::string_view texto, bool aspas) {
    std::string saida;
    saida.reserve(texto.size());
    for (char c : texto) {
        switch (c) {
        case '&':
            saida += "&amp;";
            break;
        case '<':
            saida += "&lt;";
            break;
        case '>':
            saida += "&gt;";
            break;
        case '"':
            saida += aspas ? "&quot;" : "\"";
            break;
        default:
            saida += c;
        }
    }
    return saida;
}

} // namespace

std::string AtributoNamespaceNFe() {
    return std::string("xmlns=\"") + NAMESPACE_NFE + "\"";
}

std::string EscaparTexto(std::string_view texto) {
    return Escapar(texto, false);
}

std::string EscaparAtributo(std::string_view texto) {
    return Escapar(texto, true);
}

std::string Elemento(std::string_view tag, std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size() + 2 * tag.size() + 5);
    saida.append("<").append(tag).append(">");
    saida += EscaparTexto(texto);
    saida.append("</").append(tag).append(">");
    return saida;
}

TOrvoXmlNode *Filho(const TOrvoXmlNode *no, const char *nome) {
    return no != nullptr ? no->Childrens().FindAnyNs(nome) : nullptr;
}

std::string Texto(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::string>(LerCampoTipado(Filho(no, nome), K::tcxTexto));
}

int Inteiro(const TOrvoXmlNode *no, const char *nome) {
    return std::get<std::int32_t>(LerCampoTipado(Filho(no, nome), K::tcxInteiro));
}

TDateTime DataHora(const TOrvoXmlNode *no, const char *nome) {
    return std::get<DataHoraXml>(LerCampoTipado(Filho(no, nome), K::tcxDataHora)).Valor;
}

TpcnTipoAmbiente Ambiente(const TOrvoXmlNode *no, const char *nome) {
    bool ok = false;
    return CodigoParaTipoAmbienteXml(ok, Texto(no, nome));
}

std::string Atributo(const TOrvoXmlNode *no, const char *nome) {
    return no != nullptr ? LerConteudoAtributo(no->Attributes()[nome]) : std::string();
}

bool LerRaiz(const std::string &xml, bool semRaiz,
             const std::function<bool(const TOrvoXmlNode *)> &ler) {
    if (xml.empty())
        return false;
    try {
        TOrvoXmlDocument documento;
        documento.LoadFromXml(xml);
        const TOrvoXmlNode *raiz = documento.Root();
        if (raiz == nullptr)
            return semRaiz;
        return ler(raiz);
    } catch (...) {
        return false;
    }
}

namespace {

bool espaco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

[[noreturn]] void malFormado() {
    throw EOrvoXmlException("Resposta com XML mal formado");
}

std::string_view nomeLocal(std::string_view nome) {
    const std::size_t p = nome.find(':');
    return p == std::string_view::npos ? nome : nome.substr(p + 1);
}

// Copies of the ancestors' start tags longer than this are refused: they
// would be repeated for every part.
constexpr std::size_t kMaximoAbertura = 64 * 1024;

} // namespace

RespostaEmPartes::RespostaEmPartes(std::string_view xml, std::string_view nome) : texto_(xml) {
    const std::string_view t = texto_;
    struct Aberto {
        std::string nome; // as written, prefix and all
        std::string declaracoes;
        std::size_t ordem = 0; // among the elements of its local name under its parent
        std::unordered_map<std::string, std::size_t> filhos; // local name -> count so far
    };
    std::vector<Aberto> pilha;
    // The part being cut: its start and the depth of its element.
    std::size_t inicioParte = std::string_view::npos;
    std::size_t profundidadeParte = 0;
    std::size_t copiado = 0; // texto_ up to here is in the skeleton or a part
    esqueleto_.reserve(t.size() / 4);

    auto fecharParte = [&](std::size_t fim) {
        // The ancestors: the open elements above the part.
        std::vector<std::string> nomes;
        std::string abertura, fechamento;
        for (std::size_t k = 0; k + 1 < profundidadeParte; ++k) {
            nomes.emplace_back(nomeLocal(pilha[k].nome));
            abertura.append("<").append(pilha[k].nome).append(pilha[k].declaracoes).append(">");
        }
        for (std::size_t k = profundidadeParte - 1; k-- > 0;)
            fechamento.append("</").append(pilha[k].nome).append(">");
        if (abertura.size() > kMaximoAbertura)
            malFormado();
        if (caminhos_.empty() || caminhos_.back().abertura != abertura)
            caminhos_.push_back({std::move(nomes), std::move(abertura), std::move(fechamento)});
        const std::size_t ordemDoPai =
            profundidadeParte >= 2 ? pilha[profundidadeParte - 2].ordem : 0;
        partes_.push_back({inicioParte, fim, caminhos_.size() - 1, ordemDoPai});
        esqueleto_.append(t.substr(copiado, inicioParte - copiado));
        copiado = fim;
        inicioParte = std::string_view::npos;
    };

    std::size_t i = 0;
    while (true) {
        const std::size_t lt = t.find('<', i);
        if (lt == std::string_view::npos)
            break;
        const std::string_view resto = t.substr(lt);
        std::size_t fimMarca = std::string_view::npos;
        if (resto.starts_with("<?")) {
            fimMarca = t.find("?>", lt + 2);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 2;
        } else if (resto.starts_with("<!--")) {
            fimMarca = t.find("-->", lt + 4);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 3;
        } else if (resto.starts_with("<![CDATA[")) {
            fimMarca = t.find("]]>", lt + 9);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 3;
        } else if (resto.starts_with("<!")) {
            fimMarca = t.find('>', lt + 2);
            i = fimMarca == std::string_view::npos ? fimMarca : fimMarca + 1;
        } else if (resto.starts_with("</")) {
            fimMarca = t.find('>', lt + 2);
            if (fimMarca == std::string_view::npos || pilha.empty())
                malFormado();
            std::string_view fechado = t.substr(lt + 2, fimMarca - lt - 2);
            while (!fechado.empty() && espaco(fechado.back()))
                fechado.remove_suffix(1);
            if (fechado != pilha.back().nome)
                malFormado();
            i = fimMarca + 1;
            if (inicioParte != std::string_view::npos && pilha.size() == profundidadeParte)
                fecharParte(i);
            pilha.pop_back();
        } else {
            // A start tag: its name, then attributes up to ">" or "/>".
            std::size_t p = lt + 1;
            while (p < t.size() && !espaco(t[p]) && t[p] != '>' && t[p] != '/')
                ++p;
            const std::string_view qnome = t.substr(lt + 1, p - lt - 1);
            if (qnome.empty())
                malFormado();
            std::string declaracoes;
            bool vazio = false;
            while (true) {
                while (p < t.size() && espaco(t[p]))
                    ++p;
                if (p >= t.size())
                    malFormado();
                if (t[p] == '>')
                    break;
                if (t[p] == '/') {
                    if (p + 1 >= t.size() || t[p + 1] != '>')
                        malFormado();
                    vazio = true;
                    ++p;
                    break;
                }
                const std::size_t inicioAtributo = p;
                while (p < t.size() && t[p] != '=' && !espaco(t[p]) && t[p] != '>')
                    ++p;
                const std::string_view atributo = t.substr(inicioAtributo, p - inicioAtributo);
                while (p < t.size() && espaco(t[p]))
                    ++p;
                if (p >= t.size() || t[p] != '=')
                    malFormado();
                ++p;
                while (p < t.size() && espaco(t[p]))
                    ++p;
                if (p >= t.size() || (t[p] != '"' && t[p] != '\''))
                    malFormado();
                const std::size_t fimValor = t.find(t[p], p + 1);
                if (fimValor == std::string_view::npos)
                    malFormado();
                if (atributo == "xmlns" || atributo.starts_with("xmlns:"))
                    declaracoes.append(" ").append(
                        t.substr(inicioAtributo, fimValor + 1 - inicioAtributo));
                p = fimValor + 1;
            }
            i = p + 1;
            std::size_t ordem = 0;
            if (!pilha.empty() && inicioParte == std::string_view::npos)
                ordem = pilha.back().filhos[std::string(nomeLocal(qnome))]++;
            const bool corta = inicioParte == std::string_view::npos && nomeLocal(qnome) == nome;
            if (vazio) {
                if (corta) {
                    inicioParte = lt;
                    profundidadeParte = pilha.size() + 1;
                    pilha.push_back({std::string(qnome), std::move(declaracoes), ordem, {}});
                    fecharParte(i);
                    pilha.pop_back();
                }
                continue;
            }
            if (corta) {
                inicioParte = lt;
                profundidadeParte = pilha.size() + 1;
            }
            pilha.push_back({std::string(qnome), std::move(declaracoes), ordem, {}});
        }
        if (i == std::string_view::npos)
            malFormado();
    }
    if (!pilha.empty())
        malFormado();
    esqueleto_.append(t.substr(copiado));
}

const std::vector<std::string> &RespostaEmPartes::Ancestrais(std::size_t i) const {
    return caminhos_.at(partes_.at(i).caminho).nomes;
}

void RespostaEmPartes::Ler(std::size_t i,
                           const std::function<void(const TOrvoXmlNode *)> &ler) const {
    const Parte &parte = partes_.at(i);
    const Caminho &caminho = caminhos_[parte.caminho];
    std::string documento;
    documento.reserve(caminho.abertura.size() + (parte.fim - parte.inicio) +
                      caminho.fechamento.size());
    documento.append(caminho.abertura)
        .append(texto_, parte.inicio, parte.fim - parte.inicio)
        .append(caminho.fechamento);
    TOrvoXmlDocument xml;
    xml.LoadFromXml(documento);
    const TOrvoXmlNode *no = xml.Root();
    // Down the copies of the ancestors to the element itself.
    for (std::size_t k = 0; k < caminho.nomes.size() && no != nullptr; ++k) {
        const TOrvoXmlNode *filho = nullptr;
        for (const TOrvoXmlNode &c : no->Childrens())
            if (c.NodeType() == TOrvoXmlNodeType::ntElement) {
                filho = &c;
                break;
            }
        no = filho;
    }
    if (no == nullptr)
        malFormado();
    ler(no);
}

} // namespace orvo::mensagens
