#pragma once
// A signed NF-e filed as orvo-nfe files it, with its request, for the tests
// of the DANFE viewer, and every way a clerk meets that the viewer cannot
// print it: each with what turns the filed pair into it and the start of the
// one line the viewer gives for it.

#include "platform/util/files.h"
#include "support/security/signer_test_support.h"
#include "support/services/services_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvo::testing {

struct NotaArquivada {
    // Signs an NF-e and files it in `pasta`, beside its request.
    explicit NotaArquivada(const std::filesystem::path &pasta) {
        teste_servicos::ComponenteDeTeste componente;
        NotaFiscal &nota = componente.AdicionarNFe();
        nota.Assinar();
        chave = nota.NumID();
        EXPECT_TRUE(nota.GravarXML(chave + "-nfe.xml", pasta.string() + "/"));
        xml = pasta / (chave + "-nfe.xml");
        pedido = pasta / "pedido.ini";
        assinada = readFile(xml);
        Restaurar();
    }

    // The request naming the key, and the invoice as signed.
    void Restaurar() const {
        writeFile(pedido, "[ChaveAcesso]\r\nid=" + chave + "\r\n");
        writeFile(xml, assinada);
    }

    std::string chave;
    std::filesystem::path xml;
    std::filesystem::path pedido;
    std::string assinada;
};

struct FalhaDoVisualizador {
    const char *nome;
    std::function<void()> preparar;
    std::string motivo; // the start of the one line
};

// What a clerk meets: the XML gone, refused by the parser (thousands of
// distinct element names inside infNFe), no invoice, a request without a
// key or with an invalid one.
inline std::vector<FalhaDoVisualizador> FalhasDoVisualizador(const NotaArquivada &nota) {
    std::string nomes;
    for (int i = 0; i < 20000; ++i)
        nomes += "<n" + std::to_string(i) + "/>";
    const std::string muitosNomes = ReplaceFirst(nota.assinada, "</infNFe>", nomes + "</infNFe>");
    const std::string erroAoLer = "Erro ao ler " + nota.xml.string() + ": ";
    return {
        {"XML ausente", [&nota] { std::filesystem::remove(nota.xml); },
         "Arquivo não encontrado: " + nota.xml.string()},
        {"XML que o parser recusa", [&nota, muitosNomes] { writeFile(nota.xml, muitosNomes); },
         erroAoLer + "Documento XML recusado: mais de 10000 nomes distintos"},
        {"XML que não é de nota",
         [&nota] {
             writeFile(nota.xml, "<?xml version=\"1.0\"?><retConsStatServ><cStat>107</cStat>"
                                 "</retConsStatServ>");
         },
         erroAoLer + "O XML informado não é de nota fiscal eletrônica."},
        {"pedido sem chave", [&nota] { writeFile(nota.pedido, "[ChaveAcesso]\r\n"); },
         "O pedido " + nota.pedido.string() + " não tem a chave de acesso ([ChaveAcesso] id)."},
        {"chave inválida",
         [&nota] {
             writeFile(nota.pedido, "[ChaveAcesso]\r\nid=" + nota.chave.substr(1) + "\r\n");
         },
         "Chave de acesso inválida em " + nota.pedido.string() +
             " ([ChaveAcesso] id): " + nota.chave.substr(1)},
    };
}

} // namespace orvo::testing
