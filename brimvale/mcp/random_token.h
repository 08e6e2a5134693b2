// Unguessable tokens from the kernel's random source: session ids and the page's result key.
#pragma once

#include <string>

namespace brimvale::mcp {

// 128 random bits as 32 lower-case hexadecimal digits.
std::string random_token();

// Compares two secrets in time that does not depend on where they differ.
bool same_secret(const std::string& a, const std::string& b);

}  // namespace brimvale::mcp
