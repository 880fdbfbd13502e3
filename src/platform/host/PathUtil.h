#pragma once
// Folder-name helpers. Paths use "/" on this platform; a folder text "with
// delimiter" ends with exactly the one "/" it needs.
#include <string>
#include <string_view>

namespace fisc {

// The text with "/" appended unless it already ends with one. An empty text
// stays empty, so a relative file name is not turned into an absolute one.
std::string PathWithDelim(std::string_view folder);

// Creates the folder and every missing parent. false (never an exception)
// when that fails; the caller that writes into it reports the failure.
bool ForceDirectories(const std::string& folder);

}  // namespace fisc
