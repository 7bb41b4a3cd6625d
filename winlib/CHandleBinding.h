#pragma once

// Inside the library only.

#include "CThreadState.h"

#include <cassert>

// The class and the type of a pointer to member.
template <class T>
struct MemberPointer;
template <class Class, class Type>
struct MemberPointer<Type Class::*> {
    using ClassType = Class;
    using MemberType = Type;
};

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
