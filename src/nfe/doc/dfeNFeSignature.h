#pragma once
// The XML-DSig values of a signed document, kept as text.
#include <memory>
#include <string>

namespace fisc {

class TGerador;

class TSignature {
 public:
  TSignature();
  ~TSignature();
  TSignature(TSignature&&) noexcept;
  TSignature& operator=(TSignature&&) noexcept;

  std::string URI;  // Reference URI, "#NFe" + access key
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  // Writer used only when a Signature element is written; always present.
  std::unique_ptr<TGerador> Gerador;
};

}  // namespace fisc
