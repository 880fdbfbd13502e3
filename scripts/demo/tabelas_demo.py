#!/usr/bin/env python3
"""Writes the host tables of a demo company folder (dBase III tables without
indexes, as small installations of the host keep them):

  dados.dbf     UF C2, CGC C18           one row: the company
  SINFTERC.DBF  the incoming-invoice columns, no rows
  FORNECED.DBF  CODIGO_FOR C6, CGC_FOR C14, NOME_FOR C40   one supplier
  LFENTRA.DBF   NUMERO_ENT C9, SERIE_ENT C3, CODFOR_ENT C6, no rows

usage: tabelas_demo.py PASTA UF CNPJ [CNPJ_FORNECEDOR]
"""
import datetime
import os
import struct
import sys


def tabela(caminho, campos, linhas=()):
    hoje = datetime.date.today()
    tamanho = 1 + sum(c[2] for c in campos)
    cab = 32 + 32 * len(campos) + 1
    with open(caminho, "wb") as f:
        f.write(struct.pack("<BBBBIHH20x", 0x03, hoje.year - 1900, hoje.month, hoje.day,
                            len(linhas), cab, tamanho))
        for nome, tipo, largura, decimais in campos:
            f.write(struct.pack("<11sc4xBB14x", nome.encode("ascii"), tipo.encode("ascii"),
                                largura, decimais))
        f.write(b"\r")
        for linha in linhas:
            f.write(b" ")
            for (nome, tipo, largura, _), valor in zip(campos, linha):
                texto = valor.encode("cp1252")
                f.write(texto.rjust(largura) if tipo == "N" else texto.ljust(largura))
        f.write(b"\x1a")


def main():
    pasta, uf, cnpj = sys.argv[1:4]
    fornecedor = sys.argv[4] if len(sys.argv) > 4 else "12345678000195"
    os.makedirs(pasta, exist_ok=True)
    tabela(os.path.join(pasta, "dados.dbf"), [("UF", "C", 2, 0), ("CGC", "C", 18, 0)],
           [(uf, cnpj)])
    tabela(os.path.join(pasta, "SINFTERC.DBF"), [
        ("CODIGO_NFE", "C", 9, 0), ("CCE_NFE", "C", 9, 0), ("CHAVE_NFE", "C", 44, 0),
        ("DT_EMIS", "D", 8, 0), ("CNPJ_EM", "C", 14, 0), ("IE_EMI", "C", 14, 0),
        ("NOME_EMI", "C", 60, 0), ("DATA_AUT", "D", 8, 0), ("VR_NF", "N", 14, 2),
        ("DIG_VAL", "C", 28, 0), ("COD_NSU", "C", 15, 0), ("SERIE_NFE", "C", 3, 0),
        ("COD_FOR", "C", 6, 0), ("ST_NF", "C", 1, 0)])
    tabela(os.path.join(pasta, "FORNECED.DBF"), [
        ("CODIGO_FOR", "C", 6, 0), ("CGC_FOR", "C", 14, 0), ("NOME_FOR", "C", 40, 0)],
        [("000001", fornecedor, "Fornecedor de demonstração")])
    tabela(os.path.join(pasta, "LFENTRA.DBF"), [
        ("NUMERO_ENT", "C", 9, 0), ("SERIE_ENT", "C", 3, 0), ("CODFOR_ENT", "C", 6, 0)])


if __name__ == "__main__":
    main()
