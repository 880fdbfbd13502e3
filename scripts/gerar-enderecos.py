#!/usr/bin/env python3
"""Generates src/nfe/ws/enderecos/TabelaEnderecosDados.cpp from the endpoint
lists the tax authorities publish.

    scripts/gerar-enderecos.py [PASTA_DAS_LISTAS]

PASTA_DAS_LISTAS defaults to ../shared/reference/endpoints beside the
repository. The generated file is committed; the build never runs this
script. Run it again when the lists change and review the diff.

What each table holds is our rule, written down below (COBERTURA_*): which
services an authorizer answers for each model and layout family. The lists
only give the addresses. Every address keeps the place it came from, so a
test can compare the compiled tables with the lists entry by entry.

Layout families:
  v200  layout 2.00: nfe_ws2_v2.00.xml, then wsnfe_3.10_mod55.xml for
        what the 2.00 list lacks (the authorization services and
        addresses the 2.00 list left blank);
  v3x   layouts 3.00 and 3.10: wsnfe_3.10_mod55.xml, then
        nfe_ws2_v2.00.xml (batch reception and cancellation, which the
        3.10 list no longer has); NFC-e from wsnfe_3.10_mod65.xml;
  v400  layout 4.00: wsnfe_4.00_mod55.xml and wsnfe_4.00_mod65.xml as
        they stand, and autorizadores.json for state -> authorizer.
"""
import json
import os
import sys
import xml.etree.ElementTree as ET

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAIDA = os.path.join(RAIZ, "src", "nfe", "ws", "enderecos", "TabelaEnderecosDados.cpp")

AMBIENTES = ("homologacao", "producao")

# Element names of each service in the lists.
ELEM_200 = {
    "LayNfeRecepcao": "NfeRecepcao",
    "LayNfeRetRecepcao": "NfeRetRecepcao",
    "LayNfeCancelamento": "NfeCancelamento",
    "LayNfeInutilizacao": "NfeInutilizacao",
    "LayNfeConsulta": "NfeConsulta",
    "LayNfeStatusServico": "NfeStatusServico",
    "LayNfeCadastro": "CadConsultaCadastro",
    "LayNFeCCe": "RecepcaoEvento",
    "LayNFeEvento": "RecepcaoEvento",
    "LayNFeEventoAN": "RecepcaoEvento",
    "LayNFeConsNFeDest": "NfeConsultaDest",
    "LayNFeDownloadNFe": "NfeDownloadNF",
    "LayNfeEnvDPEC": "SCERecepcaoRFB",
    "LayNfeConsultaDPEC": "SCEConsultaRFB",
}
ELEM_NOVO = {
    "LayNfeRecepcao": "NfeRecepcao",
    "LayNfeRetRecepcao": "NfeRetRecepcao",
    "LayNfeInutilizacao": "NfeInutilizacao",
    "LayNfeConsulta": "NfeConsultaProtocolo",
    "LayNfeStatusServico": "NfeStatusServico",
    "LayNfeCadastro": "NfeConsultaCadastro",
    "LayNFeCCe": "RecepcaoEvento",
    "LayNFeEvento": "RecepcaoEvento",
    "LayNFeEventoAN": "RecepcaoEvento",
    "LayNFeConsNFeDest": "NfeConsultaDest",
    "LayNFeDownloadNFe": "NfeDownloadNF",
    "LayNfeAutorizacao": "NfeAutorizacao",
    "LayNfeRetAutorizacao": "NfeRetAutorizacao",
    "LayAdministrarCSCNFCe": "CscNFCe",
    "LayDistDFeInt": "NfeDistribuicaoDFe",
}

LISTAS = {
    "nfe200": ("nfe_ws2_v2.00.xml", ELEM_200),
    "nfe310": ("wsnfe_3.10_mod55.xml", ELEM_NOVO),
    "nfce310": ("wsnfe_3.10_mod65.xml", ELEM_NOVO),
    "nfe400": ("wsnfe_4.00_mod55.xml", ELEM_NOVO),
    "nfce400": ("wsnfe_4.00_mod65.xml", ELEM_NOVO),
}

# Our table names -> the list's sigla.
SIGLA = {"SVCAN": "SVCAN", "SVCRS": "SVCRS"}
SEM_MODELO = ("AN", "SCAN", "SVCAN", "SVCRS")  # tables the model does not pick
ORDEM_TABELAS = ("AN", "SCAN", "SVCAN", "SVCRS", "SVRS", "SVAN", "AM", "BA", "CE", "ES",
                 "GO", "MG", "MS", "MT", "PE", "PR", "RS", "SP")

# --- What each table answers for layouts 2.00 and 3.x -----------------------
# A service maps to "lista" (address from the lists), "vazio" (present with
# empty addresses) or the name of another service whose address it shares.
DEZ = ["LayNfeRecepcao", "LayNfeRetRecepcao", "LayNfeCancelamento", "LayNfeInutilizacao",
       "LayNfeConsulta", "LayNfeStatusServico", "LayNfeCadastro", "LayNFeCCe", "LayNFeEvento",
       "LayNfeAutorizacao", "LayNfeRetAutorizacao"]
V3X_55 = ["LayNfeInutilizacao", "LayNfeConsulta", "LayNfeStatusServico", "LayNfeCadastro",
          "LayNFeCCe", "LayNFeEvento", "LayNfeAutorizacao", "LayNfeRetAutorizacao"]
V200_55 = ["LayNfeRecepcao", "LayNfeRetRecepcao", "LayNfeCancelamento", "LayNfeInutilizacao",
           "LayNfeConsulta", "LayNfeStatusServico", "LayNfeCadastro", "LayNFeCCe", "LayNFeEvento"]
NFCE_SVRS = {"LayNfeRecepcao": "LayNfeAutorizacao", "LayNfeRetRecepcao": "LayNfeRetAutorizacao",
             "LayNfeInutilizacao": "lista", "LayNfeConsulta": "lista",
             "LayNfeStatusServico": "lista", "LayNFeCCe": "lista", "LayNFeEvento": "lista",
             "LayNfeAutorizacao": "lista", "LayNfeRetAutorizacao": "lista",
             "LayAdministrarCSCNFCe": "vazio"}
NFCE_PR_SP = {"LayNfeInutilizacao": "lista", "LayNfeConsulta": "lista",
              "LayNfeStatusServico": "lista", "LayNFeCCe": "lista", "LayNFeEvento": "lista",
              "LayNfeAutorizacao": "lista", "LayNfeRetAutorizacao": "lista",
              "LayAdministrarCSCNFCe": "vazio"}
CONTINGENCIA = ["LayNfeRecepcao", "LayNfeRetRecepcao", "LayNfeCancelamento", "LayNfeInutilizacao",
                "LayNfeConsulta", "LayNfeStatusServico", "LayNFeCCe", "LayNFeEvento",
                "LayNfeAutorizacao", "LayNfeRetAutorizacao"]


def lista(servicos, **especiais):
    d = {s: "lista" for s in servicos}
    d.update(especiais)
    return d


def igual_para_v200_e_v3x(cobertura):
    return {"v200": cobertura, "v3x": cobertura}


# (table, model) -> family -> services
COBERTURA = {
    ("AN", "moNFe"): igual_para_v200_e_v3x(lista(
        ["LayNfeEnvDPEC", "LayNfeConsultaDPEC", "LayNFeEventoAN", "LayNFeConsNFeDest",
         "LayNFeDownloadNFe", "LayDistDFeInt"])),
    ("SCAN", "moNFe"): igual_para_v200_e_v3x(lista(CONTINGENCIA)),
    ("SVCAN", "moNFe"): igual_para_v200_e_v3x(lista(CONTINGENCIA, LayNfeCancelamento="vazio")),
    ("SVCRS", "moNFe"): igual_para_v200_e_v3x(lista(CONTINGENCIA, LayNfeCancelamento="vazio",
                                                   LayNfeInutilizacao="vazio")),
    ("SVRS", "moNFe"): igual_para_v200_e_v3x(lista(DEZ)),
    ("SVAN", "moNFe"): igual_para_v200_e_v3x(lista([s for s in DEZ if s != "LayNfeCadastro"])),
    ("AM", "moNFe"): igual_para_v200_e_v3x(lista(DEZ)),
    ("ES", "moNFe"): igual_para_v200_e_v3x(lista(["LayNfeCadastro"])),
    ("RS", "moNFe"): igual_para_v200_e_v3x(lista(DEZ + ["LayNFeConsNFeDest", "LayNFeDownloadNFe"])),
    ("SVRS", "moNFCe"): igual_para_v200_e_v3x(NFCE_SVRS),
    ("AM", "moNFCe"): igual_para_v200_e_v3x(dict(NFCE_SVRS, LayAdministrarCSCNFCe="lista")),
    ("MT", "moNFCe"): igual_para_v200_e_v3x(NFCE_SVRS),
    ("RS", "moNFCe"): igual_para_v200_e_v3x(NFCE_SVRS),
    ("PR", "moNFCe"): igual_para_v200_e_v3x(NFCE_PR_SP),
    ("SP", "moNFCe"): igual_para_v200_e_v3x(NFCE_PR_SP),
}
for _t in ("CE", "GO", "MG", "PE", "MS", "MT"):
    COBERTURA[(_t, "moNFe")] = igual_para_v200_e_v3x(lista(DEZ))
for _t in ("BA", "PR", "SP"):
    COBERTURA[(_t, "moNFe")] = {"v200": lista(V200_55), "v3x": lista(V3X_55)}

# Where each (model, family) looks, in order.
FONTES = {
    ("moNFe", "v200"): ["nfe200", "nfe310"],
    ("moNFe", "v3x"): ["nfe310", "nfe200"],
    ("moNFCe", "v200"): ["nfce310"],
    ("moNFCe", "v3x"): ["nfce310"],
}

# The IBGE codes of the states (for the 4.00 authorizer map).
UFS = {"RO": 11, "AC": 12, "AM": 13, "RR": 14, "PA": 15, "AP": 16, "TO": 17, "MA": 21,
       "PI": 22, "CE": 23, "RN": 24, "PB": 25, "PE": 26, "AL": 27, "SE": 28, "BA": 29,
       "MG": 31, "ES": 32, "RJ": 33, "SP": 35, "PR": 41, "SC": 42, "RS": 43, "MS": 50,
       "MT": 51, "GO": 52, "DF": 53}


def ler_lista(pasta, nome):
    """{(sigla, ambiente, elemento): texto}"""
    arquivo, _ = LISTAS[nome]
    d = {}
    for uf in ET.parse(os.path.join(pasta, arquivo)).getroot().findall("UF"):
        sigla = uf.find("sigla").text.strip()
        for amb in uf:
            if amb.tag not in AMBIENTES:
                continue
            for el in amb:
                d[(sigla, amb.tag, el.tag)] = (el.text or "").strip()
    return d


def sigla_na_lista(tabela, layout, nome_lista):
    if tabela == "AN" and nome_lista == "nfe200" and layout in ("LayNfeEnvDPEC",
                                                                "LayNfeConsultaDPEC"):
        return "DPEC"
    return SIGLA.get(tabela, tabela)


def endereco(listas, fontes, tabela, layout, amb):
    """First non-empty address in the lists, with its place; ("", "") if none."""
    for nome in fontes:
        elem = LISTAS[nome][1].get(layout)
        if elem is None:
            continue
        sigla = sigla_na_lista(tabela, layout, nome)
        texto = listas[nome].get((sigla, amb, elem), "")
        if texto:
            return texto, "%s %s/%s/%s" % (LISTAS[nome][0], sigla, amb, elem)
    return "", ""


def entradas_v200_v3x(listas):
    saida = []
    for (tabela, modelo), por_familia in COBERTURA.items():
        for familia in ("v200", "v3x"):
            # The national and contingency tables are one for both families.
            fontes = (["nfe310", "nfe200"] if tabela in SEM_MODELO
                      else FONTES[(modelo, familia)])
            for layout, regra in por_familia[familia].items():
                par = []
                for amb in AMBIENTES:
                    if regra == "vazio":
                        par.append(("", ""))
                    else:
                        origem = layout if regra == "lista" else regra
                        par.append(endereco(listas, fontes, tabela, origem, amb))
                saida.append((tabela, familia, modelo, layout, par[0], par[1]))
    for (tabela, modelo) in COBERTURA:
        if tabela in SEM_MODELO:
            a = [e[3:] for e in saida if e[0] == tabela and e[1] == "v200"]
            b = [e[3:] for e in saida if e[0] == tabela and e[1] == "v3x"]
            assert a == b, tabela
    return saida


# In the 4.00 lists, the services that the component knows.
SERVICOS_400 = {
    "NfeStatusServico": ["LayNfeStatusServico"],
    "NfeAutorizacao": ["LayNfeAutorizacao"],
    "NfeRetAutorizacao": ["LayNfeRetAutorizacao"],
    "NfeConsultaProtocolo": ["LayNfeConsulta"],
    "NfeInutilizacao": ["LayNfeInutilizacao"],
    "NfeConsultaCadastro": ["LayNfeCadastro"],
    "RecepcaoEvento": ["LayNFeCCe", "LayNFeEvento"],
    "CscNFCe": ["LayAdministrarCSCNFCe"],
    "NfeDistribuicaoDFe": ["LayDistDFeInt"],
    "NfeConsultaDest": ["LayNFeConsNFeDest"],
    "NfeDownloadNF": ["LayNFeDownloadNFe"],
}
# Not services of the component: the NFC-e QR Code page, the EPEC event
# (sent as an event) and its status service.
IGNORADOS_400 = {"NfeConsultaQR", "RecepcaoEPEC", "EPECStatusServico"}


def entradas_v400(pasta):
    saida = []
    for nome, modelo in (("nfe400", "moNFe"), ("nfce400", "moNFCe")):
        arquivo = LISTAS[nome][0]
        ordem = []  # (sigla, elemento) in the list's order
        textos = {}
        for uf in ET.parse(os.path.join(pasta, arquivo)).getroot().findall("UF"):
            sigla = uf.find("sigla").text.strip()
            for amb in uf:
                if amb.tag not in AMBIENTES:
                    continue
                for el in amb:
                    if el.tag in IGNORADOS_400:
                        continue
                    assert el.tag in SERVICOS_400, (arquivo, sigla, el.tag)
                    if (sigla, el.tag) not in ordem:
                        ordem.append((sigla, el.tag))
                    textos[(sigla, amb.tag, el.tag)] = (el.text or "").strip()
        for sigla, elem in ordem:
            tabela = {"SVCAN": "SVCAN", "SVCRS": "SVCRS"}.get(sigla, sigla)
            assert tabela in ORDEM_TABELAS, (arquivo, sigla)
            if tabela in SEM_MODELO and modelo != "moNFe":
                raise SystemExit("%s: %s sem modelo na lista de NFC-e" % (arquivo, sigla))
            layouts = SERVICOS_400[elem]
            if tabela == "AN" and elem == "RecepcaoEvento":
                layouts = ["LayNFeEventoAN"]
            for layout in layouts:
                par = []
                for amb in AMBIENTES:
                    texto = textos.get((sigla, amb, elem), "")
                    par.append((texto, "%s %s/%s/%s" % (arquivo, sigla, amb, elem) if texto else ""))
                saida.append((tabela, "v400", modelo, layout, par[0], par[1]))
    return saida


def mapa_v400(pasta):
    with open(os.path.join(pasta, "autorizadores.json"), encoding="utf-8") as f:
        mapa = json.load(f)
    linhas = []
    for sigla, codigo in sorted(UFS.items(), key=lambda kv: kv[1]):
        t55 = mapa["55"][sigla]
        t65 = mapa["65"][sigla]
        assert t55 in ORDEM_TABELAS and t65 in ORDEM_TABELAS, sigla
        linhas.append((codigo, sigla, t55, t65))
    return linhas


def cadeia(s, espacos=False):
    """A C++ string literal; addresses hold no blank, no quote, no backslash."""
    menor = 0x20 if espacos else 0x21
    assert all(menor <= ord(c) < 0x7F and c not in '"\\' for c in s), s
    return '"%s"' % s


def par_cpp(par):
    return "{%s, %s}" % (cadeia(par[0]), cadeia(par[1], espacos=True))


def escrever(entradas, mapa):
    ordem_t = {t: i for i, t in enumerate(ORDEM_TABELAS)}
    ordem_f = {"v200": 0, "v3x": 1, "v400": 2}
    entradas.sort(key=lambda e: (ordem_f[e[1]], ordem_t[e[0]], e[2] != "moNFe"))
    out = []
    w = out.append
    w("// GENERATED by scripts/gerar-enderecos.py from the published endpoint lists;")
    w("// do not edit. Run the script again and review the diff when a list changes.")
    w("// Each address keeps the list, sigla, environment and element it came from;")
    w("// an empty address is a service the table answers that no list publishes.")
    w("// clang-format off")
    w('#include "nfe/ws/enderecos/TabelaEnderecos.h"')
    w("")
    w("namespace fisc::enderecos {")
    w("namespace {")
    w("")
    w("using T = Tabela;")
    w("using F = Familia;")
    w("")
    w("constexpr EntradaEndereco kEntradas[] = {")
    atual = None
    for tabela, familia, modelo, layout, hom, prod in entradas:
        grupo = (familia, tabela, modelo)
        if grupo != atual:
            w(("    // %s %s %s" % (familia, tabela, "" if tabela in SEM_MODELO else
                                     ("NF-e" if modelo == "moNFe" else "NFC-e"))).rstrip())
            atual = grupo
        w("    {T::%s, F::%s, %s, %s," % (tabela, familia, modelo, layout))
        w("     %s," % par_cpp(hom))
        w("     %s}," % par_cpp(prod))
    w("};")
    w("")
    w("// Layout 4.00: state -> authorizer for NF-e and NFC-e (autorizadores.json).")
    w("constexpr AutorizadorDaUF kAutorizadores400[] = {")
    for codigo, sigla, t55, t65 in mapa:
        w("    {%d, T::%s, T::%s},  // %s" % (codigo, t55, t65, sigla))
    w("};")
    w("")
    w("}  // namespace")
    w("")
    w("std::span<const EntradaEndereco> TodasAsEntradas() { return kEntradas; }")
    w("std::span<const AutorizadorDaUF> Autorizadores400() { return kAutorizadores400; }")
    w("")
    w("}  // namespace fisc::enderecos")
    with open(SAIDA, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    pasta = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        RAIZ, "..", "shared", "reference", "endpoints")
    listas = {n: ler_lista(pasta, n) for n in ("nfe200", "nfe310", "nfce310")}
    entradas = entradas_v200_v3x(listas) + entradas_v400(pasta)
    escrever(entradas, mapa_v400(pasta))
    print("%s: %d entradas" % (os.path.relpath(SAIDA, RAIZ), len(entradas)))


if __name__ == "__main__":
    main()
