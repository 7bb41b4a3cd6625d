#pragma once

// Inside the library only: the per-thread state behind the handle maps, the
// temporary objects and the current-message record.

#include <windows.h>

#include <commctrl.h>

#include "CHandleMap.h"

#include <cstddef>
#include <vector>

class CObject;
class CWnd;
class CDC;
class CGdiObject;
class CImageList;

class CThreadState {
public:
    CThreadState() = default;
    CThreadState(const CThreadState&) = delete;
    CThreadState& operator=(const CThreadState&) = delete;
    ~CThreadState(); // frees the temporaries left

    // A temporary object, freed by release (which takes it out of its map, lets
    // go of its handle and deletes it) when the message scope that made it ends.
    void AddTemporary(CObject* object, void (*release)(CThreadState&, CObject*));
    std::size_t TemporaryMark() const { return m_temporaries.size(); }
    void FreeTemporariesFrom(std::size_t mark);

    MSG m_currentMessage{};
    CHandleMap<HWND, CWnd> m_windows;
    CHandleMap<HDC, CDC> m_dcs;
    CHandleMap<HGDIOBJ, CGdiObject> m_gdiObjects;
    CHandleMap<HIMAGELIST, CImageList> m_imageLists;

private:
    struct Temporary {
        CObject* object;
        void (*release)(CThreadState&, CObject*);
    };
    std::vector<Temporary> m_temporaries;
};

// The calling thread's state; null once it has been destroyed at the thread's
// end (objects that outlive it, such as statics, then skip the maps).
CThreadState* ThreadState();
