#pragma once
// The NF-e document model as JSON, for the inspector: every group and field
// under the model's own names, coded fields as their layout codes ("1",
// "55", "00"), dates as ISO 8601 local text (null when absent), money and
// quantities as decimal numbers.
#include <nlohmann/json.hpp>

namespace fisc {
class TNFe;
}

namespace fisc::tools {

nlohmann::ordered_json NFeParaJson(const TNFe& nfe);

}  // namespace fisc::tools
