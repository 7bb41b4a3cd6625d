#pragma once

#include "NativeSystem.h"

// The platform's system for a terminal: the installer's half-second pauses
// only give its window time to show a step; a terminal does not need them.
class CConsoleSystem : public CNativeSystem {
public:
    void Pause(unsigned) override {}
};
