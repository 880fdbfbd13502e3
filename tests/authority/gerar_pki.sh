#!/usr/bin/env bash
# Makes a throw-away PKI for the loopback authority and its clients:
#
#   raiz.pem                 the test root (trusted by the authority and, through
#                            the CA-bundle setting, by our client)
#   servidor.pem/.key        the authority's certificate: 127.0.0.1 and localhost
#   cliente.pem/.key         a company certificate, CN "EMPRESA DE TESTE:<CNPJ>"
#   outra-raiz.pem           a root nobody trusts
#   cliente-outra.pem/.key   a company certificate from that root
#   servidor-outro.pem/.key  an authority certificate from that root
#
# usage: gerar_pki.sh DIR [CNPJ]      (CNPJ default 11222333000181)
set -euo pipefail
dir=$1
cnpj=${2:-11222333000181}
mkdir -p "$dir"
cd "$dir"

chave() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

raiz() {  # nome arquivo
  chave "$2.key"
  openssl req -x509 -new -key "$2.key" -subj "/C=BR/O=Teste/CN=$1" -days 3650 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$2.pem" 2>/dev/null
}

emitir() {  # raiz arquivo assunto extensões
  chave "$2.key"
  openssl req -new -key "$2.key" -subj "$3" -out "$2.csr" 2>/dev/null
  printf '%s\n' "$4" > "$2.ext"
  openssl x509 -req -in "$2.csr" -CA "$1.pem" -CAkey "$1.key" -CAcreateserial -days 825 \
    -extfile "$2.ext" -out "$2.pem" 2>/dev/null
  rm -f "$2.csr" "$2.ext"
  chmod 600 "$2.key"
}

srv="basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost"
cli="basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=clientAuth"

raiz "Raiz de Teste" raiz
raiz "Outra Raiz" outra-raiz
emitir raiz servidor "/C=BR/O=Teste/CN=127.0.0.1" "$srv"
emitir raiz cliente "/C=BR/O=ICP-Brasil/CN=EMPRESA DE TESTE:$cnpj" "$cli"
emitir outra-raiz servidor-outro "/C=BR/O=Outra/CN=127.0.0.1" "$srv"
emitir outra-raiz cliente-outra "/C=BR/O=Outra/CN=EMPRESA DE TESTE:$cnpj" "$cli"
