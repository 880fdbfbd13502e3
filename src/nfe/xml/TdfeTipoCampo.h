#pragma once
// Kinds of XML field values, shared by the reader (TLeitor) and the writer
// (TGerador). The order is part of the contract: tables index by it.
// Enumerations of the library are plain enums: their values carry their own
// short prefixes (tc, ta, te, ...), as the documents name them.

namespace fisc {

enum TdfeTipoCampo : int {
  tcStr,
  tcInt,
  tcDat,
  tcDatHor,
  tcEsp,
  tcDe2,
  tcDe3,
  tcDe4,
  tcDe10,
  tcHor,
  tcDe6,
  tcDatCFe,
  tcHorCFe,
  tcDatVcto,
};

}  // namespace fisc
