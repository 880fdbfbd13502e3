#!/usr/bin/env bash
# Issues, from the root of a PKI made by gerar_pki.sh, one company
# certificate per CNPJ: OUT/<CNPJ>.pem and OUT/<CNPJ>.key (P-256 keys, CN
# "EMPRESA <CNPJ>:<CNPJ>"), for the load and soak runs of many companies.
#
# usage: gerar_clientes.sh PKI_DIR OUT_DIR CNPJ...
set -euo pipefail
pki=$1 out=$2
shift 2
mkdir -p "$out"
ext=$(mktemp)
trap 'rm -f "$ext"' EXIT
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
  "extendedKeyUsage=clientAuth" > "$ext"
serial=$(( ($(date +%s%N) / 1000) % 1000000000000 ))
for cnpj in "$@"; do
  serial=$((serial + 1))
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -keyout "$out/$cnpj.key" -subj "/C=BR/O=ICP-Brasil/CN=EMPRESA $cnpj:$cnpj" 2>/dev/null |
    openssl x509 -req -CA "$pki/raiz.pem" -CAkey "$pki/raiz.key" -set_serial "$serial" \
      -days 825 -extfile "$ext" -out "$out/$cnpj.pem" 2>/dev/null
  chmod 600 "$out/$cnpj.key"
done
