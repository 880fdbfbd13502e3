#pragma once
// The DANFE layout the printer carries inside itself, so that printing never
// depends on a template file lying next to the program.
#include <memory>
#include <string_view>

#include "platform/report/Report.h"

namespace fisc {

// The JSON text of the embedded DANFE template.
std::string_view DanfeTemplateJson();

// Loads the embedded template into `report` and binds the script's before-print handlers.
// The data source is set by the caller (the DANFE component's data module).
void CarregarTemplateDANFE(report::TReport& report);

}  // namespace fisc
