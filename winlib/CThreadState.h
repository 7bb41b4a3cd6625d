#pragma once

// Inside the library only: the per-thread state behind the handle maps, the
// temporary objects and the current-message record.

#include <windows.h>

#include <commctrl.h>

#include <cassert>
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
    using HandleType = Handle;
    using ObjectType = Object;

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

// The class and the type of a pointer to member.
template <class T>
struct MemberPointer;
template <class Class, class Type>
struct MemberPointer<Type Class::*> {
    using ClassType = Class;
    using MemberType = Type;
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

// Attach, Detach and FromHandle over one of the thread's handle maps, for the
// classes that wrap a handle (CWnd, CDC, CGdiObject, CImageList): Map is the
// map in the thread state, Member the object's handle.
template <auto Map, auto Member>
class CHandleBinding {
public:
    using Object = typename MemberPointer<decltype(Map)>::MemberType::ObjectType;
    using Handle = typename MemberPointer<decltype(Map)>::MemberType::HandleType;

    // The permanent object for h, else the temporary one, else a new temporary
    // from make; null for a null handle.
    static Object* FromHandle(Handle h, Object* (*make)(Handle) = &MakeTemporary)
    {
        CThreadState* state = ThreadState();
        if (!h || !state) {
            return nullptr;
        }
        if (Object* object = FromHandlePermanent(h)) {
            return object;
        }
        if (Object* object = (state->*Map).LookupTemporary(h)) {
            return object;
        }
        return EnterTemporary(*state, make(h));
    }

    static Object* FromHandlePermanent(Handle h)
    {
        CThreadState* state = ThreadState();
        return h && state ? (state->*Map).LookupPermanent(h) : nullptr;
    }

    // A new object for h that lives until the end of the current message.
    static Object* EnterTemporary(CThreadState& state, Object* object)
    {
        (state.*Map).SetTemporary(object->*Member, object);
        state.AddTemporary(object, &ReleaseTemporary);
        return object;
    }

    // Makes object the permanent object of h. FALSE for a null handle and for
    // an object that holds one already. An exclusive class (a window has one
    // object) also refuses a handle that another object holds, and refuses
    // when the thread has no map left; the others take the handle over.
    static BOOL Attach(Object& object, Handle h, bool exclusive)
    {
        assert(!(object.*Member) && "Attach on an object that holds a handle: Detach it first");
        if (!h || object.*Member) {
            return FALSE;
        }
        CThreadState* state = ThreadState();
        if (exclusive) {
            Object* holder = state ? (state->*Map).LookupPermanent(h) : nullptr;
            if (!state || (holder && holder != &object)) {
                return FALSE;
            }
        }
        if (state) {
            (state->*Map).SetPermanent(h, &object);
        }
        object.*Member = h;
        return TRUE;
    }

    static Handle Detach(Object& object)
    {
        Handle h = object.*Member;
        if (h) {
            if (CThreadState* state = ThreadState()) {
                (state->*Map).RemovePermanent(h, &object);
            }
        }
        object.*Member = nullptr;
        return h;
    }

private:
    static Object* MakeTemporary(Handle h)
    {
        Object* object = new Object;
        object->*Member = h;
        return object;
    }

    // Takes the temporary out of its map and deletes it without letting go of
    // its handle, which is not its own.
    static void ReleaseTemporary(CThreadState& state, CObject* temporary)
    {
        Object* object = static_cast<Object*>(temporary);
        (state.*Map).RemoveTemporary(object->*Member, object);
        object->*Member = nullptr;
        delete object;
    }
};
