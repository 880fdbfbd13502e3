#pragma once
// Output format of a generated document: the XML itself, or the TXT layout
// that the authorities' contingency programs import.

namespace fisc {

enum TdfeFormatoGravacao : int { fgXML, fgTXT };

}  // namespace fisc
