/*
 * Builds a document's XML text element by element, with an optional TXT output fed through
 * `SaidaTXT`. wGrupo writes group tags, adjusts the indentation level and keeps FTagNivel, the
 * path of open groups shown in alert lines. wCampo formats a value according to its field type,
 * checks it for emptiness and against its minimum and maximum length, records alerts and then
 * writes the element unless the writer is only validating. The CNPJ/CPF writers build on wCampo
 * and add checks of the document number. Alerts are collected in ListaDeAlertas using the
 * FormatoAlerta template, and SalvarArquivo writes either the XML or the TXT buffer. Groups must
 * be opened before their fields so the path and the indentation are right; ReiniciarNiveis resets
 * both.
 */
#include "serialization/writer/gerador.h"

#include "platform/util/datetime_text.h"
#include "platform/util/encoding.h"
#include "platform/util/files.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "platform/util/xml_text.h"
#include "serialization/field_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace orvo {

namespace {

using enum TpcnTipoCampo;

// Number of decimals for the decimal types, and -1 for any other type. wCampo uses it to widen the
// length limits for the separator and to format the value.
int casasDecimais(TpcnTipoCampo tipo) {
    switch (tipo) {
    case tcDe1:
        return 1;
    case tcDe2:
        return 2;
    case tcDe3:
        return 3;
    case tcDe4:
        return 4;
    case tcDe5:
        return 5;
    case tcDe6:
        return 6;
    case tcDe8:
        return 8;
    case tcDe10:
        return 10;
    default:
        return -1;
    }
}

// Date and time types. textoDoValor uses this to show a value held as a double as a date instead
// of a number.
bool ehData(TpcnTipoCampo tipo) {
    switch (tipo) {
    case tcDat:
    case tcDatHor:
    case tcHor:
    case tcDatCFe:
    case tcHorCFe:
    case tcDatVcto:
    case tcDatHorCFe:
        return true;
    default:
        return false;
    }
}

// The text without blanks and control characters at both ends, as a view.
std::string_view aparar(std::string_view texto) {
    // Every byte up to 0x20 counts as blank, including tab, CR and LF. A text made only of blanks
    // gives an empty view.
    std::size_t b = 0, e = texto.size();
    while (b < e && static_cast<unsigned char>(texto[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(texto[e - 1]) <= 0x20)
        --e;
    return texto.substr(b, e - b);
}

// Zeros on the left up to `minimo` characters; a longer text stays whole.
void zerosAEsquerda(std::string &texto, int minimo) {
    if (minimo <= 0)
        return;
    // The length is counted in UTF-8 characters, so "é" counts as one. For example, "42" with a
    // minimum of 5 becomes "00042".
    const std::size_t tamanho = utf8Length(texto);
    if (tamanho < static_cast<std::size_t>(minimo))
        texto.insert(0, static_cast<std::size_t>(minimo) - tamanho, '0');
}

// Appends the content of an element written without the text filter: a
// value that is a whole CDATA section stays one (a "]]>" inside it split over
// two sections); anything else is escaped.
void acrescentarSemFiltro(std::string &saida, std::string_view texto) {
    static constexpr std::string_view abre = "<![CDATA[";
    static constexpr std::string_view fecha = "]]>";
    if (texto.size() >= abre.size() + fecha.size() && texto.starts_with(abre) &&
        texto.ends_with(fecha)) {
        const std::string_view interno =
            texto.substr(abre.size(), texto.size() - abre.size() - fecha.size());
        saida += abre;
        // Each inner "]]>" closes the section after "]]" and opens a new one starting with ">".
        // For example, inner "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>".
        saida += replaceAll(interno, "]]>", "]]]]><![CDATA[>");
        saida += fecha;
        return;
    }
    // Outside CDATA, only &, < and > are escaped. The runs between them are copied with a single
    // append each.
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c != '&' && c != '<' && c != '>')
            continue;
        saida.append(texto, inicio, i - inicio);
        saida += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
        inicio = i + 1;
    }
    saida.append(texto, inicio, std::string_view::npos);
}

// What the text filter (FiltrarTextoXml) does with each byte, for the check
// below: leaves it alone (kSimples), leaves it alone unless accents are
// removed (kAlto: bytes of non-ASCII characters), collapses or trims it
// (kBranco), or may change it (kMuda: control characters, DEL and what XML
// escaping replaces).
enum ClasseByte : unsigned char { kMuda, kSimples, kBranco, kAlto };

// Built at compile time. The quote and ampersand loop runs after the first pass, so it turns those
// ASCII bytes from kSimples into kMuda.
constexpr std::array<ClasseByte, 256> kClasseByte = [] {
    std::array<ClasseByte, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20 || b == 0x7F)
            t[b] = kMuda;
        else if (b == ' ')
            t[b] = kBranco;
        else if (b >= 0x80)
            t[b] = kAlto;
        else
            t[b] = kSimples;
    }
    for (char c : {'&', '<', '>', '"', '\''})
        t[static_cast<unsigned char>(c)] = kMuda;
    return t;
}();

// True when the text filter gives the text back unchanged: nothing to escape
// or replace, no blank at either end, no run of blanks when runs are
// collapsed, and no non-ASCII byte when accents are removed.
bool filtroNaoMuda(std::string_view texto, bool retirarEspacos, bool retirarAcentos) {
    if (texto.empty())
        return true;
    // Trimming would remove an outer space. Other outer blanks are below 0x20 and are already
    // caught as kMuda.
    if (texto.front() == ' ' || texto.back() == ' ')
        return false;
    // `brancoAntes` tells whether the previous byte was a space. For example, "a  b" passes when
    // runs are not collapsed and fails when they are.
    bool brancoAntes = false;
    for (char c : texto) {
        switch (kClasseByte[static_cast<unsigned char>(c)]) {
        case kMuda:
            return false;
        case kAlto:
            if (retirarAcentos)
                return false;
            brancoAntes = false;
            break;
        case kBranco:
            if (retirarEspacos && brancoAntes)
                return false;
            brancoAntes = true;
            break;
        case kSimples:
            brancoAntes = false;
            break;
        }
    }
    return true;
}

bool temByteAlto(std::string_view texto) {
    for (char c : texto)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// Appends FiltrarTextoXml of the text with the writer's options. Most values
// come out of the filter unchanged (plain text, or plain once the accents are
// gone): those are copied straight, the rest go through the filter.
void acrescentarFiltrado(std::string &saida, std::string_view texto, const TGeradorOpcoes &op) {
    // This is the fast path for most values: no escaping, trimming or accent removal would change
    // them.
    if (filtroNaoMuda(texto, op.RetirarEspacos, op.RetirarAcentos)) {
        saida += texto;
        return;
    }
    if (op.RetirarAcentos && temByteAlto(texto)) {
        // Accent removal leaves only ASCII; when the rest of the filter has
        // nothing to do with that, it is the result.
        const std::string semAcentos = removeAccents(texto);
        // The accent-free text is checked again, this time with accent removal on, because every
        // byte must now be ASCII.
        if (filtroNaoMuda(semAcentos, op.RetirarEspacos, true)) {
            saida += semAcentos;
            return;
        }
    }
    saida += FiltrarTextoXml(op.RetirarEspacos, texto, op.RetirarAcentos, true, op.QuebraLinha);
}

// True when "|" + an entry of `lista` occurs in "|" + `tag`: an entry starts
// the tag or follows a "|" inside it. `cache` keeps the entries of the last
// list seen; the list is split again only when its text changed.
template <class Cache>
bool comecaComEntrada(std::string_view tag, const std::string &lista, Cache &cache) {
    // The entries are offset and length pairs into `cache.texto`, so the list is copied there and
    // not referenced. Empty entries, from "||" or from an outer "|", are skipped. For example,
    // "det|/det" gives (0,3) and (4,4).
    if (!cache.montada || cache.texto != lista) {
        cache.texto = lista;
        cache.entradas.clear();
        std::size_t inicio = 0;
        while (inicio < lista.size()) {
            std::size_t fim = lista.find('|', inicio);
            if (fim == std::string::npos)
                fim = lista.size();
            if (fim > inicio)
                cache.entradas.emplace_back(inicio, fim - inicio);
            inicio = fim + 1;
        }
        cache.montada = true;
    }
    const std::string_view texto = cache.texto;
    std::size_t p = 0;
    // The entries are tried at the start of the tag and after each "|" in it. The first-character
    // test is a quick filter before `starts_with`.
    for (;;) {
        const std::string_view resto = tag.substr(p);
        if (!resto.empty())
            for (const auto &[inicio, tamanho] : cache.entradas)
                if (texto[inicio] == resto.front() &&
                    resto.starts_with(texto.substr(inicio, tamanho)))
                    return true;
        const std::size_t barra = tag.find('|', p);
        if (barra == std::string_view::npos)
            return false;
        p = barra + 1;
    }
}

// The value as the caller gave it, as text for the " [valor]" of an alert.
std::string textoDoValor(TpcnTipoCampo tipo, const ValorCampo &valor) {
    // A date held as a double is shown in Brazilian date form, and any other value through
    // AsString.
    if (ehData(tipo) && std::holds_alternative<double>(valor.Valor()))
        return dateTimeToBr(std::get<double>(valor.Valor()));
    return valor.AsString();
}

// `vazio` decides both the empty-element output and the ERR_MSG_VAZIO alert. The length check uses
// `escrito` when it is set, otherwise `texto`.
struct Formatado {
    std::string texto;
    std::optional<std::string> escrito; // the filtered text, when it differs
    bool vazio = false;
    bool verificar = true; // size checks apply
};

} // namespace

// Clears the path of open groups, the indentation level and the last group ID. This is needed
// before starting a new document.
void TGerador::ReiniciarNiveis() {
    FTagNivel.clear();
    Opcoes.FNivelIdentacao = 0;
    IDNivel.clear();
}

// The indentation is TamanhoIdentacao × FNivelIdentacao spaces, for example 2 × 3 = 6. Nothing is
// added when indentation is off or either number is not positive.
void TGerador::acrescentarIdentacao() {
    if (!Opcoes.IdentarXML || Opcoes.FNivelIdentacao <= 0 || Opcoes.TamanhoIdentacao <= 0)
        return;
    ArquivoFormatoXML.append(static_cast<std::size_t>(Opcoes.TamanhoIdentacao) *
                                 static_cast<std::size_t>(Opcoes.FNivelIdentacao),
                             ' ');
}

// IDNivel keeps the ID with ASCII letters upper-cased, while the TXT output receives the ID as
// given.
void TGerador::gtNivel(const std::string &ID) {
    IDNivel.assign(ID);
    for (char &c : IDNivel)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (SaidaTXT)
        SaidaTXT->Nivel(*this, ID);
}

void TGerador::gtCampo(const std::string &Tag, const std::string &ConteudoProcessado) {
    if (SaidaTXT)
        SaidaTXT->Campo(*this, Tag, ConteudoProcessado);
}

void TGerador::wGrupo(const std::string &TAG, const std::string &ID, bool Identar) {
    const bool fechamento = TAG.starts_with('/');
    // Without a prefix the tag is written as given.
    std::string comPrefixo;
    // With prefix "ns:", "det" becomes "ns:det" and "/det" becomes "/ns:det": the prefix goes
    // after the slash of a closing tag.
    if (!Prefixo.empty()) {
        comPrefixo.reserve(Prefixo.size() + TAG.size());
        if (fechamento) {
            comPrefixo += '/';
            comPrefixo += Prefixo;
            comPrefixo.append(TAG, 1);
        } else {
            comPrefixo += Prefixo;
            comPrefixo += TAG;
        }
    }
    const std::string &tag = Prefixo.empty() ? TAG : comPrefixo;

    gtNivel(ID);
    // A tag that carries an attribute passes it to the TXT output. For `infNFe Id="N1"`, the name
    // is the text between the first space and "=", and the value the text between the first two
    // quotes, giving ("Id", "N1").
    if (tag.find("=\"") != std::string::npos || tag.find("= \"") != std::string::npos) {
        const std::size_t branco = tag.find(' ');
        const std::size_t igual = tag.find('=');
        const std::string nome = branco != std::string::npos && branco < igual
                                     ? tag.substr(branco + 1, igual - branco - 1)
                                     : std::string();
        const std::size_t aspas1 = tag.find('"');
        const std::size_t aspas2 = tag.find('"', aspas1 + 1);
        const std::string valor = aspas2 != std::string::npos
                                      ? tag.substr(aspas1 + 1, aspas2 - aspas1 - 1)
                                      : std::string();
        gtCampo(nome, valor);
    }

    // An opening tag appends "<tag>" to the path. A closing tag removes the first "<name>" found,
    // except that a name starting with "det" cuts everything from the first "<det" on. Tags
    // matched by FIgnorarTagNivel leave the path unchanged.
    if (!comecaComEntrada(tag, FIgnorarTagNivel, FListaNivel)) {
        if (!fechamento) {
            FTagNivel += '<';
            FTagNivel += tag;
            FTagNivel += '>';
        } else {
            const std::string_view nome = std::string_view(tag).substr(1);
            if (nome.starts_with("det")) {
                const std::size_t p = FTagNivel.find("<det");
                if (p != std::string::npos)
                    FTagNivel.resize(p);
            } else {
                std::string alvo;
                alvo.reserve(nome.size() + 2);
                alvo += '<';
                alvo += nome;
                alvo += '>';
                const std::size_t p = FTagNivel.find(alvo);
                if (p != std::string::npos)
                    FTagNivel.erase(p, alvo.size());
            }
        }
    }

    // A closing tag lowers the level before it is written, so it lines up with its opening tag. An
    // opening tag raises it afterwards. A tag in FIgnorarTagIdentacao lowers it once more each
    // time it passes, opening or closing.
    if (Identar && fechamento)
        --Opcoes.FNivelIdentacao;
    if (comecaComEntrada(tag, FIgnorarTagIdentacao, FListaIdentacao))
        --Opcoes.FNivelIdentacao;

    acrescentarIdentacao();
    ArquivoFormatoXML += '<';
    ArquivoFormatoXML += tag;
    ArquivoFormatoXML += Opcoes.IdentarXML ? ">\r\n" : ">";

    if (Identar && !fechamento)
        ++Opcoes.FNivelIdentacao;
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min,
                      int max, int ocorrencias, const ValorCampo &valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
    // A negative occurrence count means neither checks nor output.
    if (ocorrencias < 0)
        return;
    const std::string_view atributo = aparar(Atributo);
    const std::string_view tagAparada = aparar(TAG);
    std::string tag;
    tag.reserve(Prefixo.size() + tagAparada.size());
    tag += Prefixo;
    tag += tagAparada;
    // The ID of an alert line; built only when there is one to write.
    const auto alertar = [&](const std::string &mensagem) {
        wAlerta(std::string(aparar(ID)), tag, std::string(Descricao), mensagem);
    };

    // Without SuprimirDecimais, the separator counts toward the limits. For example, tcDe2 with a
    // maximum of 15 accepts "1234567890123.45", which is 16 characters.
    const int casas = casasDecimais(Tipo);
    if (casas >= 0 && !Opcoes.SuprimirDecimais) {
        ++min;
        ++max;
    }

    // The value's text form, trimmed or not; a text value is read in place.
    const auto textoDoCampo = [&valor](bool aparado) {
        if (const auto *s = std::get_if<std::string>(&valor.Valor()))
            return aparado ? std::string(aparar(*s)) : *s;
        const std::string texto = valor.AsString();
        return aparado ? std::string(aparar(texto)) : texto;
    };

    Formatado f;
    switch (Tipo) {
    case tcStr:
    case tcStrOrig:
        // tcStr is trimmed, while tcStrOrig keeps the value as given.
        f.texto = textoDoCampo(Tipo == tcStr);
        f.vazio = f.texto.empty();
        // Emptiness and size are those of what the filter leaves to write:
        // a text of characters it drops is an empty field.
        if (ParseTextoXML &&
            !filtroNaoMuda(f.texto, Opcoes.RetirarEspacos, Opcoes.RetirarAcentos)) {
            f.escrito = LimparTexto(f.texto, Opcoes.RetirarAcentos, false, Opcoes.RetirarEspacos,
                                    true, Opcoes.QuebraLinha);
            f.vazio = f.escrito->empty();
        }
        break;
    case tcNumStr:
        f.texto = textoDoCampo(true);
        f.vazio = f.texto.empty();
        // Emptiness is decided before the zero fill. For example, "7" with a minimum of 3 is
        // written as "007".
        zerosAEsquerda(f.texto, min);
        break;
    case tcEsp:
        f.texto = textoDoCampo(true);
        f.vazio = f.texto.empty();
        if (!ConferirSoDigitos(f.texto))
            alertar(std::string(ERR_MSG_INVALIDO));
        break;
    case tcInt:
    case tcInt64: {
        const std::string texto = textoDoCampo(true);
        // A text that does not parse becomes 0. A zero counts as empty only for an optional field:
        // an optional zero is left out, while a mandatory zero is written as "0".
        f.texto = Tipo == tcInt ? std::to_string(tryParseInt(texto).value_or(0))
                                : std::to_string(tryParseInt64(texto).value_or(0));
        f.vazio = f.texto == "0" && ocorrencias == 0;
        zerosAEsquerda(f.texto, min);
        break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatHor:
    case tcDatHorCFe:
    case tcDatVcto: {
        const TDateTime data = valor.AsDateTime();
        // Only the date part is tested, so a value with a time of day but date 0 is empty.
        f.vazio = DateOf(data) == 0;
        if (Tipo == tcDat)
            f.texto = dateToIso(data);
        else if (Tipo == tcDatCFe)
            f.texto = onlyDigits(dateToIso(data));
        else if (Tipo == tcDatHor)
            f.texto = dateTimeToIso(data);
        else if (Tipo == tcDatHorCFe)
            f.texto = onlyDigits(dateTimeToIso(data));
        else
            f.texto = dateToBr(data);
        break;
    }
    case tcHor:
    case tcHorCFe: {
        const TDateTime hora = valor.AsDateTime();
        int h, n, s, ms;
        DecodeTime(hora, h, n, s, ms);
        // Midnight counts as empty, and milliseconds are ignored.
        f.vazio = h == 0 && n == 0 && s == 0;
        f.texto = Tipo == tcHor ? timeToText(hora) : onlyDigits(timeToText(hora));
        break;
    }
    case tcBoolStr:
        f.texto = valor.AsBoolean() ? "true" : "false";
        break;
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
        const char sep = Opcoes.DecimalChar;
        bool zero = false;
        if (const auto *c = std::get_if<Currency>(&valor.Valor())) {
            zero = c->IsZero();
            // With SuprimirDecimais, a whole amount loses its decimals: 5.00 gives "5", while 5.50
            // keeps `casas` decimals.
            const bool inteiro = c->Raw() % Currency::Scale == 0;
            f.texto = c->Format(Opcoes.SuprimirDecimais && inteiro ? 0 : casas, sep);
        } else {
            std::optional<double> numero;
            if (const auto *s = std::get_if<std::string>(&valor.Valor()))
                numero = tryParseDecimal(aparar(*s));
            else
                numero = valor.AsDouble();
            // A text that does not parse is written as the literal "0.00" and treated as zero.
            if (!numero) {
                f.texto = "0.00";
                zero = true;
            } else {
                zero = *numero == 0;
                const bool inteiro = std::isfinite(*numero) && std::trunc(*numero) == *numero;
                f.texto = formatDecimalShortest(
                    *numero, Opcoes.SuprimirDecimais && inteiro ? 0 : casas, sep);
            }
        }
        // Formatting leaves exactly `casas` decimals, so no decimal beyond them
        // remains to be reported.
        f.vazio = zero && ocorrencias == 0;
        // Here the minimum already includes the separator slot added above.
        zerosAEsquerda(f.texto, min);
        break;
    }
    case tcDe7:
    case tcDatBol:
        // No written form: an empty element, without checks.
        f.verificar = false;
        break;
    }

    // The checks run in this order. ERR_MSG_VAZIO applies to a mandatory empty field with a
    // positive minimum; otherwise ERR_MSG_MENOR applies to a non-empty text shorter than the
    // minimum. ERR_MSG_MAIOR replaces either one when the text is longer than the maximum, a
    // negative maximum counting as 0. For example, tcStr with maximum 3 and "abcd" gives
    // ERR_MSG_MAIOR " [abcd]".
    if (f.verificar) {
        const std::size_t tamanho = utf8Length(f.escrito ? *f.escrito : f.texto);
        std::string_view mensagem;
        if (ocorrencias == 1 && f.vazio && min > 0)
            mensagem = ERR_MSG_VAZIO;
        else if (min > 0 && tamanho < static_cast<std::size_t>(min) &&
                 !(f.escrito ? *f.escrito : f.texto).empty())
            mensagem = ERR_MSG_MENOR;
        if (tamanho > static_cast<std::size_t>(std::max(max, 0)))
            mensagem = ERR_MSG_MAIOR;
        if (!mensagem.empty()) {
            std::string linha(mensagem);
            if (mensagem != ERR_MSG_VAZIO && !f.vazio)
                linha += " [" + truncatedForMessage(textoDoValor(Tipo, valor)) + "]";
            alertar(linha);
        }
    }

    // When only validating, the alerts are already recorded and nothing is written, not even to
    // the TXT output.
    if (Opcoes.SomenteValidar)
        return;

    static const std::string semConteudo;
    gtCampo(tag, f.vazio ? semConteudo : f.texto);

    std::string &xml = ArquivoFormatoXML;
    // Indentation, "<tag" and the attribute; each branch closes the tag.
    const auto abrirTag = [&] {
        acrescentarIdentacao();
        xml += '<';
        xml += tag;
        if (!atributo.empty()) {
            xml += ' ';
            xml += atributo;
        }
    };
    // A mandatory empty field becomes an empty element. Any non-empty value, or an empty mandatory
    // one, becomes a full element, while an empty optional field writes nothing. tcDe7 and
    // tcDatBol are never empty, so they write "<tag></tag>".
    if (ocorrencias == 1 && f.vazio) {
        abrirTag();
        if (Opcoes.TagVaziaNoFormatoResumido) {
            xml += "/>";
        } else {
            xml += "></";
            xml += tag;
            xml += '>';
        }
        if (Opcoes.IdentarXML)
            xml += "\r\n";
    } else if (ocorrencias == 1 || !f.vazio) {
        abrirTag();
        xml += '>';
        // The filtered branch filters `f.texto` again rather than reusing `f.escrito`.
        if (ParseTextoXML)
            acrescentarFiltrado(xml, f.texto, Opcoes);
        else
            acrescentarSemFiltro(xml, f.texto);
        xml += "</";
        xml += tag;
        xml += '>';
        if (Opcoes.IdentarXML)
            xml += "\r\n";
    }
}

// One to eleven digits are written as a CPF, zero-filled to 11 when asked. Zero or twelve and more
// digits go to CNPJ, which is filled or cut to 14 when asked and the field is mandatory or not
// empty. For example, "123.456.789-0" has 10 digits and becomes CPF "01234567890".
void TGerador::wCampoCNPJCPF(const std::string &ID1, const std::string &ID2,
                             const std::string &CNPJCPF, bool obrigatorio, bool PreencheZeros) {
    std::string digitos = onlyDigits(trim(CNPJCPF));
    const std::size_t original = digitos.size();
    const int ocorrencia = obrigatorio ? 1 : 0;
    if (original >= 1 && original <= 11) {
        if (PreencheZeros && original != 11)
            digitos = zeroFill(digitos, 11);
        wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencia, digitos, "", true);
        if (!ConferirCPF(digitos))
            wAlerta(ID2, "CPF", "CPF", std::string(ERR_MSG_INVALIDO));
    } else {
        if (PreencheZeros && (obrigatorio || !digitos.empty()) && digitos.size() != 14)
            digitos = digitos.size() > 14 ? digitos.substr(0, 14) : zeroFill(digitos, 14);
        wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencia, digitos, "", true);
        if (!digitos.empty() && !ConferirCNPJ(digitos))
            wAlerta(ID1, "CNPJ", "CNPJ", std::string(ERR_MSG_INVALIDO));
    }
    // For example, 16 digits cut to 14 still raise this alert because `original` is above 14. An
    // empty optional value raises none.
    const std::size_t n = digitos.size();
    // Digits cut off to make 14 are lost data: reported like a wrong length.
    if ((n != 0 && n != 11 && n != 14) || original > 14)
        wAlerta(ID1 + "-" + ID2, "CNPJ-CPF", "CNPJ/CPF", std::string(ERR_MSG_INVALIDO));
}

namespace {

void campoDocumento(TGerador &g, const std::string &ID, const std::string &valor, int cPais,
                    bool obrigatorio, const char *tag, int tamanho, const char *descricao,
                    bool (*conferir)(std::string_view)) {
    // Only when cPais equals 1058 is the number written as digits, with an exact length, and
    // checked. Any other country writes an empty mandatory element whatever the value.
    if (cPais == 1058) {
        const std::string digitos = onlyDigits(trim(valor));
        g.wCampo(tcEsp, ID, tag, tamanho, tamanho, obrigatorio ? 1 : 0, digitos, descricao, true);
        if (!conferir(digitos))
            g.wAlerta(ID, tag, descricao, std::string(ERR_MSG_INVALIDO));
    } else {
        g.wCampo(tcStr, ID, tag, 0, 0, 1, std::string(), descricao, true);
    }
}

} // namespace

void TGerador::wCampoCNPJ(const std::string &ID, const std::string &CNPJ, int cPais,
                          bool obrigatorio) {
    campoDocumento(*this, ID, CNPJ, cPais, obrigatorio, "CNPJ", 14, "CNPJ(MF)", ConferirCNPJ);
}

void TGerador::wCampoCPF(const std::string &ID, const std::string &CPF, int cPais,
                         bool obrigatorio) {
    campoDocumento(*this, ID, CPF, cPais, obrigatorio, "CPF", 11, "CPF", ConferirCPF);
}

void TGerador::wAlerta(const std::string &ID, const std::string &TAG, const std::string &Descricao,
                       const std::string &Alerta) {
    // Blank alert texts are dropped.
    if (aparar(Alerta).empty())
        return;
    // The placeholders are replaced in this order on a copy of FormatoAlerta. The result is
    // appended to ListaDeAlertas.
    std::string linha = Opcoes.FormatoAlerta;
    linha = replaceAll(linha, "%TAGNIVEL%", FTagNivel);
    linha = replaceAll(linha, "%TAG%", TAG);
    linha = replaceAll(linha, "%ID%", ID);
    linha = replaceAll(linha, "%MSG%", Alerta);
    linha = replaceAll(linha, "%DESCRICAO%", trim(Descricao));
    ListaDeAlertas.push_back(std::move(linha));
}

void TGerador::wTexto(const std::string &Texto) {
    ArquivoFormatoXML += Texto;
}

bool TGerador::SalvarArquivo(const std::filesystem::path &CaminhoArquivo,
                             TpcnFormatoGravacao FormatoGravacao) {
    // A CRLF is added to the chosen buffer in the written file only; the buffer itself is not
    // changed. The function returns true whenever writeFileAtomic returns.
    const std::string &texto =
        FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    writeFileAtomic(CaminhoArquivo, texto + "\r\n");
    return true;
}

} // namespace orvo
