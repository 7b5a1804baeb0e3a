#pragma once
// The TXT form of an NF-e: one record per line, a record name followed by
// "|" and each field value. It is filled by the NF-e writer's own calls while
// it writes the XML: each group opened copies the layout rows keyed by its
// ID, each field written fills the matching place of the rows of that group,
// and a final pass turns the rows into records.
//
// Layouts: "4.00" and "3.10". Older layouts are not produced: their text is
// empty, and so is the TXT form of such a document.
//
// Values reach the records as written in the XML but without escaping. A "|"
// or a line break inside a value would split a record: each becomes a blank.

#include "serialization/writer/gerador.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// The character that closes a field's place in a layout row.
inline constexpr std::string_view MarcaCampoTXT = "\xC2\xA8"; // U+00A8

// Every row of the layout of that version, upper-cased, each followed by LF
// and CR; the empty text for a version without a layout.
std::string MontarLayoutTXT(std::string_view versao);

// The rows of a layout text as the writer keeps them in LayoutArquivoTXT: a
// line ends at CR or LF (CR LF counts once), so each row is followed by an
// empty entry.
std::vector<std::string> LinhasLayoutTXT(std::string_view layout);

// The TXT form's side of the field writer: copies the rows of each group
// opened and fills the places of its fields. Holds no state of its own (all
// of it lives in the writer), so one instance serves every writer.
class SaidaTXTDaNFe final : public SaidaTXTDoGerador {
public:
    // Appends every layout row keyed "<ID>" (ID upper-cased), each followed
    // by CR.
    void Nivel(TGerador &Gerador, const std::string &ID) override;
    // Fills the place of the field in the rows copied by the latest opening
    // of the current group (IDNivel), and in no earlier copy of them.
    void Campo(TGerador &Gerador, const std::string &Tag,
               const std::string &ConteudoProcessado) override;
};

// The instance the NF-e writer plugs into its field writer.
SaidaTXTDaNFe &SaidaTXTNFe();

// The final pass: drops copied rows none of whose fields was filled, puts ID
// in place of "^ID^", empties every place still open, strips the keys and
// gives each record its name's letter case; every line ends in CR LF.
void gtAjustarRegistros(TGerador &Gerador, const std::string &ID);

} // namespace orvo
