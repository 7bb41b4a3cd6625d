#pragma once

#include <windows.h>

// One copy of the program at a time: a named mutex, held while the object
// lives, tells a second copy that the first is running; Windows drops it with
// the process however it ends.
class CSingleInstance {
public:
    CSingleInstance();
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // FALSE when another copy already holds the mutex.
    BOOL IsFirst() const { return m_bFirst; }

    // Brings the first copy's main window to the front, or the box or
    // progress window it is showing, restored if it was minimised.
    static void ActivateFirst();

    static const char s_szMutexName[];
    static const char s_szMainCaption[];

private:
    HANDLE m_hMutex;
    BOOL m_bFirst;
};
