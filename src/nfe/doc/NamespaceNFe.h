#pragma once
// The XML namespace the published NF-e schemas declare; every NF-e message
// and document this library writes carries it as its default namespace.

namespace fisc {

inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

}  // namespace fisc
