/*
 * Builds DbSettings from the environment over the header's defaults. FromEnvironment depends only
 * on how many of the four connection variables were found.
 */
#include "support/db_settings.h"

#include <cstdlib>

namespace nota::test {

DbSettings DbSettings::Read() {
    DbSettings s;
    int found = 0;
    if (const char* v = std::getenv("NOTA_DB_HOST")) s.Host = v, ++found;
    // atoi gives 0 for a non-numeric value, and the variable still counts as found.
    if (const char* v = std::getenv("NOTA_DB_PORT")) s.Port = std::atoi(v), ++found;
    if (const char* v = std::getenv("NOTA_DB_USER")) s.User = v, ++found;
    if (const char* v = std::getenv("NOTA_DB_PASSWORD")) s.Password = v, ++found;
    s.FromEnvironment = found == 4;
    // NOTA_DB_CA is optional and does not count toward FromEnvironment.
    if (const char* v = std::getenv("NOTA_DB_CA")) s.Ca = v;
    return s;
}

}  // namespace nota::test
