// The lines of the image catalogue shown by the version dialog: one per carried image that the
// catalogue lists, after a header and a rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RegionTable;

std::string CatalogueLine(int8_t lineNumber, const char* deviceLabel, int8_t printIndex,
                          uint8_t preparationCode);
std::vector<std::string> CatalogueLines(const RegionTable& table);
