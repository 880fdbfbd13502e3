#pragma once
// The 36-digit key of contingency data that a DANFE printed for an invoice
// emitted in contingency (paper security form, FS-DA) carries besides the
// access key. It lets the recipient check the paper against the data that
// will later reach the authority.
//
// Layout (positions from 1): 1-2 state code ("99" abroad), 3 emission
// type, 4-17 recipient CNPJ/CPF, 18-31 total in cents, 32 ICMS present (1)
// or not (2), 33 ICMS-ST present (1) or not (2), 34-35 day of issue,
// 36 check digit.
#include <string>
#include <string_view>

namespace fisc {

class TNFe;

namespace NotaUtil {

// The contingency key of the document (36 characters).
std::string GerarChaveContingencia(const TNFe& FNFe);

// The digits of the text in groups of four separated by one blank: a 36-digit
// key gives nine groups, 44 characters.
std::string FormatarChaveContigencia(std::string_view AValue);

}  // namespace NotaUtil
}  // namespace fisc
