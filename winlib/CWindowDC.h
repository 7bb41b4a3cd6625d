#pragma once

#include "CDC.h"

// The whole window's context (GetWindowDC), released on destruction.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd); // null: the whole screen
    ~CWindowDC() override;
};
