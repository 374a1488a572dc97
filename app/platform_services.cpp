/*
 * platform() dereferences whatever pointer set_platform last stored, so set_platform must run
 * before any window calls platform().
 */
#include "app/platform_services.h"

namespace {
PlatformServices* current_platform = nullptr;
}

PlatformServices& platform() {
    return *current_platform;
}

void set_platform(PlatformServices* services) {
    current_platform = services;
}
