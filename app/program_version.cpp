/*
 * Returns VELMORA_VERSION, a text the build defines, unchanged.
 */
#include "app/program_version.h"

const char* program_version() {
    return VELMORA_VERSION;
}
