#pragma once
// TLeitor: the string-scanning XML reader of the older message classes. It
// keeps the document as one text, cuts groups out of it by start and end tag
// (a repeated group by its position among its namesakes) and reads typed
// field and attribute values out of the current group. Nothing is parsed
// ahead: every call scans the texts again.

#include "model/codes/dfe_codes.h"
#include "serialization/writer/valor_campo.h"

#include <array>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class TLeitor {
public:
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

    // Level slots 0 to 10 as last set by rExtrai.
    const std::string &Nivel(int nivel) const;

private:
    std::array<std::string, 11> FNivel;
    std::vector<std::string> FGroup;
};

} // namespace orvo
