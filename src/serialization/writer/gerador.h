#pragma once
// TGerador: the text-appending XML writer under the document writers. A
// caller writes a document as group tags and typed fields; the writer formats
// each value by its field kind, checks it against the layout's size and
// occurrence rules, writes the element or leaves it out, and records every
// problem as an alert line instead of stopping.

#include "model/codes/dfe_codes.h"
#include "platform/enum_names.h"
#include "serialization/writer/valor_campo.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo {

// Which text SalvarArquivo writes.
ORVO_ENUM(TpcnFormatoGravacao, fgXML, fgTXT)

class TGerador;

// Receives what the writer passes on for the TXT form of a document: each
// group opened or closed (closing groups pass an empty ID) and each field
// value or first group attribute. The writer has already set IDNivel when
// Nivel is called. No field reaches it while SomenteValidar is on.
class SaidaTXTDoGerador {
public:
    virtual ~SaidaTXTDoGerador() = default;
    virtual void Nivel(TGerador &Gerador, const std::string &ID) = 0;
    virtual void Campo(TGerador &Gerador, const std::string &Tag,
                       const std::string &ConteudoProcessado) = 0;
};

class TGeradorOpcoes {
public:
    char DecimalChar = '.';                // decimal separator of the decimal kinds
    bool SomenteValidar = false;           // only check and record alerts
    bool IdentarXML = false;               // one element per line, indented
    bool RetirarEspacos = true;            // collapse runs of blanks in filtered text
    bool RetirarAcentos = true;            // remove accents from filtered text
    int FNivelIdentacao = 0;               // current indentation level (state)
    int TamanhoIdentacao = 3;              // blanks per indentation level
    bool SuprimirDecimais = false;         // whole decimal values without decimals
    bool TagVaziaNoFormatoResumido = true; // empty required element as <tag/>
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    std::string QuebraLinha; // what a line break in a filtered value becomes
};

class TGerador {
public:
    std::string ArquivoFormatoXML;             // the XML written so far
    std::string ArquivoFormatoTXT;             // the TXT form
    std::vector<std::string> LayoutArquivoTXT; // TXT layout rows of the document
    std::vector<std::string> ListaDeAlertas;   // alert lines, in the order raised
    std::string IDNivel;                       // ID of the group opened last, upper case
    TGeradorOpcoes Opcoes;
    std::string Prefixo; // namespace prefix put before every tag
    // "|entry|entry|": groups whose tag text begins with an entry stay out of
    // the alert path.
    std::string FIgnorarTagNivel;
    // "|entry|entry|": tags that begin with an entry lower the indentation
    // level by one before they are written.
    std::string FIgnorarTagIdentacao;
    // Where the TXT form is built; none by default. Not owned.
    SaidaTXTDoGerador *SaidaTXT = nullptr;

    // Path of the open groups as used in alert lines.
    const std::string &TagNivel() const { return FTagNivel; }

    // Starts a new document on this writer: empties the alert path, the
    // indentation level and IDNivel. Every document writer calls it where it
    // clears the output, so that nothing carries over between documents.
    void ReiniciarNiveis();

    // One group tag. A leading "/" makes a closing tag, a trailing "/" a
    // self-closing one; the tag may carry attributes. `Identar` makes the tag
    // change the indentation level.
    void wGrupo(const std::string &TAG, const std::string &ID = "", bool Identar = true);

    // One element. ocorrencias: -1 never written, 0 optional, 1 required;
    // min and max are sizes in characters of the formatted text.
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const ValorCampo &valor, std::string_view Descricao = "",
                bool ParseTextoXML = true, std::string_view Atributo = "");

    // A CNPJ element or a CPF element, chosen by the number of digits.
    void wCampoCNPJCPF(const std::string &ID1, const std::string &ID2, const std::string &CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    // CNPJ or CPF of a party in country cPais (1058 = Brazil).
    void wCampoCNPJ(const std::string &ID, const std::string &CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(const std::string &ID, const std::string &CPF, int cPais, bool obrigatorio);

    // Records one alert line (a blank Alerta is ignored).
    void wAlerta(const std::string &ID, const std::string &TAG, const std::string &Descricao,
                 const std::string &Alerta);

    // Appends a pre-built fragment unchanged.
    void wTexto(const std::string &Texto);

    // Writes ArquivoFormatoXML or ArquivoFormatoTXT to the file (replaced
    // whole), followed by CR LF, as UTF-8. Raises Exception when the file
    // cannot be written.
    bool SalvarArquivo(const std::filesystem::path &CaminhoArquivo,
                       TpcnFormatoGravacao FormatoGravacao = TpcnFormatoGravacao::fgXML);

    // TXT hooks: gtNivel sets IDNivel (upper case) and passes the ID on;
    // gtCampo passes a value on.
    void gtNivel(const std::string &ID);
    void gtCampo(const std::string &Tag, const std::string &ConteudoProcessado);

private:
    // A "|entry|entry|" list split into its entries, kept with the text it
    // was split from so that a change to the list is noticed.
    struct ListaDeEntradas {
        std::string texto;
        std::vector<std::pair<std::size_t, std::size_t>> entradas; // offset, size
        bool montada = false;
    };

    // Appends the blanks of the current indentation level (IdentarXML only).
    void acrescentarIdentacao();
    std::string FTagNivel;
    ListaDeEntradas FListaNivel;
    ListaDeEntradas FListaIdentacao;
};

// Alert texts of the field writers.
inline constexpr std::string_view ERR_MSG_VAZIO = "Nenhum valor informado";
inline constexpr std::string_view ERR_MSG_MENOR = "Tamanho menor que o mínimo permitido";
inline constexpr std::string_view ERR_MSG_MAIOR = "Tamanho maior que o máximo permitido";
inline constexpr std::string_view ERR_MSG_INVALIDO = "Conteúdo inválido";
inline constexpr std::string_view ERR_MSG_MAIOR_MAXIMO =
    "Número de ocorrências maior que o máximo permitido - Máximo ";
inline constexpr std::string_view ERR_MSG_ARQUIVO_NAO_ENCONTRADO = "Arquivo não encontrado";

} // namespace orvo
