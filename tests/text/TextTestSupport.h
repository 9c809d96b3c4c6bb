#pragma once
#include <string>
#include <vector>

#include "text/TextServices.h"

// Installs recording text services for one test and restores the old ones:
// reports are kept, the location is "where", and the geometry is settable.
struct TextWorld {
    std::vector<std::vector<std::string>> reports;
    int testPlay = 0;
    ScreenGeometry geometry;
    std::vector<std::string> pictureTexts;
    int choiceCount = 0;
};

class TextServicesScope {
public:
    TextServicesScope();
    ~TextServicesScope();
    TextWorld& world();

private:
    Text_Services saved_;
};

// Bytes from small integers, for expected runs.
std::string Bytes(std::initializer_list<int> bytes);
