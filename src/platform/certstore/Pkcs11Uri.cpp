#include "platform/certstore/Pkcs11Uri.h"

#include <vector>

#include "platform/certstore/CertificateStore.h"

namespace fisc::certstore {
namespace {

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  while (!s.empty()) {
    std::size_t p = s.find(sep);
    parts.push_back(s.substr(0, p));
    if (p == std::string_view::npos) break;
    s.remove_prefix(p + 1);
  }
  return parts;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string Pkcs11Uri::OfType(std::string_view type) const {
  std::string uri = object;
  if (uri.back() != ':') uri += ';';
  uri += "type=";
  uri += type;
  return uri;
}

Pkcs11Uri ParsePkcs11Uri(std::string_view uri) {
  constexpr std::string_view kScheme = "pkcs11:";
  if (!StartsWith(uri, kScheme))
    throw CertStoreError("URI PKCS#11 inválida: deve começar com \"pkcs11:\".");
  std::string_view rest = uri.substr(kScheme.size());
  std::size_t q = rest.find('?');
  std::string_view path = rest.substr(0, q);
  std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);

  Pkcs11Uri out;
  out.object = std::string(kScheme);
  bool names = false, pin = false;
  for (std::string_view attr : Split(path, ';')) {
    if (attr.empty() || StartsWith(attr, "type=")) continue;
    if (StartsWith(attr, "pin-")) {
      pin = true;
      continue;
    }
    if (StartsWith(attr, "object=") || StartsWith(attr, "id=")) names = true;
    if (out.object.back() != ':') out.object += ';';
    out.object += attr;
  }
  for (std::string_view attr : Split(query, '&')) {
    if (StartsWith(attr, "pin-")) pin = true;
    if (StartsWith(attr, "module-path=")) out.modulePath = PercentDecode(attr.substr(12));
  }
  if (pin)
    throw CertStoreError(
        "A URI PKCS#11 não pode conter o PIN (pin-value/pin-source): ele é informado em "
        "Certificados.Senha e nunca é gravado.");
  if (!names)
    throw CertStoreError("URI PKCS#11 sem object= nem id=: não identifica a chave no token.");
  return out;
}

}  // namespace fisc::certstore
