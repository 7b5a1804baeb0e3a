/*
 * Reads the two INI files through ProfileFile and turns them into structs. LerConfiguracaoEmpresa
 * fills TInternalConfig from [CONFIG] and refuses an invalid AMBIENTENFE.
 * RecusaDoAmbienteDaEmpresa makes the same check ahead of time, sharing LerAmbienteDaEmpresa,
 * AmbienteValido and the message, so both always agree. LerConfiguracaoPrograma reads the
 * program's file, clamping numbers and reading flags, while GravarNumeroSerie writes back only the
 * serial. The rest formats the configuration list and checks the closing program's file before it
 * may be started.
 */
#include "app/forms/program_settings.h"

#include "model/host_values/host_values.h"
#include "platform/exceptions.h"
#include "platform/types/profile_file.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

bool ValorVerdadeiro(const std::string &valor) {
    // The value is trimmed and lower-cased first: " SIM " counts as true, while "yes" and an empty
    // value count as false.
    const std::string v = lowerAscii(trim(valor));
    return v == "1" || v == "true" || v == "sim" || v == "s";
}

bool LegivelPorOutros(const std::filesystem::path &arquivo) {
    std::error_code erro;
    const auto permissoes = std::filesystem::status(arquivo, erro).permissions();
    // Any error reading the status, a missing file included, counts as not readable. Example: mode
    // 0640 gives true, and mode 0600 gives false.
    if (erro)
        return false;
    using std::filesystem::perms;
    return (permissoes & (perms::group_read | perms::others_read)) != perms::none;
}

// The environment the company asks for: 1 production, 2 homologation (also
// when the key is absent or empty), read as a host's code ("02" is 2).
// Nothing for any other value: the program would have to guess where
// invoices go.
std::optional<std::uint8_t> AmbienteValido(const std::string &texto) {
    // The caller trims the value first, so a value of only spaces also gives 2.
    if (texto.empty())
        return 2;
    const std::optional<TpcnTipoAmbiente> ambiente =
        hostCode<TpcnTipoAmbiente>(texto, readCodes(TpcnTipoAmbiente{}));
    if (!ambiente)
        return std::nullopt;
    // Any known code other than taProducao maps to 2, and a code the table does not know gives
    // nothing.
    return *ambiente == TpcnTipoAmbiente::taProducao ? 1 : 2;
}

std::string MensagemAmbienteInvalido(const std::filesystem::path &arquivo,
                                     const std::string &texto) {
    return arquivo.string() + " [CONFIG] AMBIENTENFE: '" + texto +
           "' não é um ambiente válido (use 1 produção ou 2 homologação).";
}

std::string LerAmbienteDaEmpresa(const ProfileFile &ini) {
    // The value is trimmed, so surrounding spaces neither fail the check nor appear in the refusal
    // message.
    return trim(ini.ReadString("CONFIG", "AMBIENTENFE", ""));
}

} // namespace

TInternalConfig LerConfiguracaoEmpresa(const std::filesystem::path &arquivo) {
    const ProfileFile ini(arquivo);
    const auto ler = [&ini](const char *chave) { return ini.ReadString("CONFIG", chave, ""); };
    TInternalConfig c;
    c.CNPJ = ler("CNPJ");
    c.IE = ler("IE");
    c.Razao = ler("RAZAO");
    c.Fantasia = ler("NOME");
    c.Fone = ler("FONE/FAX");
    c.CEP = ler("CEP");
    c.Logradouro = ler("ENDERECO");
    c.Numero = ler("NUMENDERECO");
    c.Complemento = ler("COMPLEMENTO");
    c.Bairro = ler("BAIRRO");
    c.CodCidade = ler("CODIGOMUNICIPIO");
    c.Cidade = ler("CIDADE");
    c.UF = ler("ESTADO");
    const std::string ambiente = LerAmbienteDaEmpresa(ini);
    const std::optional<std::uint8_t> valido = AmbienteValido(ambiente);
    // The throw comes after every other field has been read, but the half-filled struct is never
    // returned.
    if (!valido)
        throw EOrvoException(MensagemAmbienteInvalido(arquivo, ambiente));
    c.Ambiente = *valido;
    return c;
}

std::optional<std::string> RecusaDoAmbienteDaEmpresa(const std::filesystem::path &arquivo) {
    std::string ambiente;
    try {
        // The try covers both opening and reading the file; any std::exception from either leaves
        // the refusal to the start-up.
        ambiente = LerAmbienteDaEmpresa(ProfileFile(arquivo));
    } catch (const std::exception &) {
        // A file that cannot be read is named by the start-up, with the
        // data folder it lies in.
        return std::nullopt;
    }
    if (AmbienteValido(ambiente))
        return std::nullopt;
    return MensagemAmbienteInvalido(arquivo, ambiente);
}

ConfiguracaoPrograma LerConfiguracaoPrograma(const std::filesystem::path &arquivo) {
    const ProfileFile ini(arquivo);
    ConfiguracaoPrograma c;
    c.NumSerie = ini.ReadString("Certificado", "NumSerie", "");
    c.Senha = ini.ReadString("Certificado", "Senha", "");
    // The flag is raised only for a non-blank "Senha" in a file that group or others can read.
    c.senhaLegivelPorOutros = !trim(c.Senha).empty() && LegivelPorOutros(arquivo);
    c.IniServicos = ini.ReadString("WebServices", "IniServicos", "");
    c.ArquivoCA = ini.ReadString("WebServices", "ArquivoCA", "");
    c.HttpLib = trim(ini.ReadString("WebServices", "HttpLib", ""));
    // std::max turns a negative result into 0, which leaves the component's default in place; for
    // example, "-5" gives 0.
    c.TimeOut = std::max(0, parseIntDef(ini.ReadString("WebServices", "Timeout", ""), 0));
    c.Tentativas = std::max(0, parseIntDef(ini.ReadString("WebServices", "Tentativas", ""), 0));
    c.CSC = ini.ReadString("NFCe", "CSC", "");
    c.IdCSC = ini.ReadString("NFCe", "IdCSC", "");
    c.RespTecCNPJ = ini.ReadString("RespTec", "CNPJ", "");
    c.RespTecContato = ini.ReadString("RespTec", "xContato", "");
    c.RespTecEmail = ini.ReadString("RespTec", "email", "");
    c.RespTecFone = ini.ReadString("RespTec", "fone", "");
    c.ImprimirEmPDF = ValorVerdadeiro(ini.ReadString("Impressao", "ImprimirEmPDF", ""));
    c.ProgramaEncerramento = ini.ReadString("Encerramento", "Programa", "");
    return c;
}

void GravarNumeroSerie(const std::filesystem::path &arquivo, const std::string &numeroSerie) {
    ProfileFile ini(arquivo);
    // The same serial is left alone: every run ends here, and a rewrite
    // would cost a save for nothing.
    if (ini.Value("Certificado", "NumSerie") == numeroSerie)
        return;
    ini.WriteString("Certificado", "NumSerie", numeroSerie);
}

std::string TextoFormaEmissao(const std::string &codigo) {
    // The code is trimmed before parsing, so " 2 " gives "Contingência", and 7 gives "7".
    const int valor = parseInt(trim(codigo));
    switch (valor) {
    case 1:
        return "Normal (Default)";
    case 2:
        return "Contingência";
    case 3:
        return "SCAN";
    case 4:
        return "DPEC";
    case 5:
        return "FSDA";
    default:
        return std::to_string(valor);
    }
}

std::vector<std::string> LinhasConfiguracao(const DadosListaConfiguracao &d) {
    const auto linha = [](const std::string &rotulo, const std::string &valor) {
        return "- " + rotulo + ": " + valor;
    };
    const TInternalConfig &e = d.empresa;
    // e.Ambiente is a uint8_t, and std::to_string promotes it to an integer, so the line shows "1"
    // or "2" rather than a character.
    return {
        "Dados do Emitente",
        linha("Número Série Certificado", d.numeroSerie),
        linha("CNPJ", e.CNPJ),
        linha("IE", e.IE),
        linha("Razão Social", e.Razao),
        linha("Nome Fantasia", e.Fantasia),
        linha("Telefone", e.Fone),
        linha("CEP", e.CEP),
        linha("Endereço", e.Logradouro),
        linha("Número", e.Numero),
        linha("Complemento", e.Complemento),
        linha("Bairro", e.Bairro),
        linha("Cód. Municipio", e.CodCidade),
        linha("Municipio", e.Cidade),
        linha("Estado", e.UF),
        "",
        "Dados da NF-e",
        linha("Ambiente", std::to_string(e.Ambiente)),
        linha("Forma de Emissão", TextoFormaEmissao(d.formaEmissao)),
        linha("Diretório XML Gerados", d.pastaXml),
        linha("Arquivo de Dados NFe", d.arquivoDados),
    };
}

std::optional<std::string> MotivoRecusaProgramaEncerramento(const std::filesystem::path &programa) {
    // The checks run in order and the first one that fails is returned; for example, "bin/fim"
    // fails at once as not absolute.
    const std::string nome = programa.string();
    if (!programa.is_absolute())
        return "o caminho não é absoluto: " + nome;
    struct stat info {};
    // stat follows symbolic links, so every later check applies to the target file.
    if (::stat(programa.c_str(), &info) != 0)
        return "arquivo não encontrado: " + nome;
    if (!S_ISREG(info.st_mode))
        return "não é um arquivo comum: " + nome;
    // The owner must be the real user running the program or root (uid 0).
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return "o arquivo pertence a outro usuário: " + nome;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "o arquivo pode ser alterado por outros usuários: " + nome;
    // access checks execute permission using the real user and group IDs.
    if (::access(programa.c_str(), X_OK) != 0)
        return "o arquivo não é executável: " + nome;
    return std::nullopt;
}

} // namespace orvo
