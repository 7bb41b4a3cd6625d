#pragma once

#include "Interruption.h"
#include "NativeSystem.h"

// The platform's system for a terminal: the installer's half-second pauses
// only give its window time to show a step; a terminal does not need them. A
// run stops when Ctrl-C or SIGTERM has come while a CInterruption lives.
class CConsoleSystem : public CNativeSystem {
public:
    void Pause(unsigned) override {}
    bool Interrupted() override { return CInterruption::Requested(); }
};
