#pragma once
// Section names of the INI form of an invoice, shared by its reader and
// writer. Repeated groups are numbered: the name is followed by the index of
// every level, each zero-filled to its own width ([NVE005002] is the second
// NVE code of item 5).
//
// Where a group has two names, the legacy Portuguese one and the one named
// after the schema group, both are listed; the comment says which one the
// reader tests first.

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvo::nfeini {

// ------------------------------------------------------------ header
inline constexpr std::string_view InfNFe = "infNFe";
inline constexpr std::string_view Identificacao = "Identificacao"; // tested first
inline constexpr std::string_view Ide = "ide";
inline constexpr std::string_view NFref = "NFref";       // NFrefnnn
inline constexpr std::string_view Emitente = "Emitente"; // tested first
inline constexpr std::string_view Emit = "emit";
inline constexpr std::string_view Avulsa = "Avulsa";
inline constexpr std::string_view Destinatario = "Destinatario"; // tested first
inline constexpr std::string_view Dest = "dest";
inline constexpr std::string_view Retirada = "Retirada";
inline constexpr std::string_view Entrega = "Entrega";
inline constexpr std::string_view AutXML = "autXML"; // autXMLnnn, else autXMLnn

// ------------------------------------------------------------ items (iii = item)
inline constexpr std::string_view Produto = "Produto"; // tested first
inline constexpr std::string_view Det = "det";
inline constexpr std::string_view GCred = "gCred"; // gCrediiij
inline constexpr std::string_view NVE = "NVE";     // NVEiiijjj
inline constexpr std::string_view Rastro = "rastro";
inline constexpr std::string_view DI = "DI";
inline constexpr std::string_view LADI = "LADI"; // LADIiiijjjkkk, tested first
inline constexpr std::string_view Adi = "adi";
inline constexpr std::string_view DetExport = "detExport";
inline constexpr std::string_view ImpostoDevol = "impostoDevol";
inline constexpr std::string_view Veiculo = "Veiculo"; // tested first
inline constexpr std::string_view VeicProd = "veicProd";
inline constexpr std::string_view Medicamento = "Medicamento"; // tested first
inline constexpr std::string_view Med = "med";
inline constexpr std::string_view Arma = "Arma";
inline constexpr std::string_view Combustivel = "Combustivel"; // tested first
inline constexpr std::string_view Comb = "comb";
inline constexpr std::string_view OrigComb = "origComb"; // origCombiiijj
inline constexpr std::string_view CIDE = "CIDE";
inline constexpr std::string_view Encerrante = "encerrante";
inline constexpr std::string_view ICMSComb = "ICMSComb";
inline constexpr std::string_view ICMSInter = "ICMSInter";
inline constexpr std::string_view ICMSCons = "ICMSCons";
inline constexpr std::string_view ICMS = "ICMS";
inline constexpr std::string_view ICMSUFDest = "ICMSUFDest";
inline constexpr std::string_view IPI = "IPI";
inline constexpr std::string_view II = "II";
inline constexpr std::string_view PIS = "PIS";
inline constexpr std::string_view PISST = "PISST";
inline constexpr std::string_view COFINS = "COFINS";
inline constexpr std::string_view COFINSST = "COFINSST";
inline constexpr std::string_view ISSQN = "ISSQN";
inline constexpr std::string_view IS = "IS";
inline constexpr std::string_view IBSCBS = "IBSCBS";
inline constexpr std::string_view GIBSCBS = "gIBSCBS";
inline constexpr std::string_view GIBSUF = "gIBSUF";
inline constexpr std::string_view GIBSMun = "gIBSMun";
inline constexpr std::string_view GCBS = "gCBS";
inline constexpr std::string_view GTribRegular = "gTribRegular";
inline constexpr std::string_view GIBSCredPres = "gIBSCredPres";
inline constexpr std::string_view GCBSCredPres = "gCBSCredPres";
inline constexpr std::string_view GIBSCBSMono = "gIBSCBSMono";
inline constexpr std::string_view GTransfCred = "gTransfCred";
inline constexpr std::string_view ObsContItem = "obsContItem";
inline constexpr std::string_view ObsFiscoItem = "obsFiscoItem";
inline constexpr std::string_view DFeReferenciado = "DFeReferenciado";

// ------------------------------------------------------------ closing groups
inline constexpr std::string_view Total = "Total";
inline constexpr std::string_view ISTot = "ISTot";
inline constexpr std::string_view IBSCBSTot = "IBSCBSTot";
inline constexpr std::string_view GIBS = "gIBS";
inline constexpr std::string_view GIBSUFTot = "gIBSUFTot";
inline constexpr std::string_view GIBSMunTot = "gIBSMunTot";
inline constexpr std::string_view GCBSTot = "gCBSTot";
inline constexpr std::string_view GMono = "gMono";
inline constexpr std::string_view ISSQNtot = "ISSQNtot";
inline constexpr std::string_view RetTrib = "retTrib";
inline constexpr std::string_view Transportador = "Transportador"; // tested first
inline constexpr std::string_view Transp = "transp";
inline constexpr std::string_view Reboque = "Reboque";
inline constexpr std::string_view Volume = "Volume"; // tested first
inline constexpr std::string_view Vol = "vol";
inline constexpr std::string_view Lacres = "lacres"; // lacresnnnjjj, tested first
inline constexpr std::string_view Lacre = "Lacre";
inline constexpr std::string_view Fatura = "Fatura"; // tested first
inline constexpr std::string_view Fat = "fat";
inline constexpr std::string_view Duplicata = "Duplicata"; // tested first
inline constexpr std::string_view Dup = "dup";
inline constexpr std::string_view Pag = "pag";
inline constexpr std::string_view InfIntermed = "infIntermed";
inline constexpr std::string_view DadosAdicionais = "DadosAdicionais"; // tested first
inline constexpr std::string_view InfAdic = "infAdic";
inline constexpr std::string_view ObsCont = "obsCont";    // obsContnnn, tested first
inline constexpr std::string_view InfAdicObs = "InfAdic"; // InfAdicnnn
inline constexpr std::string_view ObsFisco = "obsFisco";
inline constexpr std::string_view ProcRef = "procRef";
inline constexpr std::string_view Exporta = "exporta";
inline constexpr std::string_view Compra = "compra";
inline constexpr std::string_view Cana = "cana";
inline constexpr std::string_view ForDia = "forDia";
inline constexpr std::string_view Deduc = "deduc";
inline constexpr std::string_view InfNFeSupl = "infNFeSupl";
inline constexpr std::string_view InfRespTec = "infRespTec";
inline constexpr std::string_view Defensivo = "defensivo"; // defensivonn
inline constexpr std::string_view GuiaTransito = "guiaTransito";
inline constexpr std::string_view ProcNFe = "procNFe"; // written only

// ------------------------------------------------------------ numbering

// One level of a section's number: the index (from 1) and its width.
struct IniIndex {
    int index;
    int width;
};

// The largest index a level of that width can hold (9, 99, 999).
int maxIniIndex(int width);

// The name followed by every level's index, zero-filled to its width:
// numberedSection("NVE", {{5, 3}, {2, 3}}) is "NVE005002".
std::string numberedSection(std::string_view name, std::initializer_list<IniIndex> levels);

} // namespace orvo::nfeini
