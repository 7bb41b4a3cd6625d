#pragma once

#include "CDC.h"

// The client area's context (GetDC), released on destruction.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd); // null: the screen
    ~CClientDC() override;
};
