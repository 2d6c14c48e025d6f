/*
 * Counts nested guards, so the application stays busy until the last ends.
 */
#include "platform/BusyGuard.h"

namespace {
int g_busyDepth = 0;
}

BusyGuard::BusyGuard() { ++g_busyDepth; }

BusyGuard::~BusyGuard() { --g_busyDepth; }

bool ApplicationBusy() { return g_busyDepth > 0; }
