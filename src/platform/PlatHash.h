#pragma once
#include <string>

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits. For names that
// must not meet by chance or by design (a write folder named after a path).
std::string Plat_Sha256Hex(const std::string& bytes);
