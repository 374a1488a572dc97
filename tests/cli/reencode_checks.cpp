// The output checks of the engine's re-encoding tests serve these tests too; each test
// folder is its own program, so the CLI program compiles its own copy.
#include "tests/engine/transcode_checks.cpp"  // NOLINT(bugprone-suspicious-include)
