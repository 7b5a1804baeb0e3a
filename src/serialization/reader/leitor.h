#pragma once
// TLeitor: the string-scanning XML reader of the older message classes. It
// keeps the document as one text, cuts groups out of it by start and end tag
// (a repeated group by its position among its namesakes) and reads typed
// field and attribute values out of the current group. Nothing is parsed
// ahead: the texts are searched in place, without copies; a walk through
// repeated groups in order goes on from where the previous one ended, and a
// group read field by field is indexed once.

#include "model/codes/dfe_codes.h"
#include "serialization/writer/valor_campo.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvo {

namespace nfereader {
class Campos;
}

class TLeitor {
public:
    TLeitor();
    ~TLeitor();
    TLeitor(TLeitor &&);
    TLeitor &operator=(TLeitor &&);

    std::string Arquivo; // the whole document
    std::string Grupo;   // the current group; every read searches it
    // Decimal fields hold digits with implied decimals ("12345" as tcDe2 is 123.45).
    bool FloatIsIntString = false;

    // Loads a text file: its lines, each followed by CR LF. A byte-order mark
    // selects UTF-8 or UTF-16; without one the bytes are taken as UTF-8, or
    // as Windows-1252 when they are not valid UTF-8. Errors of the file
    // system pass to the caller.
    bool CarregarArquivo(const std::filesystem::path &CaminhoArquivo);
    // Takes the whole text of the stream.
    bool CarregarArquivo(std::istream &Stream);

    // The group TagInicio ... </TagFim> (TagFim blank = TagInicio) at
    // position `item` (1-based) among its namesakes, searched in the group of
    // level nivel - 1 (level 0 is Arquivo). Stored in slot `nivel` and in
    // Grupo; empty (and Grupo empty) when not found. `nivel` is 1 to 10.
    std::string rExtrai(int nivel, std::string TagInicio, std::string TagFim = "", int item = 1);

    // Typed value of field TAG in Grupo (tag matched without regard to case).
    // TAGparada, when given, stops the search at that start tag.
    ValorCampo rCampo(TpcnTipoCampo Tipo, std::string TAG, std::string TAGparada = "");

    // Text of field CNPJ, or of field CPF when the CNPJ is blank.
    std::string rCampoCNPJCPF(std::string TAGparada = "");

    // Value of attribute Atributo in Grupo; when Tag is given and occurs, the
    // attribute of that tag wins over an earlier one. Empty when absent.
    std::string rAtributo(std::string Atributo, std::string Tag = "");

    // 1-based position of the last occurrence of SubStr in S; 0 when none.
    std::size_t PosLast(std::string_view SubStr, std::string_view S) const;

    void GroupStore();
    // Grupo := the last stored group (removed when ARemoveLast), or Arquivo
    // when nothing is stored.
    void GroupRestore(bool ARemoveLast = true);

    // Level slots 1 to 10 as last set by rExtrai; level 0 is Arquivo.
    const std::string &Nivel(int nivel) const;

private:
    friend class nfereader::Campos;

    // rExtrai without the copy of the result; true when found.
    bool extrai(int nivel, std::string_view tagInicio, std::string_view tagFim, int item);
    ValorCampo campo(TpcnTipoCampo tipo, std::string_view tag, std::string_view parada);
    // The value of a field's content (trimmed) by kind; TAG names the field
    // in the message of the kinds that cannot be read.
    static ValorCampo converter(TpcnTipoCampo tipo, std::string_view TAG, std::string_view conteudo,
                                bool floatIsIntString);
    static std::string atributoEm(std::string_view grupo, std::string atributo, std::string tag);
    void TrocarArquivo(std::string texto);
    // On the NF-e reader's path: Arquivo is set aside (views into it stay
    // valid) and left empty; VoltarArquivo puts it back.
    std::string *RetirarArquivo();
    void VoltarArquivo(std::string *guardado);
    // 1-based positions in Grupo of the first "<tag>" and "</tag>" (letter
    // case ignored); 0 when absent.
    std::pair<std::size_t, std::size_t> posicoesDoCampo(std::string_view tag);

    // Where the previous walk through the groups `tagFim` of one parent
    // ended: `item` closings skipped, the rest starting at `offset`.
    struct Salto {
        std::string tagFim;
        std::uint64_t geracao = 0; // of the parent text
        const char *dados = nullptr;
        std::size_t tamanho = 0;
        int item = 0;
        std::size_t offset = 0;
    };
    std::array<std::vector<Salto>, 11> FSaltos;

    // The names of the closing tags of a large parent text, so that a group
    // it lacks costs no pass over it.
    struct Fechamentos {
        std::uint64_t geracao = 0;
        const char *dados = nullptr;
        std::size_t tamanho = 0;
        std::unordered_set<std::string_view> nomes; // views into the parent text
    };
    std::array<Fechamentos, 10> FFechamentos;
    bool ausente(std::size_t pai, std::string_view texto, std::uint64_t geracao,
                 std::string_view tagFim);
    std::array<std::uint64_t, 11> FGeracao{}; // bumped whenever a level slot changes
    std::uint64_t FGeracaoArquivo = 1;

    // Start and end tags of the group that rCampo searches, by name folded
    // to upper case, built on demand for a group read field by field.
    struct IndiceCampos {
        std::string grupo; // the text indexed
        int consultas = 0;
        bool pronto = false;
        std::unordered_map<std::string, std::size_t> abre;
        std::unordered_map<std::string, std::size_t> fecha;
    };
    IndiceCampos FIndice;

    std::array<std::string, 11> FNivel;
    std::vector<std::string> FGroup;

    // The NF-e reader's own path (nfereader::Campos): the current group and
    // the level slots are views into the text, and tags are found through
    // an index of the text's tags built in one pass. Grupo and the slots are
    // written out when the path ends, so that what the reader leaves behind
    // is what rExtrai would have left.
    struct Vista {
        const char *dados = nullptr;
        std::size_t tamanho = 0;
        std::string_view texto() const { return {dados, tamanho}; }
    };
    struct IndiceTags; // defined in leitor.cpp
    bool FRapido = false;
    std::array<Vista, 11> FVistas; // slots 1 to 10 while the path runs
    Vista FGrupoVista;
    // The text level-1 cuts search: Arquivo, or a part of it that stands for
    // a text of its own.
    Vista FBase;
    // Former texts that views may still point into.
    std::vector<std::unique_ptr<std::string>> FRetirados;
    // The indexes of the last two texts read (the document and an item).
    std::array<std::unique_ptr<IndiceTags>, 2> FTags;

    void iniciarRapido();
    void encerrarRapido();
    bool extraiRapido(int nivel, std::string_view tagInicio, std::string_view tagFim, int item);
    // Trimmed content of field `tag` of the current group (tag matched
    // without regard to case), as rCampo takes it.
    std::string_view conteudoRapido(std::string_view tag);
    // The index of the text that holds `trecho`, and where it starts in it;
    // null when `trecho` is not a part of the base.
    IndiceTags *indicePara(std::string_view trecho, std::size_t &inicio);
};

} // namespace orvo
