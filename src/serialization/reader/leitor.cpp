/*
 * Reads groups and fields from XML held in Arquivo by searching for tag text, without parsing the
 * document. extrai cuts the item-th group of a tag out of the group found one level up (level 1
 * searches the whole text) and copies it into FNivel and Grupo; rCampo, rAtributo and converter
 * then read from Grupo. A fast path (iniciarRapido, extraiRapido, conteudoRapido, encerrarRapido)
 * keeps groups as views into the text, searched through IndiceTags. TrocarArquivo, RetirarArquivo
 * and VoltarArquivo keep those views pointing at live text when Arquivo is replaced. Both paths
 * remember where a walk over items stopped, so reading items in order does not rescan from the
 * start.
 */
#include "serialization/reader/leitor.h"

#include "platform/exceptions.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"
#include "serialization/field_values.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <sstream>

namespace orvo {

namespace {

// Characters `count` from 1-based position `pos`, clipped to the text.
std::string copia(std::string_view s, std::size_t pos, std::size_t count) {
    // A pos of 0 or past the end gives an empty string; a count running past the end is cut by
    // substr.
    if (pos < 1 || pos > s.size())
        return {};
    return std::string(s.substr(pos - 1, count));
}

// 1-based position of `sub` in `s`, 0 when absent.
std::size_t pos(std::string_view sub, std::string_view s) {
    return PosicaoAPartirDe(sub, s, 1);
}

// Reads the bytes as 16-bit units. A high surrogate followed by a low one joins into one code
// point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate goes to
// appendUtf8 as it stands, and an odd last byte is dropped.
std::string utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        char32_t u = bigEndian ? char32_t(b0 << 8 | b1) : char32_t(b1 << 8 | b0);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const auto c0 = static_cast<unsigned char>(bytes[i + 2]);
            const auto c1 = static_cast<unsigned char>(bytes[i + 3]);
            const char32_t lo = bigEndian ? char32_t(c0 << 8 | c1) : char32_t(c1 << 8 | c0);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, u);
    }
    return out;
}

// Text of a file or stream as UTF-8, by its byte-order mark.
std::string decodificarTexto(std::string_view bytes) {
    // The UTF-8 mark is only cut off, and the two UTF-16 marks choose the byte order. Text without
    // a mark goes to toUtf8FromUtf8OrWin1252.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return utf16ParaUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return utf16ParaUtf8(bytes.substr(2), true);
    return toUtf8FromUtf8OrWin1252(bytes);
}

// Every line (split at CR LF, CR or LF) followed by CR LF.
std::string linhasComCRLF(std::string_view texto) {
    std::string out;
    out.reserve(texto.size() + 2);
    // CR LF is appended after every line, the last one included.
    for (const std::string &linha : splitTextLines(texto))
        out.append(linha).append("\r\n");
    return out;
}

// Position of `sub` in `texto` from `de`, as std::string_view::find.
std::size_t acha(std::string_view texto, std::string_view sub, std::size_t de = 0) {
    // Keeps the contract of find while searching through memmem: a de past the end gives npos, and
    // an empty sub gives de itself.
    if (de > texto.size())
        return std::string_view::npos;
    if (sub.empty())
        return de;
    if (texto.size() - de < sub.size())
        return std::string_view::npos;
    const void *p = memmem(texto.data() + de, texto.size() - de, sub.data(), sub.size());
    return p == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char *>(p) - texto.data());
}

char maiuscula(char c) {
    // Folds ASCII letters only; bytes of multi-byte characters are left as they are.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool iguaisSemCaixa(std::string_view a, std::string_view b) {
    // Bytes match when equal as they are or, for ASCII letters, after upper-casing; lengths must
    // be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && maiuscula(a[i]) != maiuscula(b[i]))
            return false;
    return true;
}

// 1-based position of `sub` in `texto` with ASCII letters compared without
// regard to case; 0 when absent.
std::size_t posSemCaixa(std::string_view sub, std::string_view texto) {
    if (sub.empty() || sub.size() > texto.size())
        return 0;
    const char primeira = sub.front();
    const std::size_t ultimo = texto.size() - sub.size();
    if (maiuscula(primeira) == primeira && !(primeira >= 'A' && primeira <= 'Z')) {
        // Not a letter: only its own byte matches, so memchr finds the candidates.
        for (std::size_t i = 0; i <= ultimo;) {
            const void *p = std::memchr(texto.data() + i, primeira, ultimo + 1 - i);
            if (p == nullptr)
                return 0;
            i = static_cast<std::size_t>(static_cast<const char *>(p) - texto.data());
            // The substr stays in range because memchr is limited to the bytes up to ultimo, so i
            // never exceeds ultimo.
            if (iguaisSemCaixa(sub.substr(1), texto.substr(i + 1, sub.size() - 1)))
                return i + 1;
            ++i;
        }
        return 0;
    }
    // A letter can match in either case, so every start position is compared in full.
    for (std::size_t i = 0; i <= ultimo; ++i)
        if (iguaisSemCaixa(sub, texto.substr(i, sub.size())))
            return i + 1;
    return 0;
}

// End of the first closing tag "</fim>" from `de`, or of the first "</fim:"
// when no "</fim>" follows; npos when neither occurs. One pass over the text.
std::size_t fimDoFechamento(std::string_view texto, std::string_view fim, std::size_t de) {
    std::string fecha;
    fecha.reserve(fim.size() + 2);
    fecha.append("</").append(fim);
    std::size_t comDoisPontos = std::string_view::npos;
    // Checks the character after each "</fim". A '>' ends the search at once, a ':' is only
    // remembered the first time, and anything else, as in "</fimX", is passed over.
    for (std::size_t p = acha(texto, fecha, de); p != std::string_view::npos;
         p = acha(texto, fecha, p + 1)) {
        const std::size_t depois = p + fecha.size();
        // A hit at the very end has nothing after it; the search stops there and keeps any colon
        // form already seen.
        if (depois >= texto.size())
            break;
        if (texto[depois] == '>')
            return depois + 1;
        if (texto[depois] == ':' && comDoisPontos == std::string_view::npos)
            comDoisPontos = depois + 1;
    }
    return comDoisPontos;
}

// The group of `texto` (cut at the first closing of tagFim) that opens with
// tagInicio followed by '>', a space or a prefix colon, up to its own closing
// tag, trailing blanks cut; nothing when there is no closing tag or no such
// opening.
std::optional<std::string_view> grupoNoTexto(std::string_view texto, std::string_view tagInicio,
                                             std::string_view tagFim) {
    // Cutting at the first closing means the opening must come before it, so a group of the same
    // tag further on is never reached from here. extrai moves the start past earlier items for
    // that reason.
    const std::size_t corte = fimDoFechamento(texto, tagFim, 0);
    if (corte == std::string_view::npos)
        return std::nullopt; // without a closing tag there is no group
    texto = texto.substr(0, corte);

    std::size_t inicio = std::string_view::npos;
    std::string abre;
    abre.reserve(tagInicio.size() + 2);
    abre += '<';
    abre += tagInicio;
    abre += '>';
    // Each form is tried over the whole cut text before the next one. A "<tag>" later in the text
    // therefore wins over an earlier "<tag ".
    for (const char depois : {'>', ' ', ':'}) {
        abre.back() = depois;
        inicio = acha(texto, abre);
        if (inicio != std::string_view::npos)
            break;
    }
    if (inicio == std::string_view::npos)
        return std::nullopt;
    // Searching from the opening passes over any closing before it; the result is nothing when
    // none follows it within the cut text.
    const std::size_t fim = fimDoFechamento(texto, tagFim, inicio);
    if (fim == std::string_view::npos)
        return std::nullopt;
    std::string_view grupo = texto.substr(inicio, fim - inicio);
    // Trailing whitespace and control bytes (0x20 and below) are dropped, and the group still
    // begins with its opening '<'.
    while (!grupo.empty() && static_cast<unsigned char>(grupo.back()) <= 0x20)
        grupo.remove_suffix(1);
    return grupo;
}

[[noreturn]] void conteudoInvalido(const std::string &tag, const std::string &conteudo) {
    // Throws with the tag name and a shortened copy of the content; converter ends with it for
    // types it does not read.
    throw Exception("Tag <" + tag + "> com conteúdo inválido. " + truncatedForMessage(conteudo));
}

int parteInteira(std::string_view conteudo, std::size_t pos1, std::size_t n) {
    return parseInt(copia(conteudo, pos1, n));
}

// Decimal places of the fixed-point field types; -1 for any other type, which converter never
// reaches with it.
int casasDecimais(TpcnTipoCampo tipo) {
    switch (tipo) {
    case TpcnTipoCampo::tcDe2:
        return 2;
    case TpcnTipoCampo::tcDe3:
        return 3;
    case TpcnTipoCampo::tcDe4:
        return 4;
    case TpcnTipoCampo::tcDe5:
        return 5;
    case TpcnTipoCampo::tcDe6:
        return 6;
    case TpcnTipoCampo::tcDe7:
        return 7;
    case TpcnTipoCampo::tcDe8:
        return 8;
    case TpcnTipoCampo::tcDe10:
        return 10;
    default:
        return -1;
    }
}

// "&amp;", "&lt;", "&gt;", "&quot;", "&#39;" and "&#xHH;" decoded in one pass,
// so that a decoded "&" never starts another reference.
std::string decodificarAtributo(std::string_view valor) {
    // Named references are tried first, then a hex reference goes to decodeCharRefs. An '&' that
    // starts neither, or whose hex form decodeCharRefs returns unchanged, is copied as a literal.
    // Example: "&amp;lt;" gives "&lt;", not "<".
    static constexpr std::pair<std::string_view, char> nomes[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < valor.size();) {
        if (valor[i] != '&') {
            out += valor[i++];
            continue;
        }
        bool feito = false;
        for (const auto &[nome, c] : nomes) {
            if (valor.substr(i).starts_with(nome)) {
                out += c;
                i += nome.size();
                feito = true;
                break;
            }
        }
        if (!feito && valor.substr(i).starts_with("&#x")) {
            const std::size_t fim = valor.find(';', i + 3);
            // fim > i + 3 rejects "&#x;", which holds no digits.
            if (fim != std::string_view::npos && fim > i + 3) {
                const std::string ref(valor.substr(i, fim - i + 1));
                const std::string dec = decodeCharRefs(ref);
                if (dec != ref) {
                    out += dec;
                    i = fim + 1;
                    feito = true;
                }
            }
        }
        if (!feito)
            out += valor[i++];
    }
    return out;
}

// Position of an attribute name from `inicio` (1-based): a name ending in
// "=" as it stands, else the name followed by "=", or failing that by a blank.
std::size_t posicaoDoAtributo(const std::string &nome, std::string_view texto, std::size_t inicio) {
    if (nome.ends_with('='))
        return PosicaoAPartirDe(nome, texto, inicio);
    if (const std::size_t p = PosicaoAPartirDe(nome + "=", texto, inicio))
        return p;
    return PosicaoAPartirDe(nome + " ", texto, inicio);
}

} // namespace

// The file is decoded by its mark, and every line end is rewritten as CR LF. The result is true
// whenever readFile returns.
bool TLeitor::CarregarArquivo(const std::filesystem::path &CaminhoArquivo) {
    Arquivo = linhasComCRLF(decodificarTexto(readFile(CaminhoArquivo)));
    return true;
}

bool TLeitor::CarregarArquivo(std::istream &Stream) {
    // The stream is taken byte for byte, without the decoding and line-end rewriting of the file
    // overload.
    Arquivo.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    return true;
}

std::string TLeitor::rExtrai(int nivel, std::string TagInicio, std::string TagFim, int item) {
    // Empty when no group is found. Otherwise the copy returned here also stays in Grupo and
    // FNivel for the next level down.
    if (!extrai(nivel, trim(TagInicio), trim(TagFim), item))
        return {};
    return Grupo;
}

void TLeitor::TrocarArquivo(std::string texto) {
    // In fast mode the old text moves to the heap and is kept in FRetirados. Each view whose whole
    // range lay inside it is re-aimed at the kept copy by offset, and other views are left alone.
    // FBase then points at the new text, and FGeracaoArquivo moves on so level-1 memos taken on
    // the old text are not reused.
    if (FRapido) {
        // The views into the former text stay valid: it is kept, and a
        // short text, which may not keep its address when moved, is
        // followed to its new place.
        const auto velho = reinterpret_cast<std::uintptr_t>(Arquivo.data());
        const std::size_t tamanho = Arquivo.size();
        auto guardado = std::make_unique<std::string>(std::move(Arquivo));
        auto seguir = [&](Vista &v) {
            const auto onde = reinterpret_cast<std::uintptr_t>(v.dados);
            if (v.dados != nullptr && onde >= velho && onde + v.tamanho <= velho + tamanho)
                v.dados = guardado->data() + (onde - velho);
        };
        for (Vista &v : FVistas)
            seguir(v);
        seguir(FGrupoVista);
        FRetirados.push_back(std::move(guardado));
    }
    Arquivo = std::move(texto);
    FBase = {Arquivo.data(), Arquivo.size()};
    ++FGeracaoArquivo;
}

std::string *TLeitor::RetirarArquivo() {
    TrocarArquivo(std::string());
    // Returns the text that TrocarArquivo has just moved into FRetirados; it stays owned there,
    // and the views into it were re-aimed at it.
    return FRetirados.back().get();
}

void TLeitor::VoltarArquivo(std::string *guardado) {
    // Moves the kept text back into Arquivo, recording its old buffer first. When the move does
    // not keep that buffer, views still aimed at it are re-aimed at Arquivo by their offset.
    const auto velho = reinterpret_cast<std::uintptr_t>(guardado->data());
    const std::size_t tamanho = guardado->size();
    TrocarArquivo(std::move(*guardado));
    // A short text does not keep its address when moved.
    auto seguir = [&](Vista &v) {
        const auto onde = reinterpret_cast<std::uintptr_t>(v.dados);
        if (v.dados != nullptr && onde >= velho && onde + v.tamanho <= velho + tamanho)
            v.dados = Arquivo.data() + (onde - velho);
    };
    for (Vista &v : FVistas)
        seguir(v);
    seguir(FGrupoVista);
    FBase = {Arquivo.data(), Arquivo.size()};
}

bool TLeitor::extrai(int nivel, std::string_view tagInicio, std::string_view tagFim, int item) {
    // Levels run from 1 to 10. Level 1 reads Arquivo directly, and each deeper level reads the
    // group last found one level up.
    if (nivel < 1 || nivel > 10)
        throw EArgumentOutOfRange("Índice fora dos limites (" + std::to_string(nivel) + ")");
    if (tagFim.empty())
        tagFim = tagInicio;
    const auto slot = static_cast<std::size_t>(nivel);
    const std::string_view pai = nivel == 1 ? std::string_view(Arquivo) : FNivel[slot - 1];
    // Cleared first, so Grupo is empty after every failed search.
    Grupo.clear();

    // The item-th group starts after the closings of the ones before it. A
    // walk in order goes on from where the previous step stopped, as long
    // as the parent text is the same one.
    std::string fechamento;
    fechamento.reserve(tagFim.size() + 3);
    fechamento.append("</").append(tagFim).append(">");
    // Arquivo is open to its users, who may put another text of the same
    // size in its place: at level 1 a walk goes on only from a step that
    // still ends right after a closing tag, and every walk starts anew at
    // its first item.
    const bool lembra = nivel > 1;
    // A level's generation moves on each time its group is replaced. A memo taken on an earlier
    // parent text of the same address and size therefore no longer matches.
    const std::uint64_t geracao = nivel == 1 ? FGeracaoArquivo : FGeracao[slot - 1];
    std::size_t inicioResto = 0;
    int pulados = 0;
    Salto *salto = nullptr;
    // At level 1 even item 1 records a memo (0 skipped, offset 0), so a later item 2 starts from a
    // known point. Deeper levels record memos only for items past the first.
    if (item > 1 || !lembra) {
        for (Salto &s : FSaltos[slot])
            if (s.tagFim == tagFim)
                salto = &s;
        if (salto == nullptr) {
            FSaltos[slot].push_back({std::string(tagFim)});
            salto = &FSaltos[slot].back();
        } else if (item > 1 && salto->geracao == geracao && salto->dados == pai.data() &&
                   salto->tamanho == pai.size() && salto->item < item &&
                   (lembra || salto->offset == 0 ||
                    (salto->offset >= fechamento.size() && salto->offset <= pai.size() &&
                     pai.substr(salto->offset - fechamento.size(), fechamento.size()) ==
                         fechamento))) {
            pulados = salto->item;
            inicioResto = salto->offset;
        }
    }
    // A missing closing pushes inicioResto past the end. That stops the walk and leaves an empty
    // text, so an item beyond the last one fails.
    for (; pulados < item - 1 && inicioResto <= pai.size(); ++pulados) {
        const std::size_t p = acha(pai, fechamento, inicioResto);
        inicioResto = p == std::string_view::npos ? pai.size() + 1 : p + fechamento.size();
    }
    if (salto != nullptr)
        *salto = {std::string(tagFim), geracao, pai.data(), pai.size(), pulados, inicioResto};
    std::string_view texto =
        inicioResto > pai.size() ? std::string_view() : pai.substr(inicioResto);

    // At deeper levels, a large parent that holds no closing of tagFim fails here without a text
    // search.
    if (lembra && ausente(slot - 1, pai, geracao, tagFim))
        return false;
    const auto achado = grupoNoTexto(texto, tagInicio, tagFim);
    if (!achado)
        return false;
    const std::string_view grupo = *achado;
    // The slot first: Grupo may be its parent's text no longer.
    FNivel[slot].assign(grupo);
    ++FGeracao[slot];
    // Grupo gets a copy, while the slot keeps its own text as the parent of the next level.
    Grupo = FNivel[slot];
    return true;
}

bool TLeitor::ausente(std::size_t pai, std::string_view texto, std::uint64_t geracao,
                      std::string_view tagFim) {
    // Small texts are searched as they are.
    if (texto.size() < 2048 || tagFim.find_first_of(">:") != std::string_view::npos)
        return false;
    Fechamentos &f = FFechamentos[pai];
    // One set per parent level, rebuilt whenever the parent's generation, address or size differs
    // from the one it was built for.
    if (f.geracao != geracao || f.dados != texto.data() || f.tamanho != texto.size()) {
        f.geracao = geracao;
        f.dados = texto.data();
        f.tamanho = texto.size();
        f.nomes.clear();
        for (std::size_t p = acha(texto, "</"); p != std::string_view::npos;
             p = acha(texto, "</", p + 2)) {
            const std::size_t fim = texto.find_first_of(">:", p + 2);
            if (fim == std::string_view::npos)
                break;
            f.nomes.insert(texto.substr(p + 2, fim - p - 2));
        }
    }
    return !f.nomes.contains(tagFim);
}

std::pair<std::size_t, std::size_t> TLeitor::posicoesDoCampo(std::string_view tag) {
    // Returns the 1-based positions in Grupo of "<tag>" and "</tag>", 0 when absent, with letters
    // compared without case. Names that begin with '/' or hold '<' or '>' always take the text
    // search.
    std::string abre, fecha;
    abre.reserve(tag.size() + 2);
    fecha.reserve(tag.size() + 3);
    abre.append("<").append(tag).append(">");
    fecha.append("</").append(tag).append(">");
    const bool indexavel =
        !tag.empty() && tag.front() != '/' && tag.find_first_of("<>") == std::string_view::npos;
    if (!indexavel)
        return {posSemCaixa(abre, Grupo), posSemCaixa(fecha, Grupo)};

    IndiceCampos &ix = FIndice;
    // Grupo is compared by content, so any change of its text resets the index and its count of
    // reads.
    if (ix.grupo != Grupo) {
        ix.grupo = Grupo;
        ix.consultas = 0;
        ix.pronto = false;
    }
    // A few reads search the text; more of them index its tags once.
    if (!ix.pronto && ++ix.consultas <= 3)
        return {posSemCaixa(abre, Grupo), posSemCaixa(fecha, Grupo)};
    if (!ix.pronto) {
        ix.abre.clear();
        ix.fecha.clear();
        const std::string_view g = ix.grupo;
        // Each "<...>" gives one entry keyed by the upper-cased text between the brackets,
        // attributes included, so only a bare "<tag>" is found, as with the text search. emplace
        // keeps the first position of each key.
        for (std::size_t p = g.find('<'); p != std::string_view::npos; p = g.find('<', p + 1)) {
            const std::size_t q = g.find('>', p + 1);
            if (q == std::string_view::npos)
                break;
            const std::string_view nome = g.substr(p + 1, q - p - 1);
            if (!nome.empty() && nome.front() == '/')
                ix.fecha.emplace(upperAscii(nome.substr(1)), p + 1);
            else
                ix.abre.emplace(upperAscii(nome), p + 1);
        }
        ix.pronto = true;
    }
    const std::string chave = upperAscii(tag);
    const auto a = ix.abre.find(chave);
    const auto f = ix.fecha.find(chave);
    return {a == ix.abre.end() ? 0 : a->second, f == ix.fecha.end() ? 0 : f->second};
}

ValorCampo TLeitor::rCampo(TpcnTipoCampo Tipo, std::string TAG, std::string TAGparada) {
    return campo(Tipo, TAG, TAGparada);
}

ValorCampo TLeitor::campo(TpcnTipoCampo Tipo, std::string_view tagDada,
                          std::string_view paradaDada) {
    // Both tags are trimmed and upper-cased before the positions are looked up.
    const std::string TAG = upperAscii(trim(tagDada));
    const std::string TAGparada = upperAscii(trim(paradaDada));
    const std::size_t tamanhoAbre = TAG.size() + 2;

    // s and f are the 1-based positions of "<TAG>" and "</TAG>", 0 when absent.
    const auto [s, f] = posicoesDoCampo(TAG);
    std::size_t e = f;
    // With a stop tag, e is the position of its opening, or s when it is absent. An e before s
    // gives an empty content. Beyond that, e only bounds the attribute form below, and the content
    // still ends at f.
    if (!TAGparada.empty()) {
        e = posicoesDoCampo(TAGparada).first;
        if (e == 0)
            e = s;
    }

    std::string conteudo;
    if (e >= s) {
        std::size_t inicio = 0; // 1-based first character of the content
        if (s > 0) {
            // The content starts right after "<TAG>": s plus the tag length plus 2.
            inicio = s + tamanhoAbre;
        } else if (e > 1) {
            const std::size_t ultimo = Grupo.rfind('>', e - 2);
            if (ultimo != std::string::npos)
                inicio = ultimo + 2;
        }
        const std::size_t fim = f;
        // Nothing is read when the closing is missing or comes before the start.
        if (inicio > 0 && fim >= inicio)
            conteudo = trim(copia(Grupo, inicio, fim - inicio));
    }

    // Empty content still goes through converter; each readable type has its own empty value.
    return converter(Tipo, TAG, conteudo, FloatIsIntString);
}

ValorCampo TLeitor::converter(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view conteudo,
                              bool FloatIsIntString) {
    using enum TpcnTipoCampo;
    switch (Tipo) {
    // tcStr decodes Latin character references, while tcEsp keeps the raw content. Integers are
    // parsed from onlyDigits of the content with 0 as default.
    case tcStr:
        return conteudo.empty() ? ValorCampo(std::string())
                                : ValorCampo(decodeCharRefs(conteudo, CharRefNames::Latin));
    case tcEsp:
        return ValorCampo(std::string(conteudo));
    case tcInt:
        return ValorCampo(conteudo.empty() ? 0 : parseIntDef(onlyDigits(conteudo), 0));
    case tcInt64:
        return ValorCampo(conteudo.empty() ? std::int64_t{0}
                                           : parseInt64Def(onlyDigits(conteudo), 0));
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10: {
        if (conteudo.empty())
            return ValorCampo(0.0);
        if (!FloatIsIntString)
            return ValorCampo(parseDecimalLenient(conteudo, 0.0));
        // With FloatIsIntString the content is digits without a separator, and the type gives the
        // places. Example: "12345" as tcDe2 splits into "123" and "45" and becomes 123.45; an
        // empty integer part is read as 0.
        const auto casas = static_cast<std::size_t>(casasDecimais(Tipo));
        const std::string digitos = zeroFill(conteudo, std::max(casas, conteudo.size()));
        const std::string inteira = digitos.substr(0, digitos.size() - casas);
        return ValorCampo(parseDecimal((inteira.empty() ? std::string("0") : inteira) + "." +
                                       digitos.substr(digitos.size() - casas)));
    }
    // tcDat reads YYYY-MM-DD at fixed positions 1, 6 and 9; the separators are not checked.
    case tcDat:
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        return ValorCampo::DataHora(EncodeDate(parteInteira(conteudo, 1, 4),
                                               parteInteira(conteudo, 6, 2),
                                               parteInteira(conteudo, 9, 2)));
    // Without '/' the date is YYYY-MM-DD and the time starts at 12. Example: "2023-04-05T10:20:30"
    // reads 10, 20 and 30 at positions 12, 15 and 18. With '/' the date is DD/MM/YYYY, and the
    // time starts at 12 when position 11 is 'T' or a space, else at 11.
    case tcDatHor: {
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        int ano, mes, dia;
        std::size_t h = 12, n = 15, seg = 18;
        if (conteudo.find('/') == std::string::npos) {
            ano = parteInteira(conteudo, 1, 4);
            mes = parteInteira(conteudo, 6, 2);
            dia = parteInteira(conteudo, 9, 2);
        } else {
            dia = parteInteira(conteudo, 1, 2);
            mes = parteInteira(conteudo, 4, 2);
            ano = parteInteira(conteudo, 7, 4);
            if (!(conteudo.size() >= 11 && (conteudo[10] == 'T' || conteudo[10] == ' '))) {
                h = 11;
                n = 14;
                seg = 17;
            }
        }
        const int horas = parteInteira(conteudo, h, 2);
        const int minutos = parteInteira(conteudo, n, 2);
        // Seconds default to 0 when missing, as in "2023-04-05T10:20".
        const int segundos = parseIntDef(copia(conteudo, seg, 2), 0);
        return ValorCampo::DataHora(EncodeDate(ano, mes, dia) +
                                    EncodeTime(horas, minutos, segundos));
    }
    case tcHor:
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        return ValorCampo::DataHora(EncodeTime(parteInteira(conteudo, 1, 2),
                                               parteInteira(conteudo, 4, 2),
                                               parteInteira(conteudo, 7, 2)));
    // The CFe forms have no separators: YYYYMMDD, HHMMSS, and both run together for tcDatHorCFe.
    // tcDatVcto is DD/MM/YYYY, and tcDatBol is DDMMYYYY.
    case tcDatCFe:
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        return ValorCampo::DataHora(EncodeDate(parteInteira(conteudo, 1, 4),
                                               parteInteira(conteudo, 5, 2),
                                               parteInteira(conteudo, 7, 2)));
    case tcHorCFe:
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        return ValorCampo::DataHora(EncodeTime(parteInteira(conteudo, 1, 2),
                                               parteInteira(conteudo, 3, 2),
                                               parteInteira(conteudo, 5, 2)));
    case tcDatVcto:
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        return ValorCampo::DataHora(EncodeDate(parteInteira(conteudo, 7, 4),
                                               parteInteira(conteudo, 4, 2),
                                               parteInteira(conteudo, 1, 2)));
    case tcDatHorCFe:
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        return ValorCampo::DataHora(
            EncodeDate(parteInteira(conteudo, 1, 4), parteInteira(conteudo, 5, 2),
                       parteInteira(conteudo, 7, 2)) +
            EncodeTime(parteInteira(conteudo, 9, 2), parteInteira(conteudo, 11, 2),
                       parteInteira(conteudo, 13, 2)));
    case tcDatBol:
        if (conteudo.empty())
            return ValorCampo::DataHora(0);
        return ValorCampo::DataHora(EncodeDate(parteInteira(conteudo, 5, 4),
                                               parteInteira(conteudo, 3, 2),
                                               parteInteira(conteudo, 1, 2)));
    // These types are not read here and fall through to the exception below.
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr:
    case tcDe1:
        break;
    }
    conteudoInvalido(std::string(TAG), std::string(conteudo));
}

std::string TLeitor::rCampoCNPJCPF(std::string TAGparada) {
    // CPF is tried only when the CNPJ content is blank; both reads use the same stop tag.
    std::string texto = rCampo(TpcnTipoCampo::tcStr, "CNPJ", TAGparada).AsString();
    if (trim(texto).empty())
        texto = rCampo(TpcnTipoCampo::tcStr, "CPF", TAGparada).AsString();
    return texto;
}

std::string TLeitor::rAtributo(std::string Atributo, std::string Tag) {
    return atributoEm(Grupo, std::move(Atributo), std::move(Tag));
}

std::string TLeitor::atributoEm(std::string_view Grupo, std::string Atributo, std::string Tag) {
    // Looks for the attribute in the given text and returns the value between the first quote
    // after its name and the next quote of the same kind, trimmed.
    Atributo = trim(Atributo);
    Tag = trim(Tag);
    if (Atributo.empty())
        return {};
    std::size_t p = posicaoDoAtributo(Atributo, Grupo, 1);
    const std::size_t t = Tag.empty() ? 0 : pos(Tag, Grupo);
    // When Tag is given and the first match lies before it, or there is none, the search restarts
    // at Tag, which passes over attributes of earlier elements.
    if (t > 0 && p < t)
        p = posicaoDoAtributo(Atributo, Grupo, t);
    if (p == 0)
        return {};

    // Skips the name itself; whatever follows, such as '=' and blanks, is passed over up to the
    // first quote of either kind.
    const std::string_view resto = trimView(Grupo.substr(p - 1 + Atributo.size()));
    const std::size_t aspas = resto.find_first_of("\"'");
    if (aspas == std::string_view::npos)
        return {};
    // Blanks after the opening quote are dropped before the closing quote is sought; an empty
    // value such as "" gives an empty result.
    const std::string_view depois = trimView(resto.substr(aspas + 1));
    const std::size_t fecha = depois.find(resto[aspas]);
    if (fecha == std::string_view::npos || fecha == 0)
        return {};
    std::string valor(depois.substr(0, fecha));

    // A CDATA section is unwrapped without decoding references; any other value has its references
    // decoded.
    if (const std::size_t cdata = valor.find("<![CDATA["); cdata != std::string::npos) {
        valor.erase(cdata, 9);
        if (const std::size_t fim = valor.find("]]>"); fim != std::string::npos)
            valor.erase(fim, 3);
    } else {
        valor = decodificarAtributo(valor);
    }
    return trim(valor);
}

std::size_t TLeitor::PosLast(std::string_view SubStr, std::string_view S) const {
    // Overlapping occurrences count, and the result is 1-based, 0 when absent. Example: "aa" in
    // "aaa" gives 2.
    std::size_t ultimo = 0;
    for (std::size_t p = PosicaoAPartirDe(SubStr, S, 1); p != 0;
         p = PosicaoAPartirDe(SubStr, S, p + 1))
        ultimo = p;
    return ultimo;
}

void TLeitor::GroupStore() {
    // GroupStore and GroupRestore keep a stack of Grupo copies. Restoring from an empty stack sets
    // Grupo to the whole of Arquivo.
    FGroup.push_back(Grupo);
}

void TLeitor::GroupRestore(bool ARemoveLast) {
    if (FGroup.empty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = FGroup.back();
    if (ARemoveLast)
        FGroup.pop_back();
}

const std::string &TLeitor::Nivel(int nivel) const {
    // Level 0 is the whole text; levels 1 to 10 hold the groups last copied by extrai.
    if (nivel < 0 || nivel > 10)
        throw EArgumentOutOfRange("Índice fora dos limites (" + std::to_string(nivel) + ")");
    return nivel == 0 ? Arquivo : FNivel[static_cast<std::size_t>(nivel)];
}

// ---------------------------------------------------------------------------
// The NF-e reader's path.

namespace {

// Where a tag name, as the index sees it, ends: "<name>", "<name ",
// "<name:" are the three forms the reads look for. A "<" inside a name
// ends it too: no tag searched through the index holds one.
bool fimDeNome(char c) {
    return c == '>' || c == ' ' || c == ':' || c == '<';
}

// Tags that the index answers for: not empty, none of the characters that
// end a name.
bool indexavel(std::string_view tag) {
    if (tag.empty())
        return false;
    for (const char c : tag)
        if (fimDeNome(c))
            return false;
    return true;
}

// Table form of fimDeNome, consulted by construir for every byte of a name.
constexpr auto kFimDeNome = [] {
    std::array<bool, 256> t{};
    for (const char c : {'>', ' ', ':', '<'})
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// Start value of every name hash; construir and chave both begin from it.
constexpr std::uint64_t kInicioHash = 1469598103934665603ull;

std::uint64_t misturar(std::uint64_t h, char c) {
    // Each byte is upper-cased before it is mixed, so names that differ only in ASCII case hash
    // alike. construir mixes a name and its ending character with the same steps as chave, so a
    // lookup can recompute the hash of a mark.
    return (h ^ static_cast<unsigned char>(maiuscula(c))) * 1099511628211ull;
}

// Hash of a name folded to upper case and the character after it.
std::uint64_t chave(std::string_view prefixo, std::string_view nome, char depois) {
    std::uint64_t h = kInicioHash;
    for (const char c : prefixo)
        h = misturar(h, c);
    for (const char c : nome)
        h = misturar(h, c);
    return misturar(h, depois);
}

} // namespace

// Every "<" of a text with the name after it (up to the first character that
// ends a name) and that character. The marks are grouped by name folded to
// upper case and following character, in text order within a group.
struct TLeitor::IndiceTags {
    // One "<" of the text. pos is its offset, tam the length of the name after it, and depois the
    // character that ended the name. nome is set to the index of its entry in nomes when construir
    // groups the marks, and hash covers the upper-cased name plus depois.
    struct Marca {
        std::uint32_t pos;
        std::uint32_t tam; // of the name
        std::uint32_t nome;
        char depois;
        std::uint64_t hash;
    };
    // One distinct name with its ending character. The mark at primeira gives the spelling used
    // for comparisons, and ordem[inicio, fim) lists all its marks in text order.
    struct Nome {
        std::uint64_t hash = 0;
        std::uint32_t primeira = 0; // the first mark, which spells the name
        std::uint32_t inicio = 0;   // where its marks are: ordem[inicio, fim)
        std::uint32_t fim = 0;
        char depois = 0;
        bool uniforme = true; // every mark spells the name alike
        // Where the last search ended: the reads go through the text in
        // order, so the next one mostly starts there or just after.
        mutable std::uint32_t dica = 0;
    };

    const char *dados = nullptr;
    std::size_t tamanho = 0;
    std::vector<Marca> marcas;
    std::vector<Nome> nomes;
    std::vector<std::uint32_t> tabela; // name + 1; 0 is free
    std::vector<std::uint32_t> ordem;  // positions of the marks, grouped by name

    // The name starts one past the '<' and leaves out the character that ended it; a closing name
    // keeps its '/'.
    std::string_view nomeDe(const Marca &m) const { return {dados + m.pos + 1, m.tam}; }

    // Builds the index in two passes. The first records a mark for each "<" followed by a name.
    // The second places each mark in an open-addressing table by hash and ending character,
    // joining an existing name when the spellings match without case. A counting sort then lists
    // each name's marks in text order, and a new version frees every cached Atalho.
    void construir(std::string_view texto) {
        dados = texto.data();
        tamanho = texto.size();
        marcas.clear();
        nomes.clear();
        ordem.clear();
        // Expects about one mark per 24 bytes, so the vector rarely grows.
        marcas.reserve(tamanho / 24 + 16);
        const char *fimTexto = dados + tamanho;
        for (const char *p = static_cast<const char *>(std::memchr(dados, '<', tamanho));
             p != nullptr;) {
            const char *q = p + 1;
            std::uint64_t h = kInicioHash;
            while (q < fimTexto && !kFimDeNome[static_cast<unsigned char>(*q)]) {
                h = misturar(h, *q);
                ++q;
            }
            // A name cut by "<", or by the end of the text, never matches.
            if (q < fimTexto && *q != '<' && q > p + 1)
                marcas.push_back({static_cast<std::uint32_t>(p - dados),
                                  static_cast<std::uint32_t>(q - p - 1), 0, *q, misturar(h, *q)});
            // A name that runs to the end of the text stops the scan. Otherwise the next '<' is
            // sought from the character that ended the name, so a '<' that cut a name starts a
            // mark of its own.
            if (q >= fimTexto)
                break;
            p = static_cast<const char *>(
                std::memchr(q, '<', static_cast<std::size_t>(fimTexto - q)));
        }
        // The table has at least twice as many slots as marks, in a power of two so a hash can be
        // masked. Example: 100 marks give 256 slots.
        std::size_t capacidade = 64;
        while (capacidade < marcas.size() * 2)
            capacidade *= 2;
        tabela.assign(capacidade, 0);
        for (std::size_t i = 0; i < marcas.size(); ++i) {
            Marca &m = marcas[i];
            const std::string_view nome = nomeDe(m);
            std::size_t slot = m.hash & (capacidade - 1);
            // Probing always ends: there are never more names than marks, and the table holds more
            // slots than that.
            while (true) {
                const std::uint32_t n = tabela[slot];
                if (n == 0) {
                    Nome novo;
                    novo.hash = m.hash;
                    novo.primeira = static_cast<std::uint32_t>(i);
                    novo.depois = m.depois;
                    nomes.push_back(novo);
                    tabela[slot] = static_cast<std::uint32_t>(nomes.size());
                    m.nome = static_cast<std::uint32_t>(nomes.size() - 1);
                    break;
                }
                Nome &existente = nomes[n - 1];
                // An exact spelling joins the name. A spelling that differs only in case joins it
                // too but marks it non-uniform, so exact searches then check each mark.
                if (existente.hash == m.hash && existente.depois == m.depois) {
                    const std::string_view outro = nomeDe(marcas[existente.primeira]);
                    if (outro == nome) {
                        m.nome = n - 1;
                        break;
                    }
                    if (iguaisSemCaixa(outro, nome)) {
                        existente.uniforme = false;
                        m.nome = n - 1;
                        break;
                    }
                }
                slot = (slot + 1) & (capacidade - 1);
            }
        }
        // Marks grouped by name, text order kept (a counting sort).
        for (const Marca &m : marcas)
            ++nomes[m.nome].fim;
        // Each count in fim becomes the name's start in ordem; fim then serves as the write
        // position and ends at the name's end.
        std::uint32_t soma = 0;
        for (Nome &n : nomes) {
            n.inicio = soma;
            soma += n.fim;
            n.fim = n.inicio;
        }
        ordem.resize(marcas.size());
        for (const Marca &m : marcas)
            ordem[nomes[m.nome].fim++] = m.pos;
        // The counter is shared by every index, so a cached Atalho from any earlier build never
        // matches the new version.
        static std::uint64_t versoes = 0;
        versao = ++versoes;
        // Room for the tags asked for: those of the text and a few it lacks.
        std::size_t lugares = 256;
        // Twice the number of names, from 256 up to 4096 entries. A table already of that size is
        // kept, its old entries freed by their version.
        while (lugares < nomes.size() * 2 && lugares < 4096)
            lugares *= 2;
        if (atalhos.size() != lugares)
            atalhos.assign(lugares, Atalho{});
    }

    // The names of "<tag>", "<tag ", "<tag:", "</tag>" and "</tag:", looked
    // up when first needed and kept for the tags asked for again and again.
    struct Atalho {
        std::uint64_t versao = 0;
        std::size_t tamanho = 0;
        char tag[24];
        unsigned achados = 0; // bit i: nomes[i] is looked up
        const Nome *nomes[5];
    };
    std::uint64_t versao = 0;
    std::vector<Atalho> atalhos; // entries of another version are free
    Atalho avulso;

    Atalho &atalho(std::string_view tag) {
        // Tags longer than the 24-character buffer use avulso, which is cleared on each call, so
        // its lookups are never reused.
        if (tag.size() > sizeof avulso.tag) {
            avulso.achados = 0;
            avulso.tamanho = tag.size();
            return avulso;
        }
        // The key is the tag's address and length, not its content; a probe is confirmed by
        // comparing the stored text. The same tag text held at another address may take an entry
        // of its own.
        const auto p = reinterpret_cast<std::uintptr_t>(tag.data()) ^ tag.size();
        const std::size_t casa = static_cast<std::size_t>((p * 0x9E3779B97F4A7C15ull) >> 40);
        Atalho *livre = nullptr;
        for (std::size_t i = 0; i < 4; ++i) {
            Atalho &a = atalhos[(casa + i) & (atalhos.size() - 1)];
            if (a.versao == versao && a.tamanho == tag.size() &&
                std::memcmp(a.tag, tag.data(), tag.size()) == 0)
                return a;
            if (livre == nullptr && a.versao != versao)
                livre = &a;
        }
        // When none of the four probed entries matches, the first free one is taken, or failing
        // that the home entry is overwritten.
        Atalho &a = livre != nullptr ? *livre : atalhos[casa & (atalhos.size() - 1)];
        a.versao = versao;
        a.tamanho = tag.size();
        std::memcpy(a.tag, tag.data(), tag.size());
        a.achados = 0;
        return a;
    }

    const Nome *nome(Atalho &a, std::string_view tag, unsigned i) const {
        // Entry i is a form in kDepois order: 0 to 2 are openings ending in '>', ' ' or ':', and 3
        // and 4 are closings ending in '>' or ':'. Each is looked up once per Atalho, null results
        // included.
        if ((a.achados & (1u << i)) == 0) {
            static constexpr char kDepois[] = {'>', ' ', ':', '>', ':'};
            a.nomes[i] = achar(i < 3 ? std::string_view() : "/", tag, kDepois[i]);
            a.achados |= 1u << i;
        }
        return a.nomes[i];
    }

    // The marks of prefixo + nome followed by `depois`, name compared without
    // regard to case; null when the text has none.
    const Nome *achar(std::string_view prefixo, std::string_view nome, char depois) const {
        // Hashes the same way construir did for a mark, so the probe starts at the same slot; an
        // empty slot means the text has no such name.
        const std::uint64_t h = chave(prefixo, nome, depois);
        const std::size_t tam = prefixo.size() + nome.size();
        for (std::size_t slot = h & (tabela.size() - 1);; slot = (slot + 1) & (tabela.size() - 1)) {
            const std::uint32_t n = tabela[slot];
            if (n == 0)
                return nullptr;
            const Nome &c = nomes[n - 1];
            if (c.hash != h || c.depois != depois)
                continue;
            const std::string_view s = nomeDe(marcas[c.primeira]);
            // Hash and ending already agree, and the first mark's spelling must also equal prefixo
            // + nome without case.
            if (s.size() == tam && iguaisSemCaixa(s.substr(0, prefixo.size()), prefixo) &&
                iguaisSemCaixa(s.substr(prefixo.size()), nome))
                return &c;
        }
    }

    // Position of the k-th (1-based) mark of `n` at or after `de` whose whole
    // "<" + name + character ends at or before `limite`; with `exato`, only
    // marks spelled exactly prefixo + nome count. npos when there is none.
    std::size_t kesima(const Nome *n, std::string_view prefixo, std::string_view nome, bool exato,
                       std::size_t de, std::size_t limite, std::size_t k = 1) const {
        if (n == nullptr || k == 0)
            return std::string_view::npos;
        const std::size_t tam = prefixo.size() + nome.size();
        const std::uint32_t *inicio = ordem.data() + n->inicio;
        const std::uint32_t *fim = ordem.data() + n->fim;
        // Whether the i-th mark is the first one at or after `de`.
        const auto total = static_cast<std::size_t>(fim - inicio);
        auto primeiraDesde = [&](std::size_t i) {
            return i <= total && (i == total || inicio[i] >= de) && (i == 0 || inicio[i - 1] < de);
        };
        // The hint from the previous call is tried first, then the next position, and only then a
        // binary search. Reads in text order mostly cost one or two comparisons.
        std::size_t i = n->dica;
        if (!primeiraDesde(i)) {
            if (primeiraDesde(i + 1))
                ++i;
            else
                i = static_cast<std::size_t>(
                    std::lower_bound(inicio, fim, de,
                                     [](std::uint32_t p, std::size_t d) { return p < d; }) -
                    inicio);
        }
        n->dica = static_cast<std::uint32_t>(i);
        const std::uint32_t *it = inicio + i;
        // A mark fits when its "<", the name and the ending character all end by limite, at p +
        // tam + 2.
        auto cabe = [&](std::uint32_t p) { return p + tam + 2 <= limite; };
        auto escrita = [&](std::uint32_t p) {
            const std::string_view s(dados + p + 1, tam);
            return s.substr(0, prefixo.size()) == prefixo && s.substr(prefixo.size()) == nome;
        };
        // When every mark spells the name alike, checking the first one settles it for all, and
        // counting becomes direct indexing.
        if (exato && n->uniforme) {
            if (!escrita(marcas[n->primeira].pos))
                return std::string_view::npos;
            exato = false;
        }
        if (!exato) {
            // Marks are in text order, so if the k-th one from de does not fit before limite, no
            // later one does.
            if (static_cast<std::size_t>(fim - it) < k || !cabe(it[k - 1]))
                return std::string_view::npos;
            return it[k - 1];
        }
        // For mixed spellings only exact ones are counted, and the scan stops at the first mark
        // that does not fit.
        for (; it != fim && cabe(*it); ++it)
            if (escrita(*it) && --k == 0)
                return *it;
        return std::string_view::npos;
    }
};

// Defaulted here, where IndiceTags is a complete type, so the members that hold it can be
// destroyed and moved.
TLeitor::TLeitor() = default;
TLeitor::~TLeitor() = default;
TLeitor::TLeitor(TLeitor &&) = default;
TLeitor &TLeitor::operator=(TLeitor &&) = default;

namespace {

// Where `parte` starts in `texto` when it lies inside it.
bool dentro(std::string_view parte, const char *dados, std::size_t tamanho, std::size_t &inicio) {
    // Compares addresses. It is true only when the whole of parte lies within [dados, dados +
    // tamanho), and then inicio is set to its offset.
    const auto p = reinterpret_cast<std::uintptr_t>(parte.data());
    const auto t = reinterpret_cast<std::uintptr_t>(dados);
    if (dados == nullptr || p < t || p + parte.size() > t + tamanho)
        return false;
    inicio = p - t;
    return true;
}

} // namespace

TLeitor::IndiceTags *TLeitor::indicePara(std::string_view trecho, std::size_t &inicio) {
    // First checks both kept indexes for one whose text holds trecho. Otherwise it builds one over
    // FBase when trecho lies inside it, replacing the older of the two. inicio receives trecho's
    // offset in the indexed text.
    if (trecho.empty())
        return nullptr;
    for (auto &ix : FTags)
        if (ix && dentro(trecho, ix->dados, ix->tamanho, inicio))
            return ix.get();
    std::size_t naBase = 0;
    // A text of UINT32_MAX - 2 bytes or more is not indexed, since marks hold 32-bit offsets. The
    // null result sends the caller to the text search.
    if (!dentro(trecho, FBase.dados, FBase.tamanho, naBase) || FBase.tamanho >= UINT32_MAX - 2)
        return nullptr;
    // Two texts at a time: the document and an item read from a text of
    // its own.
    std::swap(FTags[0], FTags[1]);
    if (!FTags[0])
        FTags[0] = std::make_unique<IndiceTags>();
    FTags[0]->construir(FBase.texto());
    inicio = naBase;
    return FTags[0].get();
}

void TLeitor::iniciarRapido() {
    // Fast reads move only these views, never FNivel or Grupo, until encerrarRapido copies them
    // back. Kept texts from an earlier round are dropped here.
    FRapido = true;
    for (std::size_t i = 1; i < FNivel.size(); ++i)
        FVistas[i] = {FNivel[i].data(), FNivel[i].size()};
    FGrupoVista = {Grupo.data(), Grupo.size()};
    FBase = {Arquivo.data(), Arquivo.size()};
    FRetirados.clear();
}

void TLeitor::encerrarRapido() {
    // Copies each view back into its string where they differ and advances every generation, so
    // slow-path memos are not reused. It then drops the kept texts and both indexes.
    if (!FRapido)
        return;
    FRapido = false;
    for (std::size_t i = 1; i < FNivel.size(); ++i) {
        // The copies come before FRetirados is cleared below, because a view may point into a kept
        // text.
        if (FVistas[i].dados != FNivel[i].data() || FVistas[i].tamanho != FNivel[i].size())
            FNivel[i].assign(FVistas[i].texto());
        ++FGeracao[i];
    }
    if (FGrupoVista.dados != Grupo.data() || FGrupoVista.tamanho != Grupo.size())
        Grupo.assign(FGrupoVista.texto());
    ++FGeracaoArquivo;
    FRetirados.clear();
    for (auto &ix : FTags)
        ix.reset();
}

bool TLeitor::extraiRapido(int nivel, std::string_view tagInicio, std::string_view tagFim,
                           int item) {
    if (nivel < 1 || nivel > 10)
        throw EArgumentOutOfRange("Índice fora dos limites (" + std::to_string(nivel) + ")");
    if (tagFim.empty())
        tagFim = tagInicio;
    const auto slot = static_cast<std::size_t>(nivel);
    // Level 1 reads FBase, which TrocarArquivo keeps on the current Arquivo.
    const std::string_view pai = nivel == 1 ? FBase.texto() : FVistas[slot - 1].texto();
    FGrupoVista = {};

    // The parent's place in the indexed text, when it is a part of it.
    std::size_t a = 0;
    // An end tag holding a name-ending character cannot be looked up, so it is scanned, as is a
    // parent that lies outside every index.
    IndiceTags *ix = indexavel(tagFim) ? indicePara(pai, a) : nullptr;
    if (ix == nullptr) {
        // Searched in the text itself.
        std::string fechamento = "</" + std::string(tagFim) + ">";
        std::size_t inicioResto = 0;
        for (int pulados = 0; pulados < item - 1 && inicioResto <= pai.size(); ++pulados) {
            const std::size_t p = acha(pai, fechamento, inicioResto);
            inicioResto = p == std::string_view::npos ? pai.size() + 1 : p + fechamento.size();
        }
        std::string_view texto =
            inicioResto > pai.size() ? std::string_view() : pai.substr(inicioResto);
        const auto achado = grupoNoTexto(texto, tagInicio, tagFim);
        if (!achado)
            return false;
        const std::string_view grupo = *achado;
        FVistas[slot] = {grupo.data(), grupo.size()};
        FGrupoVista = FVistas[slot];
        return true;
    }

    const std::size_t b = a + pai.size();
    // The same length holds for "</tag:", whose end falls just after the colon, as in
    // fimDoFechamento.
    const std::size_t tamFecha = tagFim.size() + 3; // "</" + tag + ">"
    IndiceTags::Atalho &nomesFim = ix->atalho(tagFim);
    const IndiceTags::Nome *fecha = ix->nome(nomesFim, tagFim, 3);
    const IndiceTags::Nome *fechaDoisPontos = ix->nome(nomesFim, tagFim, 4);
    // The end of the first closing tag from `de` before `limite`: "</tag>",
    // or "</tag:" when no "</tag>" is there.
    auto fimDoGrupo = [&](std::size_t de, std::size_t limite) {
        // As in fimDoFechamento, a "</tag>" anywhere before limite wins over an earlier "</tag:".
        std::size_t p = ix->kesima(fecha, "/", tagFim, true, de, limite);
        if (p == std::string_view::npos)
            p = ix->kesima(fechaDoisPontos, "/", tagFim, true, de, limite);
        return p == std::string_view::npos ? p : p + tamFecha;
    };

    std::size_t inicioResto = a;
    // The item-th group starts after the (item-1)-th exact "</tag>" in the parent; too few
    // closings means there is no such item.
    if (item > 1) {
        const std::size_t p =
            ix->kesima(fecha, "/", tagFim, true, a, b, static_cast<std::size_t>(item - 1));
        if (p == std::string_view::npos)
            return false;
        inicioResto = p + tamFecha;
    }
    // As in grupoNoTexto, the opening must come before the first closing after the start point.
    const std::size_t corte = fimDoGrupo(inicioResto, b);
    if (corte == std::string_view::npos)
        return false;

    std::size_t inicio = std::string_view::npos;
    if (indexavel(tagInicio)) {
        IndiceTags::Atalho &nomesInicio = ix->atalho(tagInicio);
        // Tries "<tag>", "<tag " and "<tag:" in that order, each over the whole range, as
        // grupoNoTexto does. The spelling must be exact here, while conteudoRapido ignores case.
        for (unsigned i = 0; i < 3 && inicio == std::string_view::npos; ++i)
            inicio = ix->kesima(ix->nome(nomesInicio, tagInicio, i), {}, tagInicio, true,
                                inicioResto, corte);
    } else {
        // An opening tag holding a name-ending character is sought as text in the same range, and
        // the hit is turned back into an offset of the indexed text.
        const std::string_view texto(ix->dados + inicioResto, corte - inicioResto);
        std::string abre = "<" + std::string(tagInicio) + ">";
        for (const char depois : {'>', ' ', ':'}) {
            abre.back() = depois;
            inicio = acha(texto, abre);
            if (inicio != std::string_view::npos) {
                inicio += inicioResto;
                break;
            }
        }
    }
    if (inicio == std::string_view::npos)
        return false;
    // The group ends at the first closing after its opening, within the cut.
    const std::size_t fim = fimDoGrupo(inicio, corte);
    if (fim == std::string_view::npos)
        return false;
    std::string_view grupo(ix->dados + inicio, fim - inicio);
    // Trailing bytes of 0x20 or below are cut, as in grupoNoTexto.
    while (!grupo.empty() && static_cast<unsigned char>(grupo.back()) <= 0x20)
        grupo.remove_suffix(1);
    // The view points into the indexed text, so it holds only while that text is kept.
    FVistas[slot] = {grupo.data(), grupo.size()};
    FGrupoVista = FVistas[slot];
    return true;
}

std::string_view TLeitor::conteudoRapido(std::string_view tag) {
    // Fast counterpart of campo without a stop tag or conversion. It returns a trimmed view of the
    // field's content in the current group, or empty when the closing is missing or comes before
    // the opening.
    tag = trimView(tag);
    const std::string_view grupo = FGrupoVista.texto();
    // 1-based positions in the group of "<TAG>" and "</TAG>"; 0 when absent.
    std::size_t s = 0, f = 0;
    std::size_t a = 0;
    IndiceTags *ix = indexavel(tag) ? indicePara(grupo, a) : nullptr;
    if (ix != nullptr) {
        const std::size_t b = a + grupo.size();
        IndiceTags::Atalho &nomes = ix->atalho(tag);
        // Any spelling of "<tag>" and "</tag>" counts here, as with posSemCaixa below; an opening
        // with attributes is not among them.
        const std::size_t ps = ix->kesima(ix->nome(nomes, tag, 0), {}, tag, false, a, b);
        const std::size_t pf = ix->kesima(ix->nome(nomes, tag, 3), "/", tag, false, a, b);
        // Offsets in the indexed text become 1-based positions in the group, as campo uses.
        s = ps == std::string_view::npos ? 0 : ps - a + 1;
        f = pf == std::string_view::npos ? 0 : pf - a + 1;
    } else {
        std::string abre = "<" + upperAscii(tag) + ">";
        std::string fecha = "</" + upperAscii(tag) + ">";
        s = posSemCaixa(abre, grupo);
        f = posSemCaixa(fecha, grupo);
    }
    const std::size_t e = f;
    if (e < s)
        return {};
    std::size_t inicio = 0; // 1-based first character of the content
    if (s > 0) {
        inicio = s + tag.size() + 2;
    } else if (e > 1) {
        const std::size_t ultimo = grupo.rfind('>', e - 2);
        if (ultimo != std::string_view::npos)
            inicio = ultimo + 2;
    }
    if (inicio == 0 || f < inicio || inicio > grupo.size())
        return {};
    // inicio - 1 turns the 1-based start into an offset, and the view stays inside the group.
    return trimView(grupo.substr(inicio - 1, f - inicio));
}

} // namespace orvo
