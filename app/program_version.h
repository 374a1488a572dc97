// The version both programs report; it comes from the build's project version.
#pragma once

const char* program_version();
