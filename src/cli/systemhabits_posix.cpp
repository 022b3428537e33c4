/*
 * Answers both questions with constants: no argument matches, no name throws.
 */
#include "cli/systemhabits.h"

namespace cli {

bool AsksSystemHelp(const std::filesystem::path&)
{
    return false;
}

void CheckFileName(const std::filesystem::path&) {}

} // namespace cli
