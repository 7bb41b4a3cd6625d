#pragma once

// Inside the library only: the per-thread state behind the handle maps, the
// temporary objects and the current-message record.

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

class CObject;
class CWnd;
class CDC;
class CGdiObject;
class CImageList;
class CThreadState;

// Handle -> object, for the permanent objects (attached by their owners) and
// the temporary ones (made by FromHandle).
template <class Handle, class Object>
class CHandleMap {
public:
    Object* LookupPermanent(Handle h) const { return Find(m_permanent, h); }
    Object* LookupTemporary(Handle h) const { return Find(m_temporary, h); }
    void SetPermanent(Handle h, Object* object) { m_permanent[h] = object; }
    void SetTemporary(Handle h, Object* object) { m_temporary[h] = object; }
    void RemovePermanent(Handle h, const Object* object) { Erase(m_permanent, h, object); }
    void RemoveTemporary(Handle h, const Object* object) { Erase(m_temporary, h, object); }

private:
    using Map = std::unordered_map<Handle, Object*>;
    static Object* Find(const Map& map, Handle h)
    {
        auto it = map.find(h);
        return it == map.end() ? nullptr : it->second;
    }
    static void Erase(Map& map, Handle h, const Object* object)
    {
        auto it = map.find(h);
        if (it != map.end() && it->second == object) {
            map.erase(it);
        }
    }

    Map m_permanent;
    Map m_temporary;
};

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

// The permanent object for h, else the temporary one, else a new temporary.
template <class Object, class Handle>
Object* PermanentOrTemporary(CHandleMap<Handle, Object> CThreadState::*mapMember, Handle h,
                             Object* (*make)(Handle), void (*release)(CThreadState&, CObject*))
{
    CThreadState* state = ThreadState();
    if (!h || !state) {
        return nullptr;
    }
    CHandleMap<Handle, Object>& map = state->*mapMember;
    if (Object* object = map.LookupPermanent(h)) {
        return object;
    }
    if (Object* object = map.LookupTemporary(h)) {
        return object;
    }
    Object* object = make(h);
    map.SetTemporary(h, object);
    state->AddTemporary(object, release);
    return object;
}

// Reports an exception that reached a window or dialog procedure and ends the
// program's message loops: nothing may unwind through the system's frames.
void ReportEscapedException(const char* what) noexcept;
