#pragma once
// The two settings files of the data folder:
//
//   "orvo-nfe.ini"  the program's own settings
//     [Certificado]  "NumSerie" (written at close), "Senha" (read only, see below)
//     [WebServices]  "IniServicos" (override of the service-address table),
//                    "ArquivoCA" (extra CA certificates trusted for the authority),
//                    "HttpLib" (the HTTPS engine: "WinHttp", the default, or
//                    "OpenSSL"), "Timeout" (milliseconds), "Tentativas"
//                    (receipt queries and rounds of queries by key)
//     [NFCe]         "CSC", "IdCSC"
//     [RespTec]      "CNPJ", "xContato", "email", "fone"
//     [Impressao]    "ImprimirEmPDF" (1: documents go to PDF instead of the printer)
//     [Encerramento] "Programa" (absolute path of a program started at close)
//   "config.ini"    the company, section [CONFIG]
//
// "Senha" is accepted for files written by older installations; the
// certificate store needs no password, and the value is never written back,
// logged or shown.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

inline constexpr const char *kArquivoConfiguracaoPrograma = "orvo-nfe.ini";
inline constexpr const char *kArquivoConfiguracaoEmpresa = "config.ini";

// The company of "config.ini".
struct TInternalConfig {
    std::string CNPJ;
    std::string IE;
    std::string Razao;
    std::string Fantasia;
    std::string Fone;
    std::string CEP;
    std::string Logradouro;
    std::string Numero;
    std::string Complemento;
    std::string Bairro;
    std::string CodCidade;
    std::string Cidade;
    std::string UF;
    std::uint8_t Ambiente = 2;
};

// Every key missing (or the file missing) takes its default. "AMBIENTENFE"
// is 1 (production) or 2 (homologation, also when absent or empty); any other
// value raises EOrvoException naming the file and the key, so that the
// program never guesses the environment.
TInternalConfig LerConfiguracaoEmpresa(const std::filesystem::path &arquivo);

// What LerConfiguracaoEmpresa refuses "AMBIENTENFE" with, asked before
// anything starts; nothing when the value is fine or the file cannot be read
// (the start-up names that).
std::optional<std::string> RecusaDoAmbienteDaEmpresa(const std::filesystem::path &arquivo);

// The program's own settings of "orvo-nfe.ini".
struct ConfiguracaoPrograma {
    std::string NumSerie;
    std::string Senha;                  // only applied to the configuration, never kept elsewhere
    bool senhaLegivelPorOutros = false; // a "Senha" stands in a file readable by group or others
    std::string IniServicos;
    std::string ArquivoCA;
    std::string HttpLib; // empty: the default engine
    int TimeOut = 0;     // 0: the component's default
    int Tentativas = 0;  // 0: the component's default
    std::string CSC;
    std::string IdCSC;
    std::string RespTecCNPJ;
    std::string RespTecContato;
    std::string RespTecEmail;
    std::string RespTecFone;
    bool ImprimirEmPDF = false;
    std::string ProgramaEncerramento;
};

ConfiguracaoPrograma LerConfiguracaoPrograma(const std::filesystem::path &arquivo);

// Writes [Certificado] "NumSerie" and nothing else: every other line of the
// file, the "Senha" line included, stays as it was. A file that already holds
// that serial is not written at all.
void GravarNumeroSerie(const std::filesystem::path &arquivo, const std::string &numeroSerie);

// The text of an emission-form code for the configuration list: 1 "Normal
// (Default)", 2 "Contingência", 3 "SCAN", 4 "DPEC", 5 "FSDA", any other
// integer in decimal. Raises EConvertError for a text that is not an integer.
std::string TextoFormaEmissao(const std::string &codigo);

// The lines of the configuration list.
struct DadosListaConfiguracao {
    std::string numeroSerie;
    TInternalConfig empresa;
    std::string formaEmissao; // the "-fm" value
    std::string pastaXml;     // the working folder
    std::string arquivoDados; // the "-ini" value
};
std::vector<std::string> LinhasConfiguracao(const DadosListaConfiguracao &dados);

// Whether the program named in [Encerramento] "Programa" may be started: an
// absolute path to a regular, executable file owned by the user or by root
// and not writable by group or others. Empty when it may, otherwise why not.
std::optional<std::string> MotivoRecusaProgramaEncerramento(const std::filesystem::path &programa);

} // namespace orvo
