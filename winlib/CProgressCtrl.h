#pragma once

#include "CWnd.h"

// A progress bar ("msctls_progress32").
class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    void SetRange32(int nLower, int nUpper);
    int SetPos(int nPos); // the previous position
    int GetPos() const;
};
