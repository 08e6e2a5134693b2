// Test helper: what keeps a Jupyter text from being valid nbformat 4.5.
#pragma once

#include <string>

namespace gonote::test_support {

// Problems the published nbformat 4.5 schema finds in the text, plus duplicate cell ids (which
// Jupyter rejects outside the schema); empty when the text is valid.
std::string NbformatProblems(const std::string& text);

}  // namespace gonote::test_support
