#pragma once
#include <string>
#include <vector>

// Games name the faces of a stock Windows machine. Each such face maps onto
// the free faces we install (or may find installed), best first.
struct FontAlias {
    const char* windowsFace;
    const char* lang;                      // fontconfig language hint for substitution
    std::vector<const char*> targets;      // families tried in order
};

// The alias entry for `face` (compared without regard to ASCII letter case),
// or nullptr when the face is not one we know.
const FontAlias* FontAlias_Find(const std::string& face);

// Lower-cases ASCII letters only: family names are compared this way, as
// Windows does, and other characters (Japanese names) must match exactly.
std::string FontAlias_Fold(const std::string& name);
