#pragma once
// Folder-name helpers of the configuration. Paths use "/" on this platform;
// a folder text "with delimiter" ends with exactly the one "/" it needs.
#include <string>
#include <string_view>

namespace fisc {

// Text without the blanks and control characters (<= ' ') at both ends.
std::string TrimBlanks(std::string_view text);

// True when the text is empty or holds only blanks and control characters.
bool IsBlank(std::string_view text);

// The text with "/" appended unless it already ends with one. An empty text
// stays empty, so a relative file name is not turned into an absolute one.
std::string PathWithDelim(std::string_view folder);

// Creates the folder and every missing parent. false (never an exception)
// when that fails; the caller that writes into it reports the failure.
bool ForceDirectories(const std::string& folder);

}  // namespace fisc
